#!/usr/bin/env bash
# End to end on the desktops most players use, with the player's input sent
# through the compositor as a real keyboard's and mouse's arrives (never
# through the X server's XTEST, which goes around the compositor): KWin
# (KDE Plasma) with its fake-input protocol, and mutter (GNOME) with its
# RemoteDesktop service, each headless at 1920x1080, the game an X client of
# their Xwayland. On each: the game starts in full screen, held there by the
# compositor with the focus, and a key leads from the intro to the menu;
# Fullscreen off gives a window and on again the full screen, the keys still
# reaching the game; a tap (press and release back to back) on a pill
# chooses it in full screen and in the 640x480 window; the player's first
# move after each change of the display takes the focus; the pointer is the
# desktop's arrow and no display change moves it; another window taking the
# focus from a game in full screen sends it to the menu; the close button in
# the menu (asked of the compositor, as its own button does) ends the game
# with status 0. Captures are of the game's own X window: the root window of a
# rootless Xwayland holds no picture.
# COMPOSITOR=kwin or mutter (ctest runs both, as two tests).
# Usage: e2e_compositor_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

compositor=${COMPOSITOR:-kwin}
SEED=1704067200
source "$source_dir/tests/scripts/compositors.sh"

case $compositor in
kwin) start_kwin ;;
mutter) start_mutter ;;
*) fail "COMPOSITOR=$compositor: not kwin or mutter" ;;
esac
note "$compositor with Xwayland on $DISPLAY, input through the compositor"

make_game_dir
start_game
[[ $(screen_size) == "1920 1080" ]] || fail "the X screen is $(screen_size), not the output's 1920x1080"
has_screen_sized_window || fail "the game does not start in full screen"
((pic_scale == 4 && pic_x == 320 && pic_y == 60)) || fail "the picture is ${pic_scale}x at ($pic_x, $pic_y)"
within holds managed-fullscreen "$window" || fail "the compositor does not hold the game in full screen with the focus"
to_menu
note "full screen from the start, held by the compositor with the focus; a key led from the intro to the menu"

# The desktop's arrow over the game, and no display change moves the pointer.
point_at 200 40 || fail "the pointer did not go onto the picture"
check cursor
before=$(pointer_location)

# --- Fullscreen off and on: the keys reach the game in both.
focus_on 2
key Return
within eval '! has_screen_sized_window' || fail "Fullscreen off left the full screen"
refind_window 320 240
within focus_is 2 || fail "the focus left Fullscreen (no keys in the window?)"
[[ $(pointer_location) == "$before" ]] || fail "the pointer moved from $before to $(pointer_location) with the display"
key Return
within has_screen_sized_window || fail "Fullscreen on gave no full screen"
refind_window
within holds managed-fullscreen "$window" || fail "the compositor does not hold the full screen again"
[[ $(pointer_location) == "$before" ]] || fail "the pointer moved from $before to $(pointer_location) with the display"
within focus_is 2 || fail "the focus left Fullscreen in the full screen"
# The player's first move after the change takes the focus at once.
point_at 160 160 || fail "the pointer did not go onto Stretch 2x"
within focus_is 3 || fail "the first move after Fullscreen on, onto Stretch 2x, did not give it the focus"
focus_on 1
focus_on 2
note "Fullscreen off and on: the keys reach the game in the window and in the full screen again; the pointer stays; the first move takes the focus"

# --- Looking away from a game in full screen: another program's window takes
# the focus, and the game waits in the menu.
focus_on 0
key Return
within shows_game || fail "Play did not start the game"
xlogo -geometry 200x200+10+10 >/dev/null 2>&1 &
other_pid=$!
extra_pids+=("$other_pid")
within shows_menu_pills || fail "another window taking the focus did not send the game to the menu"
kill "$other_pid"
within holds managed-fullscreen "$window" || fail "the game's full screen did not get the focus back"
note "another window took the focus from the game in full screen: the menu"

# --- Taps on pills: Music in full screen, then Stretch 2x and Fullscreen off
# for the 640x480 window, Music there. Each tap from a picture with the
# pointer already on the pill, so that only the tap changes its label.
MUSIC_BOX=0,57,320,92
STRETCH_BOX=0,137,320,172
# tap_on ITEM BOX WHERE
tap_on() {
    point_at 160 $((40 + 40 * $1)) || fail "$3: the pointer did not go onto item $1"
    within focus_is "$1" || fail "$3: the pointer on item $1 did not give it the focus"
    shot tap-a || fail "$3: no picture"
    tap_item "$1"
    within changed_from tap-a "$2" tap-b || fail "$3: a tap on item $1 did not change its label"
}
tap_on 1 "$MUSIC_BOX" "full screen"
tap_on 3 "$STRETCH_BOX" "full screen"
tap_item 2
within eval '! has_screen_sized_window' || fail "a tap on Fullscreen left no window"
refind_window 640 480
within shows_menu_pills || fail "no menu in the 640x480 window"
tap_on 1 "$MUSIC_BOX" "640x480 window"
tap_item 2
within has_screen_sized_window || fail "a tap on Fullscreen in the 640x480 window gave no full screen"
refind_window
within holds managed-fullscreen "$window" || fail "the compositor does not hold the full screen after the 640x480 window"
tap_on 3 "$STRETCH_BOX" "full screen after the 640x480 window"
note "taps on Music, Stretch 2x and Fullscreen: in full screen and in the 640x480 window, each the first move after a change"

# --- The close button in the menu, asked of the compositor's window manager.
wmctrl -c crystalcore || fail "the compositor found no window to close"
wait_game_end
[[ $status -eq 0 ]] || fail "status $status after the close button in the menu"
note "the close button in the menu: status 0"
echo "PASS"
