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
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
compositor_pid=

# Ends the compositor by its own pid (a mutter once spun on after its D-Bus
# session was gone) and waits until it has.
stop_compositor() {
    [[ -n $compositor_pid ]] || return 0
    kill "$compositor_pid" 2>/dev/null
    within eval '! kill -0 $compositor_pid 2>/dev/null' || kill -KILL "$compositor_pid" 2>/dev/null
    [[ -n ${session_pid:-} ]] && kill "$session_pid" 2>/dev/null
    compositor_pid=
}
# The game first, then its compositor, then the rest.
trap 'stop_game; stop_compositor; cleanup' EXIT

# KWin runs from a copy: Debian's binary carries a file capability that a
# sandbox may not grant, and its Qt platform plugin serves only a program
# named kwin_wayland. It starts a program of ours, which reports the
# displays it was given.
start_kwin() {
    command -v kwin_wayland >/dev/null || fail "no kwin_wayland (scripts/setup installs it)"
    mkdir -p "$work/kwin"
    cp "$(command -v kwin_wayland)" "$work/kwin/kwin_wayland" || fail "cannot copy kwin_wayland"
    cat >"$work/kwin/report" <<EOF
#!/bin/sh
env | grep -E '^(DISPLAY|WAYLAND_DISPLAY|DBUS_SESSION_BUS_ADDRESS)=' >"$work/kwin.env"
exec sleep 100000
EOF
    chmod +x "$work/kwin/report"
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM='' dbus-run-session -- "$work/kwin/kwin_wayland" --virtual \
        --xwayland --width 1920 --height 1080 --socket "crystalcore-$$" --no-lockscreen \
        --no-global-shortcuts "$work/kwin/report" >"$work/kwin.log" 2>&1 &
    session_pid=$!
    within test -s "$work/kwin.env" || fail "KWin started no Xwayland (see kwin.log)"
    compositor_pid=$(pgrep -f "^$work/kwin/kwin_wayland" | head -n1)
    local name value
    while IFS='=' read -r name value; do export "$name=$value"; done <"$work/kwin.env"
    start_compositor_input "$(dirname "$run_dir")/tests/e2e/kwin_input" || fail "no KWin input helper"
}

# mutter names its Xwayland display in its log and keeps the display's
# authority file in the runtime folder.
start_mutter() {
    command -v mutter >/dev/null || fail "no mutter (scripts/setup installs it)"
    cat >"$work/mutter-run" <<EOF
#!/bin/sh
echo "\$DBUS_SESSION_BUS_ADDRESS" >"$work/mutter.bus"
exec mutter --headless --wayland --virtual-monitor 1920x1080 --wayland-display "crystalcore-$$"
EOF
    chmod +x "$work/mutter-run"
    dbus-run-session -- "$work/mutter-run" >"$work/mutter.log" 2>&1 &
    session_pid=$!
    within grep -q 'Using public X11 display' "$work/mutter.log" || fail "mutter started no Xwayland (see mutter.log)"
    compositor_pid=$(pgrep -f "wayland-display crystalcore-$$" | head -n1)
    DISPLAY=$(grep -o 'Using public X11 display :[0-9]*' "$work/mutter.log" | grep -o ':[0-9]*')
    export DISPLAY
    local auth
    within eval 'auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1); [[ -n $auth ]]' ||
        fail "no Xwayland authority file"
    export XAUTHORITY=$auth
    DBUS_SESSION_BUS_ADDRESS=$(cat "$work/mutter.bus")
    export DBUS_SESSION_BUS_ADDRESS
    start_compositor_input "$python" "$source_dir/tests/e2e/mutter_input.py" || fail "no mutter input helper"
}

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
