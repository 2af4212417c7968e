#!/usr/bin/env bash
# End to end: the picture scaled by the X server (RENDER, the frame sent
# through MIT-SHM; CRYSTALCORE_PRESENT=server, the default), and the game's
# own scaling that CRYSTALCORE_PRESENT=blit forces, one after the other on the
# same desktop. On each path the game says which way it presents (it does
# where the variable is set); its full screen shows every picture pixel as a whole
# block, black around it, and the same picture as the 320x240 window; at rest
# in a game, a window mapped over a part of its picture and taken away, and a
# part cleared by the server with an expose, leave the picture whole again
# with nothing drawn anew; and both paths show the same pictures, pixel for
# pixel.
# PRESENT_DESKTOP=1920x1080 (the default) or 3840x2160: openbox on Xvfb of
# that size; PRESENT_DESKTOP=xwayland: Xwayland under a headless Weston at
# 1920x1080, where the game's windows keep their pictures when covered, so
# only the server's clear exposes them (ctest runs the three as tests of
# their own).
# Usage: e2e_present_test.sh RUN_DIR SOURCE_DIR
# shellcheck disable=SC2119 # testlib's make_game_dir and start_game take optional arguments
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

desktop=${PRESENT_DESKTOP:-1920x1080}
case $desktop in
1920x1080 | xwayland) display_size=1920x1080 scale=4 ;;
3840x2160) display_size=3840x2160 scale=9 ;;
*) fail "PRESENT_DESKTOP=$desktop: not 1920x1080, 3840x2160 or xwayland" ;;
esac
needs=(openbox)
[[ $desktop == xwayland ]] && needs=(weston Xwayland)
for program in "${needs[@]}"; do
    command -v "$program" >/dev/null || fail "no $program (scripts/setup installs it)"
done
# The headless output has no pointer (e2e_xwayland_test.sh).
[[ $desktop == xwayland ]] && no_pointer=1
SEED=1704067200 # a world without robots near the start: the game rests
make_game_dir

# Xwayland under a headless Weston, as in e2e_xwayland_test.sh; DISPLAY is
# its display.
weston_pid=
start_weston() {
    export XDG_RUNTIME_DIR=$work/runtime
    [[ -d $XDG_RUNTIME_DIR ]] || mkdir -m 700 "$XDG_RUNTIME_DIR"
    : >"$work/weston.log"
    weston --backend=headless-backend.so --use-pixman --width=1920 --height=1080 --xwayland \
        --socket="crystalcore-$$-$1" --no-config --idle-time=0 --log="$work/weston.log" >"$work/weston.out" 2>&1 &
    weston_pid=$!
    within grep -q 'xserver listening on display' "$work/weston.log" || fail "Weston started no Xwayland"
    DISPLAY=$(grep -o 'xserver listening on display :[0-9]*' "$work/weston.log" | tail -n1 | grep -o ':[0-9]*')
    export DISPLAY
}
stop_weston() {
    [[ -n $weston_pid ]] || return 0
    forget_displays
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    weston_pid=
}
trap 'stop_weston; cleanup' EXIT

# The way the game said last that it presents, and whether that is $1.
presenting() {
    grep '^Presenting:' "$work/game.out" | tail -n1
}
says_presenting() {
    [[ $(presenting) == "$1" ]]
}

# A new capture $1 shows the same picture as capture $2.
shows_again() {
    shot "$1" && holds same "$work/$2.png" "$work/$1.png"
}

# Whether the screen (the root window's picture) is white at ($1, $2): the
# game's full-screen window lies at (0, 0).
screen_shows_white() {
    checks capture "$(xwininfo -root | awk '/Window id:/ { print $4 }')" "$work/covered.png" >/dev/null || return 1
    [[ $(pixel covered "$1" "$2") == "255,255,255" ]]
}

