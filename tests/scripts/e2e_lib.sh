# Shared by the end-to-end tests (e2e_*_test.sh), which play the real program
# under a private Xvfb as a player would: real key presses and mouse clicks
# (xdotool), the window's close button (a WM_DELETE_WINDOW client message),
# captures of the picture checked region by region (tests/e2e/frames.py).
# Sourced, not run, after setting run_dir and source_dir. With CAPTURE_DIR
# set, the captures a test keeps (for the README) are also copied there.
#
# Waits poll with generous deadlines: the machine may be slow or busy, and no
# check depends on how fast anything happens.

source_dir=$(cd "$source_dir" && pwd)
run_dir=$(cd "$run_dir" && pwd)
work=$(mktemp -d "/tmp/crystalcore-$(basename "$0" .sh)-XXXXXX")
source "$source_dir/tests/scripts/game_window.sh"
source "$source_dir/tests/scripts/menu_window.sh"
trap e2e_cleanup EXIT

# Stops the game, and once it has shut down the window manager and the
# display; the scratch directory goes unless a failure kept it.
work_kept=
wm_pid=
e2e_cleanup() {
    if [[ -n $game_pid ]]; then
        kill "$game_pid" 2>/dev/null
        within 10 eval '! kill -0 $game_pid 2>/dev/null'
    fi
    stop_display
    [[ -n $work_kept ]] || rm -rf "$work"
}

# Stops the window manager and the X server, if running.
stop_display() {
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && wait "$xvfb_pid" 2>/dev/null
    wm_pid=
    xvfb_pid=
}

# A desktop's window manager (Debian's openbox) on the display: windows get
# frames with a close button, which `wmctrl -c` asks it to press.
start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    within 30 eval 'wmctrl -m >/dev/null 2>&1'
}

# The window manager's close button on the game's window (none in full
# screen, where the game's window lies over the desktop without a frame).
wm_close() {
    wmctrl -c crystalcore
    sleep 0.3
}

# For a build with sanitizers: reports end the program with a failing
# status; leaks at exit are reported except the libraries' own (the one
# suppressions file every test of the sanitizer build shares,
# matched through the slow unwinder, which follows libraries built without
# frame pointers); a test's stand-in may be preloaded ahead of the runtime.
# Options set from outside come first; these win where they overlap.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:halt_on_error=1:fast_unwind_on_malloc=0:verify_asan_link_order=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$source_dir/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"

# The Debian packages' interpreter, which has python3-xlib and python3-pil.
python=/usr/bin/python3
frames=$source_dir/tests/e2e/frames.py
game_dir=$work/game

# On a failure the captures stay in the scratch directory for a look.
fail() {
    echo "FAIL: $*"
    [[ -f $work/last-failed-check ]] && echo "(the last check that did not hold: $(cat "$work/last-failed-check"))"
    echo "(captures kept in $work)"
    work_kept=1
    if [[ -f $work/game.err ]]; then
        echo "--- the game's standard error:"
        grep -v "^ALSA lib" "$work/game.err" | head -40
    fi
    exit 1
}

note() {
    echo "ok: $*"
}

# Runs a check of tests/e2e/frames.py; its report goes to the log.
check() {
    local out
    out=$("$python" "$frames" "$@") || fail "$out"
    echo "   $out"
}

# Succeeds when the check holds, quietly; a failure names the last check.
holds() {
    "$python" "$frames" "$@" >"$work/last-check" 2>&1 && return 0
    { echo "$1: $(cat "$work/last-check")"; } >"$work/last-failed-check"
    return 1
}

# Runs "$@" until it succeeds or $1 seconds have passed.
within() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

# A game directory of our own: every file of the run directory, the
# executable replaced by $1 when given (a test-only build).
make_game_dir() {
    mkdir -p "$game_dir"
    find "$run_dir" -maxdepth 1 -type f -exec cp {} "$game_dir/" \; || fail "no game in $run_dir"
    [[ -n ${1:-} ]] && { cp "$1" "$game_dir/crystalcore" || fail "no $1"; }
    [[ -x $game_dir/crystalcore ]] || fail "no crystalcore in $run_dir"
}

# Whatever the game plays goes to $work/capture.raw, in a HOME of our own.
make_home() {
    write_capture_home "$work/home"
}

# A test-only library of the build (tests/e2e/), for GAME_ENV's LD_PRELOAD.
test_library() {
    local lib
    lib="$(dirname "$run_dir")/tests/e2e/lib$1.so"
    [[ -f $lib ]] || fail "no $lib"
    echo "$lib"
}

# Starts the game from another working directory, with the display, HOME and
# output files of this test, and waits for its picture window: the full
# screen's (or whatever window the game shows when the full screen was
# refused), or with GAME_SIZE ("640 480") a window of that size. Its
# arguments go to the game: with SEED set, --seed SEED first, so that its
# first world is a known one. GAME_ENV (words for env: NAME=VALUE, -u NAME)
# changes its environment.
start_game() {
    mkdir -p "$work/elsewhere"
    make_home
    local args=()
    [[ -n ${SEED:-} ]] && args=(--seed "$SEED")
    (cd "$work/elsewhere" && HOME=$work/home exec env ${GAME_ENV[@]+"${GAME_ENV[@]}"} \
        "$game_dir/crystalcore" ${args[@]+"${args[@]}"} "$@") >"$work/game.out" 2>"$work/game.err" &
    game_pid=$!
    if [[ -n ${GAME_SIZE:-} ]]; then
        local size=($GAME_SIZE)
        within 60 find_window_of_size "${size[@]}" || fail "no ${size[0]}x${size[1]} picture window"
    else
        within 60 find_game_window || fail "no picture window"
    fi
    pointer_aside
}

