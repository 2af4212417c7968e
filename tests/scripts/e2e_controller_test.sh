#!/usr/bin/env bash
# End to end with a controller that the library's own joystick driver reads:
# a stand-in device (tests/e2e/stand_in_joystick.cpp, preloaded) answers the
# driver's open, ioctls and reads of /dev/input/js0 with the events this
# test writes to a fifo, each let out at a chosen poll of the device, which
# the game polls once per update.
#
# - Any button leaves the intro (the first one, which in the menu chooses,
#   leaves it and chooses nothing).
# - In the menu one push of the stick moves the focus exactly one item, and
#   one press of the first button chooses exactly once (the Music label
#   turns, and only a second press turns it back); the button on Play
#   starts the game and fires no shot there.
# - In the game the stick walks and turns and the first button fires, tick
#   for tick as the same keys do: the game is a test-only build that writes
#   the keys of every tick and the state's digest every second
#   (tests/e2e/traced_game.cpp); the keys must be the pushes, tick for
#   tick, and the replay tool, playing those keys headless from the same
#   seed, must reach the same digests.
# - The device going away mid-game (its node gone, every read an error)
#   sends the game to the menu, where the keyboard takes it back into the
#   game; plugged in again with its stick tilted, the controller is opened
#   again and turns the robot only once the stick has been centred.
# - With no controller at the start, one plugged in during the menu moves
#   the focus.
# - A stick that is off-centre from the start moves nothing, in the menu or
#   the game, until it has once come back to the centre.
# - A pad of each family (an Xbox pad, a DualSense, a Switch Pro Controller,
#   a pad the game does not know), each as its driver tells of it, with its
#   D-pad as that driver reports it: with its events alone the player goes
#   from the intro through the menu into a game, to the options, the
#   records, the replays (one watched and left), takes a screenshot with
#   the options button held and the first button pressed, and quits; every
#   prompt on the way names that pad's own buttons (the traced build
#   records what the lines of lettering say).
# - The only controller at js1 (js0 gone) is found.
# - /dev/input missing at the start: the controller plugged in later is
#   found; without inotify as well, it is found by a look at the device
#   nodes; unplugged, or failing to read, with the stick pushed, the robot
#   stops and the game waits in the menu.
# Usage: e2e_controller_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200  # a world without robots near the start
traced=$(dirname "$run_dir")/tests/e2e/crystalcore_traced
replay=$(dirname "$run_dir")/tools/replay/replay
[[ -x $traced && -x $replay ]] || fail "no $traced or $replay"

# The device: a fifo this test writes control lines to (kept open for
# writing, so that it never blocks), and the stand-in's counts.
stick=$work/stick
stats=$work/stick-stats
mkfifo "$stick" || fail "no fifo"
exec 7<>"$stick"
GAME_ENV=(LD_PRELOAD="$(test_library stand_in_joystick)" CRYSTALCORE_JOYSTICK="$stick"
          CRYSTALCORE_JOYSTICK_STATS="$stats" CRYSTALCORE_TRACE="$work/trace")

# device LINE...: control lines for the stand-in, from its next poll on.
device() {
    printf '%s\n' "$@" >&7
}
# One push of the stick to X Y and back, and one press of button N; the
# next one comes a few polls later, so that the game reads the release.
push() {
    device "stick $1 $2" "wait 4" "stick 0 0" "wait 2"
}
press() {
    device "button $1 1" "wait 4" "button $1 0" "wait 2"
}
# The stand-in's counts $1... (polls, reads, reads_when_gone,
# most_reads_in_a_poll), all from one reading of its file, 0 before there is one.
count() {
    local line
    line=$(cat "$stats" 2>/dev/null)
    local k
    for k in "$@"; do
        awk -v k="$k" '{ for (i = 1; i < NF; i += 2) if ($i == k) v = $(i + 1) } END { print v + 0 }' <<<"$line"
    done | paste -sd' '
}
polls_past() {
    (($(count polls) >= $1))
}
# The device has been opened more than $1 times.
opened_more_than() {
    (($(count opens) > $1))
}
# Waits until the device has been polled $1 more times.
let_polls_pass() {
    local target=$(($(count polls) + $1))
    within polls_past "$target" || fail "the device was not polled $1 more times"
}
# The focus on item $1, and still there a moment later.
focus_stays() {
    within focus_is "$1" || return 1
    let_polls_pass 20
    focus_is "$1"
}

