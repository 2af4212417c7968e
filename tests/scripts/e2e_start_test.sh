#!/usr/bin/env bash
# End to end, the way in and the way out: the real program started from
# another directory prints its data path and nothing else; the intro scrolls
# its text up over the title picture; the window's close button leads from
# the intro to the menu; the menu shows its five pills with Play focused, the
# arrow keys move the focus (the focused pill is the translucent one); Quit
# ends the program with status 0 and no further output.
# Usage: e2e_start_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

start_xvfb || fail "Xvfb did not start"
make_game_dir
start_game

# --- Start-up: one line on standard output, the run directory with its separator.
within test -s "$work/game.out" || fail "no line on standard output"
[[ $(cat "$work/game.out") == "Data path: $game_dir/" ]] || fail "standard output: $(cat "$work/game.out")"
note "one line on standard output: $(cat "$work/game.out")"

# --- The intro: text over the title picture, and in a later picture, once
# the scroller has moved, the same text higher up.
shows_text() {
    shot "$1" && holds intro-text "$work/$1.png" "$run_dir"
}
text_moved() {
    changed_from intro "" intro-later && holds intro-text "$work/intro-later.png" "$run_dir"
}
within shows_intro || fail "no intro at start-up"
within shows_text intro || fail "no text over the title picture in the intro"
within text_moved || fail "the intro's text does not move"
check intro "$work/intro.png" "$work/intro-later.png" "$run_dir"
keep intro

# --- The close button in the intro: the menu, with Play focused on this first visit.
press_close_button
within shows_menu_pills || fail "the close button in the intro did not lead to the menu"
shot menu
check menu "$work/menu.png" "$run_dir" --focus 0
keep menu
note "close button in the intro: the menu, five pills, Play focused"

# --- Arrow keys: the focus moves down to each pill in turn and back up.
for k in 1 2 3 4; do
    key Down
    within focus_is $k || fail "Down did not move the focus to pill $k"
done
shot menu-quit-focused
check menu "$work/menu-quit-focused.png" "$run_dir" --focus 4
key Up
within focus_is 3 || fail "Up did not move the focus back to pill 3"
note "arrow keys move the focus"

# --- Quit: status 0, nothing more on either output.
key Down
within focus_is 4 || fail "no focus on Quit"
key Return
wait_game_end
[[ $status -eq 0 ]] || fail "status $status after Quit"
[[ $(cat "$work/game.out") == "Data path: $game_dir/" ]] || fail "more output after Quit: $(cat "$work/game.out")"
# The sound library's complaints about a machine without a mixer aside.
grep -v '^ALSA lib' "$work/game.err" >"$work/game-own.err"
[[ ! -s $work/game-own.err ]] || fail "the game wrote to standard error"
note "Quit: status 0, no further output"
echo "PASS"
