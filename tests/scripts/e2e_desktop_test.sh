#!/usr/bin/env bash
# End to end on today's desktops: a window manager (openbox, or xfwm4 with
# WINDOW_MANAGER=xfwm4) on screens of 1920x1080 and 3840x2160. On each: the
# game starts in full screen, held there by the window manager with the
# focus, its picture every pixel a 4x4 (9x9) block, centred, black around it,
# and the same picture as in the 320x240 window the first Enter on
# Fullscreen gives; then a click on the middle of each pill chooses that
# pill in the 320x240 window, the 640x480 window and the full screen (Quit
# last), and so does a tap (press and release back to back); the window
# manager's close button (wmctrl -c) leads from the game to the menu; the
# pointer is the desktop's arrow, and no display change moves it. Where the
# desktop refuses a full screen of its own size (and a 320x240 one), the game
# starts in a 320x240 window the window manager frames, where its close
# button leads from the intro to the menu and closes the game in the menu.
# DESKTOP=1920x1080 plays the first screen and the refused full screen,
# DESKTOP=3840x2160 the second screen (ctest runs them as tests of their own,
# side by side, and the first again under xfwm4); without it, all of them one
# after the other.
# Usage: e2e_desktop_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

command -v "${WINDOW_MANAGER:-openbox}" >/dev/null && command -v wmctrl >/dev/null ||
    fail "no ${WINDOW_MANAGER:-openbox} or wmctrl (scripts/setup installs them)"
SEED=1704067200  # a world without robots near the start
make_game_dir

# The pill boxes in the picture: the labels are drawn from y - 3 to y + 31.
MUSIC_BOX=0,57,320,92
STRETCH_BOX=0,137,320,172

# Music chosen twice with the mouse, a held click and a tap: its label
# changes and comes back, and nothing else changes (the pointer rests on the
# pill all the while).
click_music_twice() {
    point_at 160 80 || fail "$1: the pointer did not go onto Music"
    within focus_is 1 || fail "$1: the pointer on Music did not give it the focus"
    shot music-a || fail "$1: no picture"
    click_item 1
    within changed_from music-a "$MUSIC_BOX" music-b || fail "$1: a click on Music did not change its label"
    check same "$work/music-a.png" "$work/music-b.png" --box 0,0,320,57
    tap_item 1
    within eval 'shot music-c && holds same "$work/music-a.png" "$work/music-c.png"' ||
        fail "$1: a tap on Music did not bring its label back"
}

# Play with the mouse; back to the menu with the window manager's close
# button ($2 = wm) or Escape.
click_play_and_back() {
    click_item 0
    within shows_game --player any || fail "$1: a click on Play did not start the game"
    if [[ $2 == wm ]]; then
        wm_close || fail "$1: wmctrl found no window to close"
        within shows_menu_pills || fail "$1: the window manager's close button in the game did not lead to the menu"
    else
        key Escape
        within shows_menu_pills || fail "$1: Escape in the game did not lead to the menu"
    fi
}

in_window() {  # W H: waits for the game's window of that size, framed by the window manager
    within eval '! has_screen_sized_window' || fail "still in full screen"
    refind_window "$1" "$2"
    within eval 'wmctrl -l | grep -q crystalcore' || fail "the window manager does not manage the ${1}x$2 window"
    within shows_menu_pills || fail "no menu in the ${1}x$2 window"
}

in_full_screen() {
    within has_screen_sized_window || fail "no full screen"
    refind_window
    within holds managed-fullscreen "$window" || fail "the window manager does not hold the full screen"
    within shows_menu_pills || fail "no menu in full screen"
}

