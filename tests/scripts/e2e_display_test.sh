#!/usr/bin/env bash
# End to end, the display options with the game on them: Stretch 2x gives a
# 640x480 picture, every pixel of the 320x240 one doubled, in the menu and in
# the game (the robot upright at the doubled focus point, the bar, the
# minimap); the close button works there too; Stretch off gives 320x240
# again. Fullscreen off replaces the screen-sized window with a 320x240
# window of its own, where the game plays and the close button leads from the
# game to the menu and does nothing in the menu; Fullscreen on brings the
# screen-sized window back.
# Usage: e2e_display_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/e2e_lib.sh"

SEED=1704067200  # a world without robots near the start
start_xvfb || fail "Xvfb did not start"
make_game_dir
start_game
to_menu
has_screen_sized_window || fail "the game does not start in the screen-sized window"

# --- Stretch 2x: the menu at 640x480, doubled.
choose 3
refind_window 2
within 30 shows_menu_pills 2 || fail "the 640x480 picture is not the menu doubled"
has_screen_sized_window || fail "no screen-sized window around the 640x480 picture"
note "Stretch 2x: the menu doubled at 640x480"

# --- The game doubled; the close button back to the menu.
click_item 0
within 30 shows_game 2 || fail "Play did not start the game at 640x480"
within 30 settled game-stretched 2 || fail "the game does not stand still"
check game "$work/game-stretched.png" "$run_dir" --energy full --banner none
press_close_button
within 30 shows_menu_pills 2 || fail "the close button in the stretched game did not lead to the menu"
note "the game doubled at 640x480, the close button back to the menu"

# --- Stretch off: 320x240 again.
choose 3 2
refind_window 1
within 30 shows_menu_pills || fail "no menu at 320x240 after Stretch off"
note "Stretch off: 320x240"

# --- Fullscreen off: a window of its own.
choose 2
within 30 eval '! has_screen_sized_window' || fail "the screen-sized window stays after Fullscreen off"
refind_window 1
top=$("$python" "$source_dir/tests/e2e/close_window.py" --top-level "$window")
xwininfo -id "$top" | grep -q 'Width: 320$' && xwininfo -id "$top" | grep -q 'Height: 240$' ||
    fail "the picture's top-level window is not 320x240"
within 30 shows_menu_pills || fail "no menu in the window"
note "Fullscreen off: a 320x240 top-level window"

# --- The game in the window; the close button: game to menu, nothing in the menu.
click_item 0
within 30 shows_game || fail "Play did not start the game in the window"
within 30 settled game-windowed || fail "the game does not stand still"
check game "$work/game-windowed.png" "$run_dir" --energy full --banner none
press_close_button
within 30 shows_menu_pills || fail "the close button in the windowed game did not lead to the menu"
shot menu-windowed
press_close_button
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "the close button in the windowed menu ended the program"
shot menu-windowed-after-close
check same "$work/menu-windowed.png" "$work/menu-windowed-after-close.png"
note "in the window the close button leads from the game to the menu and does nothing there"

# --- Fullscreen on: the screen-sized window again.
choose 2
within 30 has_screen_sized_window || fail "Fullscreen on did not bring the screen-sized window back"
refind_window 1
within 30 shows_menu_pills || fail "no menu after Fullscreen on"
note "Fullscreen on: the screen-sized window"

key Escape
wait_game_end 30
[[ $status -eq 0 ]] || fail "status $status after Quit"
echo "PASS"