start_xvfb || fail "Xvfb did not start"
make_game_dir "$traced"
start_game --window
within test -s "$stats" || fail "the library's driver never polled the stand-in"

# --- The intro: any button; here the first, which in the menu chooses: the
# press that left the intro must not choose Play there too.
within shows_intro || fail "no intro at start-up"
press 0
within shows_menu_pills || fail "a button in the intro did not lead to the menu"
focus_stays 0 || fail "the focus did not start on Play"
shows_menu_pills || fail "the button that left the intro also chose Play"
note "a button leaves the intro, and only that"

# --- The menu: one push, one item; one press, one choice.
push 0 32767
focus_stays 1 || fail "one push down did not move the focus exactly one item (now $(focused_item 1))"
push 0 32767
focus_stays 2 || fail "a second push down did not move the focus to item 2 (now $(focused_item 1))"
push 0 -32767
focus_stays 1 || fail "a push up did not move the focus back to item 1 (now $(focused_item 1))"
note "one push of the stick moves the focus one item"

shot music-on
press 0
within changed_from music-on 0,60,320,100 music-chosen || fail "the first button did not choose Music"
let_polls_pass 30
shot music-later
check same "$work/music-chosen.png" "$work/music-later.png" --box 0,60,320,100
press 0
within eval 'shot music-again && holds same "$work/music-on.png" "$work/music-again.png" --box 0,60,320,100' ||
    fail "a second press did not choose Music again"
note "one press of the first button chooses once"

push 0 -32767
focus_stays 0 || fail "no way back to Play"
press 0
within shows_game || fail "the first button on Play did not start the game"
note "the first button on Play starts the game"

# --- The game: pushes at known polls, one poll per tick. Each step is the
# stick and the button for a number of ticks, and the keys it must hold.
steps=(
    # stick_x stick_y button ticks keys (HeldKey bits: 1 left, 2 right, 4 up, 8 down, 16 fire)
    "0 -32767 0 90 4"
    "0 -32767 1 40 20"
    "0 -32767 0 20 4"
    "-32767 -32767 0 60 5"
    "0 0 0 30 0"
    "32767 0 0 45 2"
    "0 32767 1 30 24"
    "0 0 0 60 0"
)
within settled game-start || fail "the new game does not stand still"
ticks=0
for s in "${steps[@]}"; do
    read -r x y b n _ <<<"$s"
    device "stick $x $y" "button 0 $b" "wait $n"
    ticks=$((ticks + n))
done
let_polls_pass $((ticks + 10))
shot game-played
check differ "$work/game-start.png" "$work/game-played.png" --box 0,90,320,170

# The keys of every tick, as runs: the first is the game's start with
# nothing held (the button that chose Play did not fire), then the steps.
# The trace grows while the game runs: everything below reads one copy.
cp "$work/trace" "$work/trace-now"
mapfile -t runs < <(awk '$1 == "keys" { if (n) print held, $2 - from; held = $3; from = $2; n++ }' "$work/trace-now")
expected=()
for s in "${steps[@]}"; do
    read -r _ _ _ n k <<<"$s"
    expected+=("$k $n")
done
[[ ${runs[0]} == "0 "* ]] || fail "the game did not start with nothing held: ${runs[0]}"
[[ "${runs[*]:1:${#steps[@]}-1}" == "${expected[*]:0:${#steps[@]}-1}" ]] ||
    fail "the keys held, as runs of KEYS TICKS: ${runs[*]:1}; the pushes were: ${expected[*]}"
note "the stick and the button hold the game's keys tick for tick"

