#!/usr/bin/env bash
# End to end, a program stopped and continued (SIGSTOP for five seconds, as a
# suspended laptop or a debugger does, then SIGCONT), once in the menu and
# once in the game. Between ticks the loop sleeps on the timer, and the
# library's X and sound thread sleeps on the connection: both must wake again.
# After each stop the picture still follows the keys and the mouse, the music
# goes on, the close button leads from the game to the menu, and Escape in
# the menu quits with status 0. That the backlog of a stop is dropped, not
# replayed, is pinned by the loop's own tests.
# Usage: e2e_stop_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

# The stop itself, five seconds long: the program sleeps through it and
# comes back.
stop_and_continue() {
    kill -STOP "$game_pid" || fail "could not stop the game"
    sleep 5
    kill -CONT "$game_pid" || fail "could not continue the game"
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended in the stop"
}

# Sound is still written after the stop.
still_plays() {
    within audio_past $(($(audio_bytes) + 22050)) || fail "no sound written after the stop ($1)"
}

SEED=1704067200  # a world without robots near the start
start_xvfb || fail "Xvfb did not start"
make_game_dir
start_game
to_menu

# --- In the menu: the mouse still moves the focus after the stop.
within focus_is 0 || fail "the menu does not start on Play"
stop_and_continue
still_plays "menu"
point_at 160 80 || fail "the pointer did not go onto Music after a stop"
within focus_is 1 || fail "the pointer no longer moves the focus after a stop in the menu"
note "stopped in the menu: the pointer moves the focus, the music plays"

# --- In the game: F shows the frame counter after the stop, F hides it.
click_item 0
within shows_game || fail "a click on Play did not start the game"
within settled game-before || fail "the game does not stand still"
stop_and_continue
still_plays "game"
key f
within eval 'shot game-counter && holds counter "$work/game-counter.png" "$work/game-before.png"' ||
    fail "F shows no frame counter after a stop in the game"
key f
within settled_as game-after game-before ||
    fail "F does not hide the frame counter after a stop"
note "stopped in the game: F shows and hides the frame counter, the music plays"

# --- The close button: the menu; Escape there: Quit.
press_close_button
within shows_menu_pills || fail "the close button in the game did not lead to the menu after a stop"
quit_from_menu
echo "PASS"