# The picture whole again, the same as capture $2, with the game at rest:
# after a white window lay over a part of it ($3 = cover) and went, and after
# the server cleared a part and sent an expose. Both parts are odd boxes over
# the border and the picture, so that a repaint starts mid-block.
exposed_and_whole() {
    local label=$1 before=$2 how=$3 x y w h
    x=$((pic_x / 2 + 41)) y=$((pic_y / 2 + 37)) w=$((pic_scale * 123 + 5)) h=$((pic_scale * 77 + 3))
    if [[ $how == cover ]]; then
        check cover "$window" "$x" "$y" "$w" "$h"
        screen_shows_white $((x + w / 2)) $((y + h / 2)) || fail "$label: the covering window does not show over the game's"
        check uncover
        within shows_again uncovered "$before" ||
            fail "$label: the picture did not come back after a window over it went away"
    fi
    check expose "$window" "$x" "$y" "$w" "$h"
    within shows_again exposed "$before" ||
        fail "$label: the picture did not come back after an expose"
}

# One round on path $1 (server or blit); its captures are kept as
# $work/{menu,window,game}-$1.png.
present_round() {
    local path=$1 want label GAME_ENV=()
    label="$desktop, $path"
    if [[ $path == blit ]]; then
        GAME_ENV=(CRYSTALCORE_PRESENT=blit)
        want="Presenting: ${scale}x, scaled by the game (CRYSTALCORE_PRESENT=blit)"
    else
        GAME_ENV=(CRYSTALCORE_PRESENT=server)  # the default, said on standard output
        want="Presenting: ${scale}x, scaled by the X server"
    fi
    if [[ $desktop == xwayland ]]; then
        start_weston "$path"
    else
        start_xvfb "$display_size" || fail "Xvfb did not start"
        start_window_manager
    fi
    start_game
    has_screen_sized_window || fail "$label: the game does not start in full screen"
    ((pic_scale == scale)) || fail "$label: the picture is ${pic_scale}x, not ${scale}x"
    within says_presenting "$want" || fail "$label: the game says '$(presenting)', not '$want'"
    to_menu

    # --- The full screen's picture against the 320x240 window's, and back.
    focus_on 2
    shot "menu-$path" || fail "$label: the full screen is not the picture ${scale}x with black around it"
    keep "menu-$path-shown" "present-$desktop-$path"
    key Return
    within eval '! has_screen_sized_window' || fail "$label: Fullscreen off left the full screen"
    refind_window 320 240
    within focus_is 2 || fail "$label: no menu in the 320x240 window"
    shot "window-$path" || fail "$label: no picture in the 320x240 window"
    # The same picture but for the Fullscreen pill's label.
    check same "$work/menu-$path.png" "$work/window-$path.png" --box 0,0,320,97
    check same "$work/menu-$path.png" "$work/window-$path.png" --box 0,141,320,240
    key Return
    within has_screen_sized_window || fail "$label: Fullscreen on gave no full screen"
    refind_window
    within says_presenting "$want" || fail "$label: after Fullscreen on the game says '$(presenting)'"
    within focus_is 2 || fail "$label: no menu in the full screen again"
    note "$label: $want; the full screen's picture is the 320x240 window's, every pixel a ${scale}x$scale block"

    # --- A game at rest: repainted after a window over it and an expose.
    choose 0
    within shows_game || fail "$label: Play did not start the game"
    within settled "game-$path" || fail "$label: the game does not come to rest"
    exposed_and_whole "$label" "game-$path" "$([[ $desktop == xwayland ]] && echo clear || echo cover)"
    note "$label: at rest, the picture came back by itself$([[ $desktop == xwayland ]] || echo " after a window over it went away, and") after an expose"
    quit_from_game
    stop_weston
    stop_display
}

present_round server
present_round blit
for picture in menu window game; do
    check same "$work/$picture-server.png" "$work/$picture-blit.png"
done
note "$desktop: the server's scaling and the game's own show the same pictures"
echo "PASS"
