#!/usr/bin/env bash
# End to end under Wayland: the game as an X client of Xwayland, under a
# headless Weston (1920x1080, software rendering). The game starts in full
# screen at the output's size, its picture 4x at (320, 60) with black around
# it; keys reach it (the intro leads to the menu); Fullscreen off maps a
# 320x240 window, which the compositor shows pixel for pixel in its own
# screenshot (Weston's screenshooter, allowed by its --debug flag); Fullscreen
# on again gives the full screen; Quit ends the game with status 0.
#
# What this compositor does not allow: the headless output has no pointer, so
# nothing here moves or clicks the mouse (a pointer warp there stops Xwayland);
# the X root window of a rootless Xwayland holds no picture, so captures are of
# the game's own windows; Weston shows the full-screen window (an
# override-redirect one) as a blank area in its screenshot, so the full
# screen is checked on the X side only; a managed window gets keys only sent
# to it, the compositor giving it no keyboard focus.
# Usage: e2e_xwayland_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

command -v weston >/dev/null && command -v Xwayland >/dev/null || fail "no weston or Xwayland (scripts/setup installs them)"
no_pointer=1

# Weston with its Xwayland; the X display is the one its log names.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=crystalcore-$$
weston --backend=headless-backend.so --use-pixman --width=1920 --height=1080 --xwayland --debug \
    --socket="$socket" --no-config --idle-time=0 --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston_pid=$!
trap 'kill $weston_pid 2>/dev/null; wait $weston_pid 2>/dev/null; cleanup' EXIT
within grep -q 'xserver listening on display' "$work/weston.log" || fail "Weston started no Xwayland"
DISPLAY=$(grep -o 'xserver listening on display :[0-9]*' "$work/weston.log" | tail -n1 | grep -o ':[0-9]*')
export DISPLAY
note "Weston on the socket $socket, Xwayland on $DISPLAY"

# The compositor's own picture of its output, as $work/$1.png.
screenshot() {
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && WAYLAND_DISPLAY=$socket timeout "$wait_limit" weston-screenshooter) >/dev/null 2>&1 || return 1
    mv "$work"/wayland-screenshot-*.png "$work/$1.png"
}

make_game_dir
start_game  # Xwayland starts with its first client
[[ $(screen_size) == "1920 1080" ]] || fail "the X screen is $(screen_size), not the output's 1920x1080"
has_screen_sized_window || fail "the game does not start in full screen"
((pic_scale == 4 && pic_x == 320 && pic_y == 60)) || fail "the picture is ${pic_scale}x at ($pic_x, $pic_y)"
to_menu
shot full-menu || fail "the full screen is not the picture 4x at (320, 60) with black around it"
note "full screen at 1920x1080, the picture 4x at (320, 60); a key led from the intro to the menu"

# --- Fullscreen off: a 320x240 window, in the compositor's picture too.
focus_on 2
key Return
within eval '! has_screen_sized_window' || fail "Fullscreen off left the full screen"
refind_window 320 240
within shows_menu_pills || fail "no menu in the 320x240 window"
within focus_is 2 || fail "the focus left Fullscreen"
# The compositor may show a newly mapped window a few frames late.
output_shows_window() {
    shot window-menu && screenshot output-window &&
        holds contains "$work/output-window.png" "$work/window-menu.png"
}
within output_shows_window ||
    fail "the compositor's screenshot does not show the 320x240 window (kept as output-window.png)"
keep output-window xwayland-window
note "Fullscreen off: a 320x240 window, shown as it is by the compositor"

# --- Fullscreen on again, and Quit.
key Return
within has_screen_sized_window || fail "Fullscreen on gave no full screen"
refind_window
within shows_menu_pills || fail "no menu in the full screen again"
screenshot output-full && keep output-full xwayland-full
quit_from_menu
note "Fullscreen on again, Escape: Quit, status 0"
echo "PASS"
