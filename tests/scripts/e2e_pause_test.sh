#!/usr/bin/env bash
# End to end, looking away: under a window manager (openbox), with the game
# in a window, another window activated in the middle of a game takes the
# keyboard focus, and the game goes to the menu at once, as Escape would; back in the game's window, Play
# resumes the same game (the same picture of the world and the status
# display). With pause_on_focus_loss=off in the settings the game runs on in
# the background instead: in a world whose robots stand around the start (a
# test-only build, tests/e2e/arranged_world.cpp), the picture goes on
# changing while the other window has the focus.
#
# The first world of the seed has no robot near the start, so nothing moves
# in the picture unless the test moves it. The other window lies beside the
# game's, so that captures of the game show its picture whole (the full
# screen is looked away from in e2e_compositor_test, whose compositors keep
# every window's picture).
# Usage: e2e_pause_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

command -v openbox >/dev/null && command -v wmctrl >/dev/null || fail "no openbox or wmctrl (scripts/setup installs them)"
command -v xlogo >/dev/null || fail "no xlogo (x11-apps; scripts/setup installs it)"
SEED=1704067200
start_xvfb 1024x768 || fail "Xvfb did not start"
start_window_manager
make_game_dir

other_pid=
# Another program's window, which the window manager activates as it maps it.
open_other_window() {
    xlogo -geometry 200x200+10+10 >/dev/null 2>&1 &
    other_pid=$!
    extra_pids+=("$other_pid")
    within eval 'wmctrl -l | grep -q xlogo' || fail "the other window did not appear"
}
close_other_window() {
    kill "$other_pid" 2>/dev/null
    within eval '! wmctrl -l | grep -q xlogo' || fail "the other window did not go"
}

# The game in a 320x240 window at the bottom right, away from the other one.
start_windowed_game() {
    GAME_SIZE="320 240" start_game --window
    wmctrl -r crystalcore -e 0,600,400,-1,-1 || fail "the game's window could not be moved"
    within eval '[[ $(window_origin) == "6"* ]]' || fail "the game's window did not move"
}

# Into a game that stands still; its picture as $work/$1.png.
into_game() {
    to_menu
    key Return
    within shows_game || fail "Play did not start the game"
    within settled "$1" || fail "the game does not stand still"
}

# --- Pausing on (the default): the other window takes the focus, the menu shows.
start_windowed_game
into_game game-before
open_other_window
within shows_menu_pills || fail "the game did not go to the menu when another window took the focus"
note "another window activated in the game: the menu, at once"
close_other_window
wmctrl -a crystalcore || fail "the game's window could not be activated again"
within focus_is 0 || fail "the menu after the pause has not the focus on Play"
key Return
within shows_game || fail "Play did not lead back to the game"
within settled game-resumed || fail "the resumed game does not stand still"
check same "$work/game-before.png" "$work/game-resumed.png"
note "back in the game's window, Play: the same game goes on"
quit_from_game

# --- Pausing off: the game runs on in the background.
mkdir -p "$XDG_CONFIG_HOME/crystalcore"
printf 'pause_on_focus_loss=off\n' >"$XDG_CONFIG_HOME/crystalcore/settings"
rm -rf "$game_dir"
make_game_dir "$(dirname "$run_dir")/tests/e2e/crystalcore_crowd"
start_windowed_game
to_menu
key Return
within shows_game --player any || fail "Play did not start the game"
open_other_window
other=$(($(xdotool search --sync --name xlogo 2>/dev/null | head -n1)))
active_is_other() {
    [[ $(($(xprop -root _NET_ACTIVE_WINDOW | grep -o "0x[0-9a-f]*"))) == "$other" ]]
}
within active_is_other ||
    fail "the other window did not get the focus"
shot aside-a
# The robots walk and fire on: the picture changes, and it stays the game's.
within changed_from aside-a "" aside-b ||
    fail "the game stood still with pause_on_focus_loss=off"
check game "$work/aside-b.png" "$run_dir" --player any
shows_menu_pills && fail "the game went to the menu with pause_on_focus_loss=off"
note "pause_on_focus_loss=off: the game plays on while another window has the focus"
close_other_window
wmctrl -a crystalcore || fail "the game's window could not be activated again"
quit_from_game
echo "PASS"