# The same keys played headless from the same seed: the same digests.
script=$(awk '$1 == "keys" { if (held) printf "%s%d-%d:%s", sep, from, $2 - 1, names(held); sep = held ? "," : sep; held = $3; from = $2 }
    function names(h,   s) { s = ""; if (h % 2) s = s "+LEFT"; if (int(h / 2) % 2) s = s "+RIGHT";
        if (int(h / 4) % 2) s = s "+UP"; if (int(h / 8) % 2) s = s "+DOWN"; if (int(h / 16) % 2) s = s "+CTRL";
        return substr(s, 2) }' "$work/trace-now")
last=$(awk '$1 == "tick" { t = $2 } END { print t }' "$work/trace-now")
((last > ticks)) || fail "the trace holds no digest after the pushes (last tick $last)"
"$replay" "$SEED" $((last + 1)) "$script" --every 60 --quiet | awk '$1 == "tick" { print $1, $2, $3, $4 }' \
    >"$work/replayed" || fail "the replay tool failed on $script"
awk '$1 == "tick"' "$work/trace-now" >"$work/played"
diff "$work/played" "$work/replayed" >"$work/digests.diff" ||
    fail "the game on the controller and its replay from the same keys part: $(head -4 "$work/digests.diff" | tr '\n' ' ')"
note "the game on the controller matches the same keys replayed, $((last + 1)) ticks ($script)"

# --- The device goes away mid-game: the game waits in the menu, as when
# the window loses the focus; the library's joystick support lets the dead
# device go, and the keyboard goes on.
device "stick 0 -32767" "wait 20" "stick 0 0" "wait 10" "gone"
within shows_menu_pills || fail "the game did not go to the menu when the controller went away"
within eval '(($(count closes) >= 1))' || fail "the dead device was never closed"
(($(count most_reads_in_a_poll) <= 2)) || fail "the driver read the device $(count most_reads_in_a_poll) times in one poll"
note "the controller unplugged mid-game sends the game to the menu"
key Return
within shows_game || fail "Enter on Play did not go back to the game"
# The Left key held: the game's next keys are Left alone (robots may have
# woken by now, so the trace says it, not the picture).
keys_before=$(grep -c '^keys' "$work/trace")
xdotool keydown Left || fail "xdotool could not press Left"
within eval '(($(grep -c "^keys" "$work/trace") > keys_before))' || fail "the game took no keys with Left held"
xdotool keyup Left
[[ $(grep '^keys' "$work/trace" | sed -n "$((keys_before + 1))p" | cut -d' ' -f3) == 1 ]] ||
    fail "the Left key did not hold Left alone in the game: $(grep '^keys' "$work/trace" | tail -3 | tr '\n' ' ')"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended when the device went away"
note "with the device gone the keyboard still turns the robot"

# --- Plugged in again during the game, its stick tilted: it is opened
# again, and its rest is found anew: the tilt turns nothing until the stick
# has once been centred.
# What the game's keys hold now (its trace's last change).
held_now() {
    grep '^keys' "$work/trace" | tail -1 | cut -d' ' -f3
}
opens_before=$(count opens)
device "plug" "stick 30000 0"
within opened_more_than "$opens_before" || fail "the controller plugged in again was never opened"
let_polls_pass 60
[[ $(held_now) == 0 ]] || fail "the stick tilted when plugged in held keys $(held_now) before it was centred"
device "stick 0 0" "wait 5" "stick 30000 0"
within eval '[[ $(held_now) == 2 ]]' || fail "the controller plugged in mid-game did not turn the robot (keys $(held_now))"
device "stick 0 0"
note "a controller plugged in mid-game is found, its rest taken again, and it turns the robot"
quit_from_game

# --- No controller at the start, one plugged in during the menu.
make_game_dir
: >"$stats"
device "gone"
start_game --window
to_menu
(($(count opens) == 0)) || fail "a controller that was not plugged in was opened"
within focus_is 0 || fail "the focus did not start on Play"
device "plug"
within eval '(($(count opens) >= 1))' || fail "the controller plugged in during the menu was never opened"
push 0 32767
focus_stays 1 || fail "a controller plugged in during the menu did not move the focus (now $(focused_item 1))"
note "a controller plugged in during the menu moves the focus"
quit_from_menu

# --- A stick off-centre from the start: the shipped game, the stick tilted
# right before the device opens.
make_game_dir
: >"$stats"
device "stick 30000 0"
GAME_ENV=(LD_PRELOAD="$(test_library stand_in_joystick)" CRYSTALCORE_JOYSTICK="$stick"
          CRYSTALCORE_JOYSTICK_STATS="$stats")
start_game --window
to_menu
focus_stays 0 || fail "a stick tilted from the start moved the focus"
key Return
within shows_game || fail "Enter on Play did not start the game"
within settled tilted-start || fail "the game does not stand still with the stick tilted from the start"
let_polls_pass 60
shot tilted-later
check same "$work/tilted-start.png" "$work/tilted-later.png"
note "a stick tilted from the start turns nothing"
device "stick 0 0" "wait 5" "stick 30000 0"
within changed_from tilted-start 0,90,320,170 tilted-turned || fail "the stick, once centred, did not turn the robot"
device "stick 0 0"
note "once centred, the same stick turns the robot"
quit_from_game

# --- The only controller is js1, as the second one plugged in is once the
# first is gone: the game's library is told to open it, and it moves the focus.
make_game_dir
: >"$stats"
device "stick 0 0"
GAME_ENV=(LD_PRELOAD="$(test_library stand_in_joystick)" CRYSTALCORE_JOYSTICK="$stick"
          CRYSTALCORE_JOYSTICK_STATS="$stats" CRYSTALCORE_JOYSTICK_NODE=1)
start_game --window
to_menu
within eval '(($(count opens) >= 1))' || fail "the controller at js1 was never opened"
push 0 32767
focus_stays 1 || fail "the controller at js1 did not move the focus (now $(focused_item 1))"
note "a controller at js1 with no js0 is found and moves the focus"
quit_from_menu

# --- Each family's pad, the controller alone from the intro to Quit.
# The last thing the line at the top ($1 top) or the foot of the picture
# says, by the trace.
said() {
    grep "^note $1 " "$work/trace" 2>/dev/null | tail -1 | sed "s/^note $1 //"
}
says() {
    [[ $(said "$1") == "$2" ]] && return 0
    seen "the $1 line says '$(said "$1")', not '$2'"
    return 1
}
# The line $1 says $2 among what it says.
says_in() {
    [[ $(said "$1") == *"$2"* ]] && return 0
    seen "the $1 line says '$(said "$1")', without '$2'"
    return 1
}
pictures() {
    find "$work/home/Pictures" -name '*.png' 2>/dev/null | wc -l
}
# A press of the options button: it gives the options once let go.
options_button() {
    device "button 3 1" "wait 4" "button 3 0" "wait 2"
}
# The options' page $1 is up, the focus on item $2 when given.
shows_page() {
    shot probe && holds menu "$work/probe.png" "$run_dir" --page "$1" ${2:+--focus "$2"}
}
# One press of the D-pad towards X Y (each -1, 0 or 1).
dpad() {
    device "dpad $1 $2" "wait 4" "dpad 0 0" "wait 2"
}
# profile "options" "choose" "back": the names the prompts must use.
walk_with() {
    local profile=$1 options=$2 choose=$3 back=$4
    make_game_dir "$traced"
    : >"$stats"
    : >"$work/trace"
    device "stick 0 0" "plug"
    GAME_ENV=(LD_PRELOAD="$(test_library stand_in_joystick)" CRYSTALCORE_JOYSTICK="$stick"
              CRYSTALCORE_JOYSTICK_STATS="$stats" CRYSTALCORE_TRACE="$work/trace"
              CRYSTALCORE_JOYSTICK_PROFILE="$profile")
    start_game --window
    within shows_intro || fail "$profile: no intro"
    press 0
    within shows_menu_pills || fail "$profile: the first button did not leave the intro"
    within says top "$options: options" || fail "$profile: the menu does not name the options button"

    # A game, walked with the D-pad, left for the menu with the second button.
    press 0
    within shows_game || fail "$profile: the first button on Play did not start the game"
    device "dpad 0 -1" "wait 40" "dpad 0 0"
    within eval '[[ $(grep "^keys" "$work/trace" | cut -d" " -f3 | grep -c "^4$") -ge 1 ]]' ||
        fail "$profile: the D-pad up did not walk the robot"
    press 1
    within shows_menu_pills || fail "$profile: the second button did not lead to the menu"

    # The options, the records, the replays.
    options_button
    within shows_page hub 0 || fail "$profile: the options button did not open the options"
    within says top "$choose: choose  $back: back" || fail "$profile: the hub's prompt"
    dpad 0 1
    dpad 0 1
    within shows_page hub 2 || fail "$profile: the D-pad did not move the focus to Records"
    press 0
    within shows_page records 13 || fail "$profile: Records did not open"
    within says top "$back: back" || fail "$profile: the records' prompt"
    press 1
    within shows_page hub 2 || fail "$profile: the second button did not go back from the records"
    dpad 0 1
    within shows_page hub 3 || fail "$profile: no way to Replays"
    press 0
    within shows_page replays 1 || fail "$profile: Replays did not open on the newest"
    press 0
    within says top "Ends the waiting game: $choose again" || fail "$profile: watching over the game was not asked"
    press 0
    within says_in foot "$choose: pause" || fail "$profile: no replay watched, or its hint"
    says_in foot "$back: back" || fail "$profile: the replay's hint names no way back"
    device "stick 32767 0" "wait 30" "stick 0 0"
    press 1
    within shows_page replays 1 || fail "$profile: the second button did not go back to the list"
    press 1
    within shows_page hub 3 || fail "$profile: back to the hub"
    press 1
    within shows_menu_pills || fail "$profile: the second button in the hub did not lead to the menu"
    note "$profile: the menu, a game, the options, the records and a replay, by the pad alone, its names in the prompts"

    # A screenshot: the options button held, the first pressed; no options.
    local before
    before=$(pictures)
    device "button 3 1" "wait 4" "button 0 1" "wait 4" "button 0 0" "wait 4" "button 3 0" "wait 2"
    within eval '(($(pictures) > before))' || fail "$profile: the options button and the first took no screenshot"
    let_polls_pass 20
    shows_menu_pills || fail "$profile: the screenshot's pair also opened the options"

    # Quit, down the menu with the D-pad.
    dpad 0 1
    dpad 0 1
    dpad 0 1
    dpad 0 1
    within focus_is 4 || fail "$profile: the D-pad did not reach Quit"
    press 0
    wait_game_end
    [[ $status -eq 0 ]] || fail "$profile: status $status after Quit"
    note "$profile: a screenshot with the options button and the first, and Quit"
}
walk_with xbox Y A B
walk_with playstation Square Cross Circle
walk_with nintendo Y B A
walk_with unknown "button 4" "button 1" "button 2"

# --- /dev/input missing at the start; then inotify missing as well.
# The game's held keys now, by its trace.
held_now() {
    grep '^keys' "$work/trace" | tail -1 | cut -d' ' -f3
}
for variant in "no /dev/input" "no /dev/input, no inotify"; do
    make_game_dir "$traced"
    : >"$stats"
    : >"$work/trace"
    GAME_ENV=(LD_PRELOAD="$(test_library stand_in_joystick)" CRYSTALCORE_JOYSTICK="$stick"
              CRYSTALCORE_JOYSTICK_STATS="$stats" CRYSTALCORE_TRACE="$work/trace" CRYSTALCORE_JOYSTICK_NO_DEV_INPUT=1)
    [[ $variant == *inotify* ]] && GAME_ENV+=(CRYSTALCORE_JOYSTICK_NO_INOTIFY=1)
    rm -rf "$stick.dev"
    start_game --window
    to_menu
    (($(count opens) == 0)) || fail "$variant: a controller that was not there was opened"
    plugged_at=$SECONDS
    device "plug"
    within eval '(($(count opens) >= 1))' || fail "$variant: the controller plugged in was never found"
    note "$variant: the controller plugged in is found, after $((SECONDS - plugged_at)) s"
    push 0 32767
    focus_stays 1 || fail "$variant: the controller found did not move the focus"
    push 0 -32767
    focus_stays 0 || fail "$variant: no way back to Play"
    press 0
    within shows_game || fail "$variant: the first button on Play did not start the game"
    for how in gone broken; do
        device "stick -32767 0"
        within eval '[[ $(held_now) == 1 ]]' || fail "$variant: the stick did not turn the robot"
        opens_before=$(count opens)
        device "$how"
        within shows_menu_pills || fail "$variant: the controller $how did not send the game to the menu"
        key Return
        within shows_game || fail "$variant: Enter on Play did not go back to the game"
        within eval '[[ $(held_now) == 0 ]]' || fail "$variant: the robot still turns after the controller went ($how)"
        note "$variant: the controller $how with the stick pushed: the game waits, the robot stops"
        device "stick 0 0"
        [[ $how == gone ]] && device "plug"
        within opened_more_than "$opens_before" || fail "$variant: the controller was not opened again"
        let_polls_pass 10
    done
    quit_from_game
done
echo "PASS"
