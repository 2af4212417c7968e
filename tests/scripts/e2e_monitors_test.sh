#!/usr/bin/env bash
# End to end on a desktop with two monitors, as a player with two screens
# has it: mutter (GNOME) headless with two virtual monitors side by side,
# 1920x1080 on the left (the primary) and 1280x1024 on the right, the game an
# X client of its Xwayland, the player's input sent through the compositor.
# The full screen covers one monitor, never both: at the start the primary,
# the picture at 4x wholly inside it, held there by the compositor. Fullscreen
# off gives a window on that monitor; the player moves the window onto the
# other one and turns Fullscreen on: the full screen covers that monitor, the
# picture at its own scale (4x, 1280x960 with 32 rows above and below); a tap
# on a pill there chooses it; off and on again keeps to that monitor.
# Usage: e2e_monitors_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200
MUTTER_MONITORS="1920x1080 1280x1024"
source "$source_dir/tests/scripts/compositors.sh"

# The monitors, as mutter lays them out: left to right, tops level.
LEFT=(0 0 1920 1080)
RIGHT=(1920 0 1280 1024)

# Succeeds when `window` lies wholly inside the monitor X Y W H.
window_inside() {
    local ox oy
    read -r ox oy <<<"$(window_origin)" || return 1
    if ((ox >= $1 && oy >= $2 && ox + win_w <= $1 + $3 && oy + win_h <= $2 + $4)); then
        return 0
    fi
    seen "the ${win_w}x${win_h} window at ($ox, $oy), not inside the monitor $3x$4 at ($1, $2)"
    return 1
}

# find_window_on W H MONITOR...: the picture window of W x H inside that monitor.
find_window_on() {
    find_window_of_size "$1" "$2" || return 1
    win_w=$1 win_h=$2
    window_inside "${@:3}"
}

# Fullscreen (item 2) chosen with the keys; the focus stays on it.
toggle_fullscreen() {
    focus_on 2
    key Return
}

start_mutter
note "mutter with two monitors, ${LEFT[2]}x${LEFT[3]} and ${RIGHT[2]}x${RIGHT[3]}, Xwayland on $DISPLAY"
[[ $(screen_size) == "3200 1080" ]] || fail "the X screen is $(screen_size), not the two monitors' 3200x1080"

make_game_dir
GAME_SIZE="1920 1080" start_game
within find_window_on 1920 1080 "${LEFT[@]}" || fail "the full screen does not cover the primary monitor alone"
((pic_scale == 4 && pic_x == 320 && pic_y == 60)) || fail "the picture is ${pic_scale}x at ($pic_x, $pic_y)"
within holds managed-fullscreen "$window" || fail "the compositor does not hold the game in full screen"
to_menu
shot start || fail "the picture does not lie at 4x in the middle of the left monitor"
note "the full screen covers the left monitor alone, the picture 4x inside it"

# --- Fullscreen off: a window on the same monitor. The player moves it to
# the other monitor (as a drag would, asked of the compositor) and turns
# Fullscreen on there.
toggle_fullscreen
refind_window 320 240
within find_window_on 320 240 "${LEFT[@]}" || fail "Fullscreen off gave no window on the left monitor"
wmctrl -r crystalcore -e 0,2400,400,-1,-1 || fail "the compositor found no window to move"
within find_window_on 320 240 "${RIGHT[@]}" || fail "the window did not go to the right monitor"
within focus_is 2 || fail "the focus left Fullscreen"
key Return
within find_window_on 1280 1024 "${RIGHT[@]}" || fail "Fullscreen on did not cover the right monitor alone"
((pic_scale == 4 && pic_x == 0 && pic_y == 32)) || fail "the picture is ${pic_scale}x at ($pic_x, $pic_y)"
within holds managed-fullscreen "$window" || fail "the compositor does not hold the full screen on the right"
shot right || fail "the picture does not lie at 4x inside the right monitor"
note "Fullscreen off and on after a move: the full screen covers the right monitor alone, the picture 4x inside it"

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
within find_window_on 1280 1024 "${RIGHT[@]}" || fail "Fullscreen on again left the right monitor"
within holds managed-fullscreen "$window" || fail "the compositor does not hold the full screen again"
note "Fullscreen off and on again: the window, then the full screen, on the right monitor"

quit_from_menu
echo "PASS"
