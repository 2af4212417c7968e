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
# One push of the stick to X Y and back, and one press of button N.
push() {
    device "stick $1 $2" "wait 4" "stick 0 0"
}
press() {
    device "button $1 1" "wait 4" "button $1 0"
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
device "plug" "stick 30000 0"
within eval '(($(count opens) >= 2))' || fail "the controller plugged in again was never opened"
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
echo "PASS"