audio_bytes() {
    stat -c %s "$work/capture.raw" 2>/dev/null || echo 0
}

# RMS amplitude (0..1) of about $1 seconds of what the game plays from now
# on, once what was mixed before has been written.
listen() {
    sleep 0.5
    local from to
    from=$(audio_bytes)
    sleep "$1"
    to=$(audio_bytes)
    ((to - from > 22050)) || fail "too little audio written ($((to - from)) bytes in $1 s)"
    sox -t raw -e signed-integer -b 16 -c 1 -r 22050 "$work/capture.raw" -n \
        trim "$((from / 2))s" "$(((to - from) / 2))s" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
}
loud() { awk -v r="$1" 'BEGIN { exit !(r > 0.002) }'; }
silent() { awk -v r="$1" 'BEGIN { exit !(r < 0.0005) }'; }

# Waits for the game to end; sets `status`.
wait_game_end() {
    within "${1:-30}" eval '! kill -0 $game_pid 2>/dev/null' || fail "the game did not end"
    wait "$game_pid"
    status=$?
    game_pid=
}

# Finds the picture window again after a mode change: the window of size
# $1x$2, or with no size the full screen's. The pointer stays where it is: a
# display change must not move the focus by itself.
refind_window() {
    local w=${1:-} h=${2:-}
    [[ -n $w ]] || read -r w h <<<"$(screen_size)"
    within 30 find_window_of_size "$w" "$h" || fail "no ${w}x${h} picture window"
}

# The window's close button: WM_DELETE_WINDOW to the picture's top-level window.
press_close_button() {
    "$python" "$source_dir/tests/e2e/close_window.py" "$window" >/dev/null ||
        fail "could not send the close request"
    sleep 0.3
}

# The picture window as $work/$1.png (replaces menu_window.sh's, which also
# copies every capture to CAPTURE_DIR; here only kept ones go there).
capture() {
    import -window "$window" "$work/$1.png" 2>/dev/null
}

# Keeps capture $1 in CAPTURE_DIR, when set, as $2.png.
keep() {
    [[ -n ${CAPTURE_DIR:-} ]] || return 0
    mkdir -p "$CAPTURE_DIR" && cp "$work/$1.png" "$CAPTURE_DIR/${2:-$1}.png"
}

# Captures the picture as $work/$1.png, at 320x240: the window is captured
# as $work/$1-shown.png and checked to be the picture scaled and placed as
# the game places it, black around it. A capture made while a frame was
# being shown may hold parts of two frames, so a few more are tried.
shot() {
    local name=$1 tries
    for tries in 1 2 3 4 5; do
        capture "$name-shown" || return 1
        holds picture "$work/$name-shown.png" "$work/$name.png" "$pic_scale" "$pic_x" "$pic_y" && return 0
        sleep 0.05
    done
    return 1
}

# Scene probes on a fresh capture.
shows_menu_pills() {
    shot probe && holds menu "$work/probe.png" "$run_dir"
}
focus_is() {
    shot probe && holds menu "$work/probe.png" "$run_dir" --focus "$1"
}
shows_game() {
    shot probe && holds game "$work/probe.png" "$run_dir" "$@"
}
shows_intro() {
    shot probe && holds title "$work/probe.png" "$run_dir" && ! holds menu "$work/probe.png" "$run_dir"
}

# Holds key $1 for at least $2 seconds, and on until the picture differs from
# capture $3 within the box $4 (X0,Y0,X1,Y1): a busy machine may leave the
# game no update while the key is down.
hold_until_changed() {
    local before=$3 box=$4
    xdotool keydown "$1" || fail "xdotool could not press $1"
    sleep "$2"
    within 30 eval 'shot held && ! holds same "$work/$before.png" "$work/held.png" --box "$box"'
    xdotool keyup "$1"
    sleep 0.3
}

# Clicks the middle of menu item $1 (0..4) with the left button, wherever the
# picture lies on the display. The button stays down for a moment as under a
# finger: the menu reads the button once per update and misses a press and
# release that both fall between two updates.
click_item() {
    point_at 160 $((40 + 40 * $1)) &&
        sleep 0.2 && xdotool mousedown 1 && sleep 0.4 && xdotool mouseup 1 ||
        fail "xdotool could not click item $1"
    sleep 0.3
}

# From the intro to the menu with a key.
to_menu() {
    within 30 shows_intro || fail "no intro at start-up"
    key space
    within 30 shows_menu_pills || fail "a key in the intro did not lead to the menu"
}

# Waits until the picture stands still (two captures half a second apart are
# the same), then keeps the still picture as $work/$1.png.
settled() {
    shot settle-a && sleep 0.5 && shot settle-b &&
        holds same "$work/settle-a.png" "$work/settle-b.png" &&
        cp "$work/settle-b.png" "$work/$1.png"
}