# One screen size: $1 the screen, $2 the scale, $3 and $4 the picture's place.
desktop_round() {
    local size=$1 scale=$2 x=$3 y=$4
    start_xvfb "$size" || fail "Xvfb did not start"
    start_window_manager
    start_game
    to_menu
    has_screen_sized_window || fail "$size: the game does not start in full screen"
    ((pic_scale == scale && pic_x == x && pic_y == y)) ||
        fail "$size: the picture is placed ${pic_scale}x at ($pic_x, $pic_y), not ${scale}x at ($x, $y)"

    within holds managed-fullscreen "$window" ||
        fail "$size: the window manager does not hold the game in full screen with the focus"

    # --- The full screen's picture against the window's; the pointer, the
    # desktop's arrow over the picture, stays where it is through the change.
    point_at 0 0 || fail "$size: the pointer did not go onto the picture"
    check cursor
    focus_on 2
    shot full-menu || fail "$size: the capture is not the picture ${scale}x at ($x, $y) with black around it"
    check menu "$work/full-menu.png" "$run_dir" --focus 2
    keep full-menu-shown "desktop-$size"
    local pointer
    pointer=$(pointer_location)
    key Return
    in_window 320 240
    within focus_is 2 || fail "$size: Fullscreen lost the focus"
    [[ $(pointer_location) == "$pointer" ]] || fail "$size: the pointer moved from $pointer to $(pointer_location)"
    point_at 0 0 || fail "$size: the pointer did not go onto the window's picture"
    shot window-menu
    # The same picture but for the Fullscreen pill (its label, and its focus,
    # which the pointer's move may take away).
    check same "$work/full-menu.png" "$work/window-menu.png" --box 0,0,320,97
    check same "$work/full-menu.png" "$work/window-menu.png" --box 0,141,320,240
    note "$size: full screen ${scale}x at ($x, $y), held by the window manager; the same picture as the 320x240 window's; the pointer stayed"

    # --- The 320x240 window.
    click_music_twice "320x240 window"
    click_play_and_back "320x240 window" wm
    click_item 3
    in_window 640 480
    note "$size: in the 320x240 window Music, Play and Stretch 2x by the mouse; the close button: game to menu"

    # --- The 640x480 window.
    click_music_twice "640x480 window"
    click_play_and_back "640x480 window" wm
    click_item 2
    in_full_screen
    note "$size: in the 640x480 window Music, Play and Fullscreen by the mouse"

    # --- The full screen.
    click_music_twice "full screen"
    point_at 160 160 || fail "full screen: the pointer did not go onto Stretch 2x"
    within focus_is 3 || fail "full screen: the pointer on Stretch 2x did not give it the focus"
    shot stretch-a
    click_item 3
    within changed_from stretch-a "$STRETCH_BOX" stretch-b || fail "full screen: a click on Stretch 2x did not change its label"
    has_screen_sized_window || fail "full screen: Stretch 2x left the full screen"
    click_item 3
    within eval 'shot stretch-c && holds same "$work/stretch-a.png" "$work/stretch-c.png"' ||
        fail "full screen: a second click on Stretch 2x did not bring its label back"
    click_play_and_back "full screen" escape
    click_item 2
    in_window 640 480
    click_item 3
    in_window 320 240
    click_item 2
    in_full_screen
    note "$size: in full screen Music, Stretch 2x, Play and Fullscreen by the mouse; Stretch 2x and Fullscreen in both windows"
    click_item 4
    wait_game_end
    [[ $status -eq 0 ]] || fail "$size: status $status after a click on Quit"
    note "$size: a click on Quit in full screen: status 0"
}

# --- A desktop that refuses the full screen: the game in a framed window,
# where the window manager's close button leads from the intro to the menu,
# and closes the game in the menu. A preloaded stand-in makes every display
# mode but a small window fail.
refused_full_screen() {
    local GAME_ENV=(LD_PRELOAD="$(test_library refuse_full_screen)")
    start_game
    within eval 'wmctrl -l | grep -q crystalcore' || fail "refused full screen: no framed window"
    within find_window_of_size 320 240 || fail "refused full screen: no 320x240 window"
    within shows_intro || fail "refused full screen: no intro"
    wm_close || fail "refused full screen: wmctrl found no window to close"
    within shows_menu_pills || fail "the window manager's close button in the intro did not lead to the menu"
    focus_is 0 || fail "the menu after the intro has not the focus on Play"
    wm_close || fail "refused full screen: wmctrl found no window to close"
    wait_game_end
    [[ $status -eq 0 ]] || fail "status $status after the close button in the menu"
    note "full screen refused: a framed 320x240 window; its close button leads from the intro to the menu, and closes the game there"
    stop_display
}

case ${DESKTOP:-all} in
1920x1080) desktop_round 1920x1080 4 320 60 && refused_full_screen ;;
3840x2160) desktop_round 3840x2160 9 480 0 ;;
all) desktop_round 1920x1080 4 320 60 && refused_full_screen && desktop_round 3840x2160 9 480 0 ;;
*) fail "DESKTOP=$DESKTOP: not 1920x1080 or 3840x2160" ;;
esac
echo "PASS"
