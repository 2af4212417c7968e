#!/usr/bin/env bash
# End to end, a monitor taken away under the full screen: an Xvfb screen of
# 3200x1080 made two monitors with xrandr, 1920x1080 on the left and
# 1280x1024 on the right, the right one the primary. The game starts in full
# screen on the right monitor; in the menu, that monitor is deleted. The full
# screen then covers the left monitor at its own size, the picture at its
# scale, and keys typed on the keyboard (through XTEST, to wherever the
# keyboard focus is) still reach the game: an arrow moves the menu's focus.
# A monitor added then leaves the full screen as it is, and Escape quits. WINDOW_MANAGER=none plays it with no window manager, where
# the game lies over the monitor and takes the focus itself;
# WINDOW_MANAGER=openbox under openbox, which holds the full screen (ctest
# runs the two as tests of their own, side by side); without it, both, one
# after the other.
# Usage: e2e_monitor_removed_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

command -v xrandr >/dev/null || fail "no xrandr (scripts/setup installs x11-xserver-utils)"
SEED=1704067200
GAME_ENV=(CRYSTALCORE_PRESENT=server)
make_game_dir

# The monitors as X Y W H.
LEFT=(0 0 1920 1080)
RIGHT=(1920 0 1280 1024)

# Keys as a keyboard types them: through XTEST to the window with the focus,
# never sent to the game's window by name as `key` does.
typed() {
    xdotool key "$@" || fail "xdotool could not type $*"
}

# An arrow typed moves the menu's focus.
typed_arrow_moves_focus() {
    local focused
    focused=$(focused_item) || return 1
    typed Down
    within focus_moved_from "$focused"
}

# How many modes the game has set: with CRYSTALCORE_PRESENT set, it says at
# each how it presents.
mode_sets() {
    grep -c '^Presenting:' "$work/game.out"
}

# full_screen_on MONITOR...: the picture window has that monitor's size and
# lies on it alone (under a window manager, held by it in full screen with
# the focus), showing the menu at that monitor's scale and place.
full_screen_on() {
    within find_window_on "$3" "$4" "$@" || return 1
    if [[ $wm != none ]]; then
        within holds managed-fullscreen "$window" || return 1
    fi
    within shows_menu_pills
}

for wm in ${WINDOW_MANAGER:-none openbox}; do
    start_xvfb 3200x1080 || fail "Xvfb did not start"
    # The left monitor holds Xvfb's one output: without it the server would
    # add a monitor of the whole screen once the right one is gone. The right
    # one is the primary, which a window manager lists first and puts a new
    # window on.
    xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null &&
        xrandr --setmonitor '*right' 1280/338x1024/270+1920+0 none >/dev/null ||
        fail "xrandr could not make two monitors"
    case $wm in
    none) ;;
    openbox) WINDOW_MANAGER=openbox start_window_manager ;;
    *) fail "WINDOW_MANAGER=$wm: not none or openbox" ;;
    esac

    GAME_SIZE="${RIGHT[2]} ${RIGHT[3]}" start_game
    to_menu
    full_screen_on "${RIGHT[@]}" || fail "$wm: the full screen does not cover the right monitor alone"
    note "$wm: the full screen covers the right monitor, the picture ${pic_scale}x at ($pic_x, $pic_y)"

    xrandr --delmonitor right || fail "xrandr could not delete the right monitor"
    full_screen_on "${LEFT[@]}" || fail "$wm: the right monitor went away, and the full screen did not go to the left one"
    note "$wm: the right monitor deleted, the full screen covers the left one, the picture ${pic_scale}x at ($pic_x, $pic_y)"

    typed_arrow_moves_focus || fail "$wm: an arrow typed after the monitor went away did not reach the game"
    note "$wm: the keyboard still reaches the game"

    # A monitor added changes nothing: once an arrow typed after it has been
    # shown, the game has heard of it, and has set no mode since.
    xrandr --setmonitor right 1280/338x1024/270+1920+0 none >/dev/null || fail "xrandr could not add the right monitor again"
    typed_arrow_moves_focus || fail "$wm: an arrow typed after a monitor was added did not reach the game"
    [[ $(mode_sets) == 2 ]] || fail "$wm: $(mode_sets) mode sets, not 2: a monitor added set the mode again"
    full_screen_on "${LEFT[@]}" || fail "$wm: a monitor added moved the full screen"
    note "$wm: a monitor added leaves the full screen as it is"

    typed Escape
    wait_game_end
    [[ $status -eq 0 ]] || fail "$wm: status $status after Escape in the menu (Quit)"
    stop_display
done
echo "PASS"
