#!/usr/bin/env bash
# End to end, a soak on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer: minutes of random key presses, held keys, mouse
# moves, clicks and close requests, in the game and the menu, through every
# display option. Every half minute the test checks that the program still
# runs and still draws (back in the menu, a moved pointer changes the
# picture; in the game, turning does). At the end Quit must give status 0 and
# the sanitizers must have reported nothing.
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

# The picture window, the same twice half a second apart: a click may have
# changed the display, and a click placed by the picture's old place could
# land anywhere in the new one, Quit included.
steady_picture() {
    local before
    find_picture || return 1
    before="$window $pic_scale $pic_x $pic_y"
    sleep 0.5
    find_picture && [[ "$window $pic_scale $pic_x $pic_y" == "$before" ]]
}

# One random action. Keys that choose in the menu (Escape chooses Quit there,
# Enter and Space the focused pill) are left out, and clicks stay above the
# Quit pill; the close button, which is Escape everywhere but the menu, takes
# Escape's place.
game_keys=(Up Down Left Right Control_L Control_R f a z 1 Tab)
random_action() {
    local x=$((RANDOM % 320)) y=$((RANDOM % 170))
    local k=${game_keys[RANDOM % ${#game_keys[@]}]}
    case $((RANDOM % 10)) in
    0 | 1 | 2) xdotool key "$k" ;;
    3 | 4 | 5) xdotool keydown "$k" && sleep "0.$((RANDOM % 10))$((RANDOM % 10))" && xdotool keyup "$k" ;;
    6) point_at $x $y ;;
    7) point_at $x $y && sleep 0.05 && xdotool mousedown 1 &&
        sleep "0.$((RANDOM % 3))" && xdotool mouseup 1
        within 10 steady_picture ;;
    8) [[ $((RANDOM % 4)) == 0 ]] && checks close-window "$window" >/dev/null ;;
    9) sleep 0.$((RANDOM % 10)) ;;
    esac
}

# Back to the menu (the close button twice: game to menu, then nothing),
# where moving the pointer must change the picture; then Play, which shows a
# game going on (a new world if the last one had ended), where turning must
# change the picture.
checkpoint() {
    local s
    alive
    within 30 find_picture || fail "no picture window"
    press_close_button
    press_close_button
    within 30 shows_menu_pills || fail "no menu after the close button"
    shot before-move
    point_at 10 $((170 + RANDOM % 60))
    within 30 eval 'shot after-move && ! holds same "$work/before-move.png" "$work/after-move.png"' ||
        fail "the menu's picture does not follow the pointer"
    click_item 0
    within 30 shows_game --player any || fail "Play shows no game frame"
    shot before-turn
    xdotool keydown Left
    within 30 eval 'shot after-turn && ! holds same "$work/before-turn.png" "$work/after-turn.png"' ||
        fail "the game's picture does not turn"
    xdotool keyup Left
    alive
}

start=$SECONDS
click_item 0
within 30 shows_game || fail "Play did not start the game"
next_check=$((SECONDS + 30))
checks=0
actions=0
while ((SECONDS - start < seconds)); do
    alive
    if find_picture; then
        random_action
        actions=$((actions + 1))
    else
        sleep 0.2  # between two display modes
    fi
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
press_close_button
find_picture
within 30 shows_menu_pills || fail "no menu at the end"
key Escape
wait_game_end 120
grep -E -q 'AddressSanitizer|LeakSanitizer|runtime error|SUMMARY:' "$work/game.err" && fail "the sanitizers reported"
[[ $status -eq 0 ]] || fail "status $status at the end of the soak"
echo "PASS"
