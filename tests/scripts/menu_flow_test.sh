#!/usr/bin/env bash
# The real program under Xvfb through every scene change and display option:
# the intro, any key to the menu, Play into the game, Escape back to the menu,
# Stretch 2x in full screen (the screen stays), Fullscreen off (the
# screen-sized window goes, a 640x480 window shows the picture with every
# pixel doubled), Stretch off (320x240) and Escape to quit with status 0.
# With CAPTURE_DIR set, the frames looked at are kept there.
# Usage: menu_flow_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
work=$(mktemp -d /tmp/crystalcore-menu-XXXXXX)
source "$(dirname "$0")/game_window.sh"
source "$(dirname "$0")/menu_window.sh"
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [[ -f $work/game.err ]] && grep -v '^ALSA lib' "$work/game.err" | head -20
    exit 1
}

[[ -x $run_dir/crystalcore ]] || fail "no game in $run_dir"
start_xvfb || fail "Xvfb did not start"
[[ -n ${CAPTURE_DIR:-} ]] && mkdir -p "$CAPTURE_DIR"

"$run_dir/crystalcore" >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
wait_for find_game_window 100 || fail "no picture window"
pointer_aside

# --- The intro scrolls over the title: two frames a second apart differ.
sleep 2
capture intro-1 || fail "no capture of the intro"
sleep 1
capture intro-2 || fail "no capture of the intro"
shows_menu && fail "the menu is up before any key"
[[ $(compare -metric AE "$work/intro-1.png" "$work/intro-2.png" null: 2>&1) != 0 ]] || fail "the intro does not move"

# --- Any key: the menu.
key space
wait_for shows_menu 50 || fail "a key in the intro did not lead to the menu"
capture menu-play

# --- Play: the game; Escape: the menu again.
choose 0
sleep 1
shows_menu && fail "Play did not leave the menu"
capture game
key Escape
wait_for shows_menu 50 || fail "Escape in the game did not lead back to the menu"

# --- Stretch 2x in full screen: the screen stays as it is.
has_screen_sized_window || fail "full-screen mode has no screen-sized window"
choose 3
sleep 1
has_screen_sized_window || fail "Stretch 2x left the full screen"
wait_for shows_menu 50 || fail "no menu after Stretch 2x in full screen"

# --- Fullscreen off: the screen-sized window goes, a 640x480 one shows the
# menu with every pixel doubled.
choose 2
wait_for '! has_screen_sized_window' 50 || fail "still a screen-sized window after Fullscreen off"
wait_for 'find_window_of_size 640 480' 50 || fail "Fullscreen off with Stretch on gave no 640x480 picture"
pointer_aside
wait_for shows_menu 50 || fail "the 640x480 window shows no menu"
capture menu-stretched
convert "$work/menu-stretched.png" -sample 50% -sample 200% "$work/redoubled.png"
[[ $(compare -metric AE "$work/menu-stretched.png" "$work/redoubled.png" null: 2>&1) == 0 ]] ||
    fail "the 640x480 picture is not the 320x240 one doubled"

# --- Stretch off: a 320x240 window.
focus_on 1
choose 3
wait_for 'find_window_of_size 320 240' 50 || fail "Stretch off gave no 320x240 picture"
pointer_aside
wait_for shows_menu 50 || fail "no menu after Stretch off"
focus_on 4

# --- Escape chooses Quit.
key Escape
wait_for '! kill -0 $game_pid 2>/dev/null' 100 || fail "Escape in the menu did not end the program"
wait "$game_pid"
status=$?
game_pid=
[[ $status -eq 0 ]] || fail "status $status after Quit"
echo "PASS"
