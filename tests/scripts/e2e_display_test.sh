#!/usr/bin/env bash
# End to end, the display options with the game on them, on an 800x600
# display without a window manager. The game starts in full screen at the
# display's size: the picture doubled at (80, 60), black around it. Stretch
# 2x there changes no mode, only the label. Fullscreen off then gives a
# 640x480 window (Stretch is on), every pixel doubled, in the menu and in the
# game (the robot upright at the doubled focus point, the bar, the minimap);
# the close button works there too; Stretch off gives 320x240, where the
# close button leads from the game to the menu; Fullscreen on brings the
# screen-sized window back. Each option is chosen twice with Enter and comes
# back to where it started, the focus staying on it. The close button in the
# menu ends the program with status 0.
# Usage: e2e_display_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200  # a world without robots near the start
start_xvfb || fail "Xvfb did not start"
make_game_dir
start_game
to_menu
has_screen_sized_window || fail "the game does not start in the screen-sized window"
((pic_scale == 2 && pic_x == 80 && pic_y == 60)) || fail "the picture's place is $pic_scale x at $pic_x,$pic_y"
shot menu-start || fail "the full-screen picture is not the picture doubled at (80, 60) with black around it"
note "full screen at 800x600: the picture doubled at (80, 60), black around it"

# --- Stretch 2x in full screen: the label changes, the screen does not.
focus_on 3
shot menu-full
key Return
within changed_from menu-full 0,137,320,181 menu-full-stretched || fail "Stretch 2x did not change its label"
focus_is 3 || fail "the focus left Stretch 2x"
has_screen_sized_window || fail "Stretch 2x left the full screen"
check same "$work/menu-full.png" "$work/menu-full-stretched.png" --box 0,0,320,137
check same "$work/menu-full.png" "$work/menu-full-stretched.png" --box 0,181,320,240
note "Stretch 2x in full screen: only its label changes"

# --- Fullscreen off: a 640x480 window of its own, the menu doubled.
choose 2
within eval '! has_screen_sized_window' || fail "the screen-sized window stays after Fullscreen off"
refind_window 640 480
within shows_menu_pills || fail "the 640x480 picture is not the menu doubled"
within focus_is 2 || fail "the focus left Fullscreen"
top=$(checks close-window --top-level "$window")
xwininfo -id "$top" | grep -q 'Width: 640$' && xwininfo -id "$top" | grep -q 'Height: 480$' ||
    fail "the picture's top-level window is not 640x480"
note "Fullscreen off: a 640x480 top-level window, the menu doubled"

# --- The game doubled; the close button back to the menu.
click_item 0
within shows_game || fail "Play did not start the game at 640x480"
within settled game-stretched || fail "the game does not stand still"
check game "$work/game-stretched.png" "$run_dir" --energy full --banner none
press_close_button
within shows_menu_pills || fail "the close button in the stretched game did not lead to the menu"
note "the game doubled at 640x480, the close button back to the menu"

# --- Stretch off and on and off: 320x240, 640x480, 320x240, with Enter only.
choose 3
refind_window 320 240
within shows_menu_pills || fail "no menu at 320x240 after Stretch off"
for size in "640 480" "320 240"; do
    within focus_is 3 || fail "the focus left Stretch 2x"
    key Return
    # shellcheck disable=SC2086
    refind_window $size
    within shows_menu_pills || fail "no menu at ${size/ /x}"
done
note "Stretch off, on and off again with Enter: 320x240, 640x480, 320x240"

# --- The game in the 320x240 window; the close button: game to menu.
click_item 0
within shows_game || fail "Play did not start the game in the window"
within settled game-windowed || fail "the game does not stand still"
check game "$work/game-windowed.png" "$run_dir" --energy full --banner none
press_close_button
within shows_menu_pills || fail "the close button in the windowed game did not lead to the menu"
note "in the window the close button leads from the game to the menu"

# --- Fullscreen on, off and on again with Enter.
choose 2
within has_screen_sized_window || fail "Fullscreen on did not bring the screen-sized window back"
refind_window
within shows_menu_pills || fail "no menu after Fullscreen on"
within focus_is 2 || fail "the focus left Fullscreen"
key Return
within eval '! has_screen_sized_window' || fail "the second Enter on Fullscreen did not leave the full screen"
refind_window 320 240
within focus_is 2 || fail "the focus left Fullscreen"
key Return
within has_screen_sized_window || fail "the third Enter on Fullscreen did not bring the full screen back"
refind_window
within shows_menu_pills || fail "no menu after Fullscreen on"
note "Fullscreen on, off and on again with Enter"

# --- The close button in the menu closes the program, as Quit does.
press_close_button
wait_game_end
[[ $status -eq 0 ]] || fail "status $status after the close button in the menu"
note "the close button in the menu: the program ends with status 0"
echo "PASS"
