#!/usr/bin/env bash
# End to end on a desktop with two monitors, as a player with two screens
# has it: a compositor headless with two monitors side by side, the left one
# the primary, the game an X client of its Xwayland, the player's input sent
# through the compositor. mutter (GNOME) has 1920x1080 on the left and
# 1280x1024 on the right; KWin (KDE), whose virtual outputs all have one size,
# two of 1280x1024. The full screen covers one monitor, never both: at the
# start the primary, the picture at that monitor's scale wholly inside it,
# held there by the compositor. Fullscreen off gives a window on that
# monitor; the player moves the window onto the other one and turns
# Fullscreen on: the full screen covers that monitor, the picture at its own
# scale; a tap on a pill there chooses it; off and on again keeps to it.
# COMPOSITOR=mutter or kwin (ctest runs both, as two tests).
# Usage: e2e_monitors_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200
compositor=${COMPOSITOR:-mutter}
MUTTER_MONITORS="1920x1080 1280x1024"
KWIN_SIZE=1280x1024
KWIN_OUTPUTS=2
source "$source_dir/tests/scripts/compositors.sh"

# The monitors as X Y W H, as the compositors lay them out: left to right,
# tops level.
case $compositor in
mutter) LEFT=(0 0 1920 1080) RIGHT=(1920 0 1280 1024) ;;
kwin) LEFT=(0 0 1280 1024) RIGHT=(1280 0 1280 1024) ;;
*) fail "COMPOSITOR=$compositor: not kwin or mutter" ;;
esac
screen_w=$((RIGHT[0] + RIGHT[2]))
screen_h=$((LEFT[3] > RIGHT[3] ? LEFT[3] : RIGHT[3]))

# Fullscreen (item 2) chosen with the keys; the focus stays on it.
toggle_fullscreen() {
    focus_on 2
    key Return
}

"start_$compositor"
note "$compositor with two monitors, ${LEFT[2]}x${LEFT[3]} and ${RIGHT[2]}x${RIGHT[3]}, Xwayland on $DISPLAY"
[[ $(screen_size) == "$screen_w $screen_h" ]] || fail "the X screen is $(screen_size), not the monitors' ${screen_w}x$screen_h"

# full_screen_on MONITOR...: the picture window has that monitor's size and
# lies on it alone, the compositor holding it in full screen; the picture's
# place in it (pic_scale, pic_x, pic_y) is then the monitor's, which `shot`
# checks.
full_screen_on() {
    within find_window_on "$3" "$4" "$@" || return 1
    within holds managed-fullscreen "$window"
}

make_game_dir
GAME_SIZE="${LEFT[2]} ${LEFT[3]}" start_game
full_screen_on "${LEFT[@]}" || fail "the full screen does not cover the primary monitor alone"
to_menu
shot start || fail "the picture does not lie at ${pic_scale}x in the middle of the left monitor"
note "the full screen covers the left monitor alone, the picture ${pic_scale}x at ($pic_x, $pic_y) inside it"

# --- Fullscreen off: a window on the same monitor. The player moves it to
# the other monitor (as a drag would, asked of the compositor) and turns
# Fullscreen on there.
toggle_fullscreen
refind_window 320 240
within find_window_on 320 240 "${LEFT[@]}" || fail "Fullscreen off gave no window on the left monitor"
wmctrl -r crystalcore -e 0,$((RIGHT[0] + 400)),400,-1,-1 || fail "the compositor found no window to move"
within find_window_on 320 240 "${RIGHT[@]}" || fail "the window did not go to the right monitor"
within focus_is 2 || fail "the focus left Fullscreen"
key Return
full_screen_on "${RIGHT[@]}" || fail "Fullscreen on did not cover the right monitor alone"
shot right || fail "the picture does not lie at ${pic_scale}x inside the right monitor"
note "Fullscreen off and on after a move: the full screen covers the right monitor alone, the picture ${pic_scale}x at ($pic_x, $pic_y) inside it"

# --- A tap on a pill on the right monitor: the pointer maps through the
# same picture mapping there.
MUSIC_BOX=0,57,320,92
point_at 160 80 || fail "the pointer did not go onto Music on the right monitor"
within focus_is 1 || fail "the pointer on Music did not give it the focus"
shot tap-a || fail "no picture"
tap_item 1
within changed_from tap-a "$MUSIC_BOX" tap-b || fail "a tap on Music on the right monitor did not change its label"
note "a tap on Music on the right monitor chose it"

# --- Off and on again: the window and the full screen stay on the right.
toggle_fullscreen
refind_window 320 240
within find_window_on 320 240 "${RIGHT[@]}" || fail "Fullscreen off on the right gave no window there"
key Return
full_screen_on "${RIGHT[@]}" || fail "Fullscreen on again did not cover the right monitor alone"
note "Fullscreen off and on again: the window, then the full screen, on the right monitor"

quit_from_menu
echo "PASS"
