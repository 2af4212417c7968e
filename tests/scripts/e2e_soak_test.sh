#!/usr/bin/env bash
# End to end, a soak on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer: minutes of random key presses, held keys, mouse
# moves, clicks and close requests, in the game and the menu, through every
# display option. Every half minute the test checks that the program still
# runs and still draws (back in the menu, the focus follows the pointer; in
# the game, turning changes the picture) and changes one display option. At
# the end Quit must give status 0 and the sanitizers must have reported
# nothing.
#
# Skipped (status 77) when the run directory's program is not built with
# AddressSanitizer, as in the ordinary build tree.
# SOAK_SECONDS (default 180) sets the length; SOAK_SEED repeats a run: the
# same input in the same worlds (the timing of a real display aside).
# Usage: e2e_soak_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2

if ! ldd "$run_dir/crystalcore" 2>/dev/null | grep -q libasan; then
    echo "SKIP: $run_dir/crystalcore is not built with AddressSanitizer"
    exit 77
fi

source "$source_dir/tests/scripts/testlib.sh"  # makes source_dir absolute

seconds=${SOAK_SECONDS:-180}
# One seed for the random input and for the game's worlds: printed at the
# start and with a failure, and given back through SOAK_SEED it plays the
# same input in the same worlds again.
seed=${SOAK_SEED:-$(date +%s)}
RANDOM=$seed
SEED=$seed
echo "soak: $seconds s, seed $seed"
fail_hint="repeat with: SOAK_SEED=$seed SOAK_SECONDS=$seconds ctest -L soak (in the sanitizer build)"

# The sanitizers' options (reports end the program, the libraries' own leaks
# suppressed) are set by testlib.sh for every scripted test.
start_xvfb || fail "Xvfb did not start"
make_game_dir
start_game
to_menu

alive() {
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended during the soak"
}

# The picture window, whatever the display options are now.
find_picture() {
    find_game_window
}

# The random input never changes the scene or the display by itself: only
# the close button does, in the game, and the test keeps note of it. So the
# test knows where the game is without looking (in the menu a close request
# or Escape would quit), and never clicks by a picture's old place while a
# new display mode is on its way (where the click could land anywhere, Quit
# included). The display options and Play are chosen at the checkpoints,
# where the test waits for what they do.
scene=menu
fullscreen=1
stretch=0

# One random action. Keys that choose in the menu (Escape chooses Quit there,
# Enter and Space the focused pill) are left out; clicks land on the Music
# pill's row (any other place of it in the game); the close button, which is
# Escape in the game, takes Escape's place there.
game_keys=(Up Down Left Right Control_L Control_R f a z 1 Tab)
random_action() {
    local x=$((RANDOM % 320)) y=$((RANDOM % 170))
    local k=${game_keys[RANDOM % ${#game_keys[@]}]}
    case $((RANDOM % 10)) in
    0 | 1 | 2) xdotool key "$k" ;;
    3 | 4 | 5) xdotool keydown "$k" && pause "0.$((RANDOM % 10))$((RANDOM % 10))" && xdotool keyup "$k" ;;
    6) point_at $x $y ;;
    7) point_at $x $((60 + y % 30)) && xdotool mousedown 1 && pause "0.$((RANDOM % 3))" && xdotool mouseup 1 ;;
    8) if [[ $scene == game ]] && ((RANDOM % 4 == 0)); then
           press_close_button
           scene=menu
       fi ;;
    9) pause 0.$((RANDOM % 10)) ;;
    esac
}

# To the menu: the close button when in the game.
back_to_menu() {
    if [[ $scene == game ]]; then
        press_close_button
        scene=menu
    fi
    within shows_menu_pills || fail "no menu after the close button in the game"
}

# Fullscreen or Stretch 2x chosen with the mouse, and the window it gives.
change_display() {
    if ((RANDOM % 2)); then
        click_item 2
        fullscreen=$((1 - fullscreen))
    else
        click_item 3
        stretch=$((1 - stretch))
    fi
    if ((fullscreen)); then
        within has_screen_sized_window || fail "no full screen (Stretch 2x $stretch)"
        refind_window
    elif ((stretch)); then
        refind_window 640 480
    else
        refind_window 320 240
    fi
    within shows_menu_pills || fail "no menu after the display changed"
}

# The pointer onto item $1, which must take the focus. The menu moves the
# focus only when the pointer comes onto an item from elsewhere: the random
# input may have left the pointer on that very item and the arrow keys the
# focus on another. So the pointer first goes aside, off every item, and an
# arrow key that moves the focus shows that the menu has read the move (the
# server sends the move before the key, and the menu reads the pointer
# before the keys). The focus is put on item 1 first, so that the arrow
# moves it whatever the move did: off the items the focus is on none, and
# the arrow gives it to item 0; kept, item 1 gives it to item 2.
point_into_item() {
    focus_on 1
    pointer_aside
    key Down
    within focus_moved_from 1 || fail "the menu did not read the pointer put aside"
    point_at 160 $((40 + 40 * $1)) || fail "the pointer did not go onto item $1"
    within focus_is "$1" || fail "the menu's focus does not follow the pointer to item $1"
}

# Back to the menu, where the pointer on an item must give it the focus;
# a display option changed; then Play, which shows a game going on (a new
# world if the last one had ended), where turning must change the picture.
checkpoint() {
    alive
    within find_picture || fail "no picture window"
    back_to_menu
    local k=$((RANDOM % 4))
    point_into_item "$k"
    change_display
    click_item 0
    within shows_game --player any || fail "Play shows no game frame"
    scene=game
    shot before-turn
    xdotool keydown Left
    within changed_from before-turn "" after-turn || fail "the game's picture does not turn"
    xdotool keyup Left
    alive
}

start=$SECONDS
click_item 0
within shows_game || fail "Play did not start the game"
scene=game
next_check=$((SECONDS + 30))
checks=0
actions=0
while ((SECONDS - start < seconds)); do
    alive
    random_action
    actions=$((actions + 1))
    if ((SECONDS >= next_check)); then
        checkpoint
        checks=$((checks + 1))
        next_check=$((SECONDS + 30))
    fi
done
for k in "${game_keys[@]}"; do xdotool keyup "$k"; done
checkpoint
note "$actions random actions and $((checks + 1)) checks in $((SECONDS - start)) s"

# --- Quit: status 0 and not a word from the sanitizers.
back_to_menu
key Escape
wait_limit=$((2 * wait_limit)) wait_game_end
grep -E -q 'AddressSanitizer|LeakSanitizer|runtime error|SUMMARY:' "$work/game.err" && fail "the sanitizers reported"
[[ $status -eq 0 ]] || fail "status $status at the end of the soak"
echo "PASS"
