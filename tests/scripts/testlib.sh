# shellcheck shell=bash
# The one library of the scripted tests (tests/scripts/*_test.sh) and of
# scripts/perf; sourced, not run. A test sets run_dir and source_dir (its two
# arguments) first. It gets a scratch directory `work`, removed at exit unless
# a failure keeps it, and:
#
#   failing    fail (with the reason, the game's stderr and the captures kept),
#              note, within (wait for a state), check/holds (checks.py)
#   displays   start_xvfb (a private Xvfb with -noreset on a free display),
#              xvfb_on (one more, for a test that needs several),
#              start_window_manager, stop_display
#   windows    find_game_window, find_window_of_size, find_window_on, refind_window,
#              has_screen_sized_window, and where the picture lies in it
#   captures   capture, shot (checked to be the picture as the game places
#              it), keep (to CAPTURE_DIR), drawn, settled, settled_as,
#              stays_same, changed_from, shows_*, focus_is
#   input      key, point_at, click_item, tap_item, choose, focus_on,
#              pointer_aside, pointer_location, press_close_button, wm_close,
#              hold_until_changed; through XTEST, or with
#              start_compositor_input through a compositor's own input
#   the game   make_game_dir, copy_game, make_home (its sound to a file),
#              use_message_stand_in, start_game, wait_game_end, quit_from_menu,
#              quit_from_game, listen
#
# A test waits for states the program reaches and holds (a scene up, a
# window mapped, the picture changed), never for a fixed time: the machine
# may be slow or busy, and no check depends on how fast anything happens.
# Every wait has the same bound, wait_limit. Input helpers return once the
# input is sent; what it did is what the test waits for next. With
# CAPTURE_DIR set, the captures a test keeps (for the README) are also
# copied there.

[[ -n ${source_dir:-} ]] && source_dir=$(cd "$source_dir" && pwd)
[[ -n ${run_dir:-} ]] && run_dir=$(cd "$run_dir" && pwd)
: "${work:=$(mktemp -d "/tmp/crystalcore-$(basename "$0" .sh)-XXXXXX")}"

xvfb_pid=
wm_pid=
game_pid=
window=
# Where the game's 320x240 picture lies in `window`: each picture pixel a
# pic_scale x pic_scale block from (pic_x, pic_y). The game starts in full
# screen, at the display's size, with the picture scaled by the largest whole
# factor that fits and centred; a window is 320x240 (1:1) or 640x480 (2x).
pic_scale=1
pic_x=0
pic_y=0

# The game keeps its settings, records and replays in folders of this test's
# own: it starts from its defaults and never reads or writes those of the
# person running the tests.
export XDG_CONFIG_HOME=$work/config
export XDG_DATA_HOME=$work/data
export XDG_STATE_HOME=$work/state

# For a build with sanitizers: reports end the program with a failing
# status; leaks at exit are reported except the libraries' own (the one
# suppressions file every test of the sanitizer build shares); a test's
# stand-in may be preloaded ahead of the runtime. Allocations are traced with
# the frame pointers, as in the GoogleTest tests: the slow unwinder, which
# follows the libraries built without them too, took two fifths of every
# start of the game. Options set from outside come first; these win where
# they overlap.
if [[ -n ${source_dir:-} ]]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:halt_on_error=1:verify_asan_link_order=0"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$source_dir/tests/sanitizer/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
fi

# The Debian packages' interpreter, which has python3-xlib and python3-pil.
python=/usr/bin/python3
checks_py=${source_dir:-}/tests/e2e/checks.py
game_dir=$work/game

# ---------------------------------------------------------------------------
# Failing, waiting, checking
# ---------------------------------------------------------------------------

# Stops the game, and once it has shut down the window manager and the
# displays; the scratch directory goes unless a failure kept it.
work_kept=
extra_pids=()
cleanup() {
    stop_game
    stop_display
    local p
    for p in ${extra_pids[@]+"${extra_pids[@]}"}; do kill "$p" 2>/dev/null; done
    if [[ -n ${input_pid:-} ]]; then
        exec {input_to}>&- {input_from}<&-
        kill "$input_pid" 2>/dev/null
        wait "$input_pid" 2>/dev/null
    fi
    if [[ -n ${checks_pid:-} ]]; then
        exec {checks_to}>&- {checks_from}<&-
        kill "$checks_pid" 2>/dev/null
        wait "$checks_pid" 2>/dev/null
    fi
    [[ -n $work_kept ]] || rm -rf "$work"
}
trap cleanup EXIT

# A line the failure message ends with, such as how to repeat the run; and
# with fail_shows_logs set, a failure also shows the end of every *.out,
# *.err and *.log file in the scratch directory.
fail_hint=
fail_shows_logs=

# Ends the test with the reason, what the last wait waited for and what it
# saw last; the captures and the game's own standard error stay in the
# scratch directory for a look.
fail() {
    echo "FAIL: $*"
    [[ -s $work/last-wait ]] && echo "(waited $(<"$work/last-wait"))"
    [[ -s $work/last-failed-check ]] && echo "(what the last look saw: $(<"$work/last-failed-check"))"
    checks write-captures >/dev/null 2>&1
    game_stacks
    echo "(captures kept in $work)"
    work_kept=1
    if [[ -n $fail_shows_logs ]]; then
        local f
        for f in "$work"/*.out "$work"/*.err "$work"/*.log; do
            [[ -s $f ]] && { echo "--- $f"; grep -v '^ALSA lib' "$f" | tail -20; }
        done
    elif [[ -f $work/game.err ]]; then
        echo "--- the game's standard error:"
        grep -v "^ALSA lib" "$work/game.err" | head -40
    fi
    [[ -n $fail_hint ]] && echo "$fail_hint"
    exit 1
}

# Where a game that still runs stands, for a failure that may be a hang:
# every thread's stack, when gdb is at hand and may attach, in game-stacks.txt.
game_stacks() {
    [[ -n ${game_pid:-} ]] && kill -0 "$game_pid" 2>/dev/null && command -v gdb >/dev/null || return 0
    timeout 30 gdb -batch -p "$game_pid" -ex 'thread apply all bt' >"$work/game-stacks.txt" 2>&1 || return 0
    echo "(the game's threads: $(grep -c '^Thread ' "$work/game-stacks.txt") in game-stacks.txt; the main one:"
    awk '/^Thread 1 /{on=1; next} on && /^#/{print; if (++n == 12) exit} on && /^$/{exit}' "$work/game-stacks.txt"
    echo ")"
}

note() {
    echo "ok: $*"
}

# How long any one wait may last, in seconds: the bound of every wait on the
# program, its windows and the test's helpers. A loaded machine needs many
# times what a quiet one does (a 3840x2160 capture may take seconds), so it
# is a minute; WAIT_LIMIT sets another.
wait_limit=${WAIT_LIMIT:-60}

# within COMMAND...: runs COMMAND until it succeeds, for up to wait_limit
# seconds. Giving up, it leaves for fail what it waited for, and what the
# last check or probe saw (see holds and seen). The notes are emptied, not
# removed, and the pause between tries is bash's own: a test waits thousands
# of times, and a process started for each costs more than the probes.
within() {
    local deadline=$((SECONDS + wait_limit))
    : >"$work/last-wait"
    : >"$work/last-failed-check"
    until "$@"; do
        if ((SECONDS >= deadline)); then
            printf '%s s for: %s\n' "$wait_limit" "$*" >"$work/last-wait"
            return 1
        fi
        pause 0.2
    done
    : >"$work/last-failed-check"
}

# pause SECONDS (a decimal): sleeps in bash itself, in a read that times out
# on a fifo no one writes to.
pause_fd=
pause() {
    if [[ -z $pause_fd ]]; then
        [[ -p $work/pause ]] || mkfifo "$work/pause"
        exec {pause_fd}<>"$work/pause"
    fi
    read -rt "$1" -u "$pause_fd" _ || :
}

# What a probe saw when it did not find what it looked for, for the failure
# message (checks say it themselves, through holds).
seen() {
    printf '%s\n' "$*" >"$work/last-failed-check"
}

# The checks of tests/e2e/checks.py run in one Python process for the whole
# test, started here: a test makes hundreds of captures and checks, and
# starting ImageMagick and Python for each would cost more than the checks.
# Its pipes are open in every subshell of the test, for $(checks ...) too.
# A subshell that runs beside the others starts one of its own, with
# checks_name set to a name for it.
start_checks() {
    [[ -n ${source_dir:-} ]] || return 0
    local name=checks${checks_name:+-$checks_name}
    mkfifo "$work/$name.in" "$work/$name.out" || return 1
    checks_err=$work/$name.err
    WAIT_LIMIT=$wait_limit "$python" "$checks_py" serve <"$work/$name.in" >"$work/$name.out" 2>"$checks_err" &
    checks_pid=$!
    exec {checks_to}>"$work/$name.in" {checks_from}<"$work/$name.out"
}

# checks CHECK ARGS...: runs checks.py CHECK ARGS... in that process, with
# this shell's DISPLAY and XAUTHORITY; prints its report and returns its status.
checks() {
    if [[ -z ${checks_pid:-} ]] || ! kill -0 "$checks_pid" 2>/dev/null; then
        echo "the checks process has ended: $(cat "${checks_err:-/dev/null}" 2>/dev/null)"
        return 1
    fi
    local IFS=$'\x1f' line
    printf '%s\n' "${DISPLAY:-}$IFS${XAUTHORITY:-}$IFS$*" >&"$checks_to"
    while IFS= read -r line <&"$checks_from"; do
        [[ $line == $'\x1e'* ]] && return "${line#$'\x1e'}"
        printf '%s\n' "$line"
    done
    echo "the checks process ended during '$*'"
    return 1
}

# Runs a check; its report goes to the log.
check() {
    local out
    out=$(checks "$@") || fail "$out"
    echo "   $out"
}

# Succeeds when the check holds, quietly; a failure names the last check.
holds() {
    checks "$@" >"$work/last-check" 2>&1 && return 0
    { echo "$1: $(<"$work/last-check")"; } >"$work/last-failed-check"
    return 1
}

start_checks || fail "could not start tests/e2e/checks.py"

# ---------------------------------------------------------------------------
# Displays
# ---------------------------------------------------------------------------

# xvfb_on SIZE DEPTH: starts one more Xvfb on a display number the server
# picks itself; sets last_display (":N") and last_xvfb_pid. No reset when the
# last client leaves: a program connecting during a reset (after one of the
# short-lived xdotool clients) would be turned away.
xvfb_on() {
    local file
    file=$(mktemp "$work/display-XXXXXX")
    Xvfb -displayfd 3 -noreset -screen 0 "${1:-800x600}x${2:-24}" -nolisten tcp 3>"$file" 2>/dev/null &
    last_xvfb_pid=$!
    within test -s "$file" || return 1
    last_display=:$(head -n1 "$file")
}

# start_xvfb [SIZE [DEPTH]]: the test's display (800x600x24 unless given),
# exported as DISPLAY.
start_xvfb() {
    xvfb_on "$@" || return 1
    xvfb_pid=$last_xvfb_pid
    export DISPLAY=$last_display
}

# Stops the window manager and the X server, if running.
stop_display() {
    forget_displays
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && wait "$xvfb_pid" 2>/dev/null
    wm_pid=
    xvfb_pid=
    stop_session_bus
}

# Before an X server stops: the checks process lets go of its connections,
# for libX11 ends a program whose server goes away under it.
forget_displays() {
    [[ -n ${checks_pid:-} ]] && kill -0 "$checks_pid" 2>/dev/null && checks forget-displays >/dev/null
    return 0
}

# A D-Bus session bus of the test's own, as every desktop session has one
# (xfwm4 reads its settings from xfconfd, which the bus starts on demand);
# exported as DBUS_SESSION_BUS_ADDRESS, and stopped with the display.
bus_pid=
start_session_bus() {
    [[ -n $bus_pid ]] && return 0
    local address
    { read -r address && read -r bus_pid; } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
    [[ -n $address && -n $bus_pid ]] || return 1
    export DBUS_SESSION_BUS_ADDRESS=$address
}
stop_session_bus() {
    [[ -n $bus_pid ]] || return 0
    kill "$bus_pid" 2>/dev/null
    bus_pid=
    unset DBUS_SESSION_BUS_ADDRESS
}

# A desktop's window manager on the display, Debian's openbox unless
# WINDOW_MANAGER names xfwm4 (Xfce's, its compositing off: Xvfb has no GL),
# started as its desktop session starts it, on a session bus: windows get
# frames with a close button, which `wmctrl -c` asks it to press. A window
# manager that does not come up fails the test with its name and its log.
start_window_manager() {
    local wm=${WINDOW_MANAGER:-openbox}
    start_session_bus || fail "no D-Bus session bus for $wm (dbus-daemon, from scripts/setup)"
    case $wm in
    openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & ;;
    *) fail "WINDOW_MANAGER=$wm: not openbox or xfwm4" ;;
    esac
    wm_pid=$!
    within eval 'wmctrl -m >/dev/null 2>&1' ||
        fail "$wm did not start on $DISPLAY; the end of its log:"$'\n'"$(tail -n 20 "$work/wm.log")"
}

# ---------------------------------------------------------------------------
# Windows and where the picture lies
# ---------------------------------------------------------------------------

# The size of the X screen, as "W H".
screen_size() {
    checks screen-size
}

# Sets pic_scale, pic_x and pic_y for a picture window of $1 x $2, as the
# game places its picture: the largest whole scale that fits, centred.
place_picture() {
    local a=$(($1 / 320)) b=$(($2 / 240))
    pic_scale=$((a < b ? a : b))
    ((pic_scale >= 1)) || pic_scale=1
    pic_x=$((($1 - 320 * pic_scale) / 2))
    pic_y=$((($2 - 240 * pic_scale) / 2))
}

# Sets `window` to the visible window of size $1x$2 and places the picture in
# it; fails when there is none. Of nested windows of that size the innermost,
# the one the picture is drawn in, is taken, and never a top-level one (see
# checks.py find-window).
find_window_of_size() {
    local found
    if ! found=$(checks find-window "$1" "$2"); then
        seen "$found"
        return 1
    fi
    window=$found
    place_picture "$1" "$2"
}

# Sets `window` to the game's picture window, whatever the mode: the
# screen-sized one of the full screen, or a 320x240 or 640x480 window.
find_game_window() {
    local size
    size=$(screen_size) || return 1
    # shellcheck disable=SC2086
    find_window_of_size $size || find_window_of_size 320 240 || find_window_of_size 640 480
}

# Finds the picture window again after a mode change: the window of size
# $1x$2, or with no size the full screen's. The pointer stays where it is: a
# display change must not move the focus by itself.
refind_window() {
    local w=${1:-} h=${2:-}
    [[ -n $w ]] || read -r w h <<<"$(screen_size)"
    within find_window_of_size "$w" "$h" || fail "no ${w}x${h} picture window"
}

# find_window_on W H X Y MW MH: sets `window` to the picture window of W x H
# and succeeds when it lies wholly inside the monitor of MW x MH at (X, Y).
find_window_on() {
    find_window_of_size "$1" "$2" || return 1
    local ox oy
    read -r ox oy <<<"$(window_origin)" || return 1
    # The window may go between finding it and asking where it lies.
    if [[ ! $ox =~ ^-?[0-9]+$ || ! $oy =~ ^-?[0-9]+$ ]]; then
        seen "no place for the $1x$2 window: $ox $oy"
        return 1
    fi
    ((ox >= $3 && oy >= $4 && ox + $1 <= $3 + $5 && oy + $2 <= $4 + $6)) && return 0
    seen "the $1x$2 window at ($ox, $oy), not inside the monitor $5x$6 at ($3, $4)"
    return 1
}

# Succeeds while the game's picture window is the size of the screen: the
# full screen. (A compositor's own screen-sized windows, such as mutter's
# guard window, are top-level ones, which find_window_of_size never takes.)
has_screen_sized_window() {
    local size
    size=$(screen_size) || return 1
    # shellcheck disable=SC2086
    find_window_of_size $size
}

# The display pixel in `window` of picture pixel ($1, $2), as "X Y".
display_of() {
    echo "$((pic_x + $1 * pic_scale)) $((pic_y + $2 * pic_scale))"
}

# ---------------------------------------------------------------------------
# Captures
# ---------------------------------------------------------------------------

# The picture window as $work/$1.png.
capture() {
    checks capture "$window" "$work/$1.png" >/dev/null
}

# Keeps capture $1 in CAPTURE_DIR, when set, as $2.png. (The checks process
# writes captures of whole windows only when asked.)
keep() {
    [[ -n ${CAPTURE_DIR:-} ]] || return 0
    checks write-captures >/dev/null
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
        pause 0.05
    done
    return 1
}

# The colour of pixel $2,$3 of capture $1, as "r,g,b".
pixel() {
    checks pixel "$work/$1.png" "$2" "$3"
}

# Some frame has been drawn once the game's window is no longer one flat colour.
drawn() {
    find_game_window || return 1
    capture frame || return 1
    local colours
    colours=$(checks colours "$work/frame.png") && [[ $colours != 1 ]]
}

# Microseconds since the epoch.
now_us() {
    echo "${EPOCHREALTIME//[!0-9]/}"
}

# Succeeds when every capture for at least $2 seconds (a decimal) from now
# shows picture $1: nothing moved while that much time passed. A capture
# that differs says what did, through holds.
stays_same() {
    local until=$(($(now_us) + $(awk -v s="$2" 'BEGIN { printf "%d", s * 1000000 }')))
    while :; do
        shot stays-probe && holds same "$work/$1.png" "$work/stays-probe.png" || return 1
        (($(now_us) >= until)) && return 0
    done
}

# A probe for settled: the picture stands still, every capture the same over
# half a second; the still picture is kept as $work/$1.png.
settled() {
    shot "$1" && stays_same "$1" 0.5
}

# A probe: the picture stands still (see settled) and is the same as capture
# $2; it is kept as $work/$1.png.
settled_as() {
    settled "$1" && holds same "$work/$2.png" "$work/$1.png"
}

# A probe: the picture now differs from capture $1 (within the box $2, when
# given: X0,Y0,X1,Y1); the new one is kept as $work/$3.png (changed).
changed_from() {
    shot "${3:-changed}" && holds differ "$work/$1.png" "$work/${3:-changed}.png" ${2:+--box "$2"}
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
# The intro is up and its scroller moves: a capture shows the intro scene
# (the title picture, whatever is over it at the moment) and differs from the
# first such capture of this game. Its text comes and goes: the picture is
# bare for a moment at the start and between rounds.
shows_intro() {
    local first=$work/intro-first-${game_pid:-0}.png
    shot probe && holds intro-up "$work/probe.png" "$run_dir" || return 1
    if [[ ! -f $first ]]; then
        cp "$work/probe.png" "$first"
        seen "the intro, not yet moved"
        return 1
    fi
    holds intro-up "$work/probe.png" "$run_dir" --since "$first"
}

# Which item has the focus (0..4), or -1: its pill is translucent, the others
# opaque grey just above their labels.
focused_item() {
    shot focus-probe && checks focused-item "$work/focus-probe.png"
}

# ---------------------------------------------------------------------------
# Input
# ---------------------------------------------------------------------------

# Input goes through XTEST (xdotool) straight into the X server, unless a
# test starts its compositor's own input helper: then it arrives as a real
# keyboard's and mouse's does, through the compositor, which decides which
# window has the focus. The helper (tests/e2e/kwin_input.cpp or
# mutter_input.py) takes one command a line and answers "ok".
input_pid=
start_compositor_input() {
    mkfifo "$work/input.in" "$work/input.out" || return 1
    WAIT_LIMIT=$wait_limit "$@" <"$work/input.in" >"$work/input.out" 2>"$work/input.err" &
    input_pid=$!
    exec {input_to}>"$work/input.in" {input_from}<"$work/input.out"
}

# send_input COMMAND NUMBERS...: one command to the compositor's helper.
send_input() {
    local reply=''
    if ! { printf '%s\n' "$*" >&"$input_to" && IFS= read -r reply <&"$input_from"; }; then
        fail "the compositor's input helper ended: $(cat "$work/input.err")"
    fi
    [[ $reply == ok ]] || fail "the compositor's input helper: $reply (to '$*')"
}

# The Linux input code of a key named as xdotool names it.
input_code() {
    case $1 in
    space) echo 57 ;;
    Return) echo 28 ;;
    Escape) echo 1 ;;
    Up) echo 103 ;;
    Down) echo 108 ;;
    Left) echo 105 ;;
    Right) echo 106 ;;
    Control_L) echo 29 ;;
    f) echo 33 ;;
    *) fail "no input code for the key $1" ;;
    esac
}

key() {
    if [[ -n $input_pid ]]; then
        local k
        for k in "$@"; do send_input key "$(input_code "$k")"; done
    else
        xdotool key --window "$window" "$@" 2>/dev/null || xdotool key "$@"
    fi
}

# key_down / key_up KEY: holds a key, and lets it go.
key_down() {
    if [[ -n $input_pid ]]; then send_input keydown "$(input_code "$1")"; else xdotool keydown "$1"; fi
}
key_up() {
    if [[ -n $input_pid ]]; then send_input keyup "$(input_code "$1")"; else xdotool keyup "$1"; fi
}

# The top-left corner of `window` on the screen, as "X Y".
window_origin() {
    checks window-origin "$window"
}

# Moves the pointer onto picture pixel ($1, $2) of the game's window, and
# waits until the X server has it there (the game then gets the move before
# any later input). A compositor passes a move on to Xwayland only while an X
# window it shows lies under the pointer, and one just mapped may not be
# shown yet: the move is made again until the X server has it, as a player
# goes on moving a mouse that did not seem to move.
point_at() {
    local ox oy px py
    read -r ox oy <<<"$(window_origin)"
    read -r px py <<<"$(display_of "$1" "$2")"
    within pointer_moved_to $((ox + px)) $((oy + py))
}
pointer_moved_to() {
    pointer_is_at "$1" "$2" && return 0
    if [[ -n $input_pid ]]; then
        send_input move "$1" "$2"
    else
        xdotool mousemove "$1" "$2" 2>/dev/null
    fi
    pointer_is_at "$1" "$2"
}

# Where the pointer is on the screen, as "X Y" (read from the X server, which
# follows the compositor's pointer while it is over an X window).
pointer_location() {
    checks pointer
}

pointer_is_at() {
    local at
    at=$(pointer_location)
    [[ $at == "$1 $2" ]] && return 0
    seen "the pointer at ${at:-nowhere}, not at $1 $2"
    return 1
}

# The pointer to the picture's top-left corner, above the first item. The
# focus follows the mouse once the player moves it, and moving it off the
# items takes the focus away from all of them.
pointer_aside() {
    [[ -n ${no_pointer:-} ]] && return 0  # a display without a pointer: nothing to put aside
    point_at 0 0 || fail "the pointer did not go to the picture's corner"
}

# Moves the focus to item $1 with the arrow keys, one key at a time, each
# once the last one has moved the focus (the first arrow without a focus
# gives it to the first item).
focus_on() {
    local target=$1 f tries
    f=$(focused_item) || fail "no menu to move the focus in"
    for ((tries = 0; tries < 10 && f != target; ++tries)); do
        if ((f < target)); then key Down; else key Up; fi
        within focus_moved_from "$f" || fail "an arrow key did not move the focus from item $f"
        f=$(focused_item) || fail "no menu to move the focus in"
    done
    [[ $f == "$target" ]] || fail "the focus does not reach item $target"
}
focus_moved_from() {
    local f
    f=$(focused_item) && [[ $f != "$1" ]] && return 0
    seen "the focus still on item ${f:-?}"
    return 1
}

choose() {
    focus_on "$@"
    key Return
}

# Clicks the middle of menu item $1 (0..4) with the left button, wherever the
# picture lies on the display, the button held for a moment as under a
# finger (the shape of the input, not a wait: the caller waits for what the
# click did).
click_item() {
    point_at 160 $((40 + 40 * $1)) || fail "could not point at item $1"
    if [[ -n $input_pid ]]; then
        send_input down 272 && pause 0.4 && send_input up 272
    else
        if ! { xdotool mousedown 1 && pause 0.4 && xdotool mouseup 1; }; then
            fail "xdotool could not click item $1"
        fi
    fi
}

# The same as a touchpad's tap: the press and the release back to back, so
# both fall between two of the game's updates.
tap_item() {
    point_at 160 $((40 + 40 * $1)) || fail "could not point at item $1"
    if [[ -n $input_pid ]]; then
        send_input click 272
    else
        xdotool click 1 || fail "xdotool could not click item $1"
    fi
}

# The window's close button: WM_DELETE_WINDOW to the picture's top-level window.
press_close_button() {
    checks close-window "$window" >/dev/null ||
        fail "could not send the close request"
}

# The window manager's close button on the game's window (none in full
# screen, where the game's window lies over the desktop without a frame).
wm_close() {
    wmctrl -c crystalcore
}

# Holds key $1 for $2 seconds, then again a tenth of a second at a time until
# the picture differs from capture $3 within the box $4 (X0,Y0,X1,Y1): a busy
# machine may leave the game no update while the key is down, so what the
# hold did is checked, not how long it was. The key is up while the picture
# is captured, so a slow capture never holds it longer.
hold_until_changed() {
    local before=$3 box=$4 hold=$2 deadline=$((SECONDS + wait_limit))
    while :; do
        key_down "$1" || fail "could not press $1"
        pause "$hold"
        key_up "$1"
        changed_from "$before" "$box" held && return 0
        ((SECONDS < deadline)) || return 1
        hold=0.1
    done
}

# From the intro to the menu with a key.
to_menu() {
    within shows_intro || fail "no intro at start-up"
    key space
    within shows_menu_pills || fail "a key in the intro did not lead to the menu"
}

# ---------------------------------------------------------------------------
# The game
# ---------------------------------------------------------------------------

# copy_game DIR: the game and every data file of the run directory in DIR.
copy_game() {
    mkdir -p "$1" || fail "cannot make $1"
    find "$run_dir" -maxdepth 1 -type f -exec cp -t "$1/" {} + || fail "no game in $run_dir"
    [[ -x $1/crystalcore ]] || fail "no crystalcore in $run_dir"
}

# The test's game directory, $game_dir, with the executable replaced by $1
# when given (a test-only build).
make_game_dir() {
    copy_game "$game_dir"
    [[ -n ${1:-} ]] && { cp "$1" "$game_dir/crystalcore" || fail "no $1"; }
    return 0
}

# write_capture_home DIR: a HOME whose sound device writes whatever is played
# to $work/capture.raw (16-bit mono, 22050 Hz) through ALSA's file plugin: the
# sound code runs as on a desktop, and a machine without a sound card hears
# nothing.
write_capture_home() {
    mkdir -p "$1"
    cat >"$1/.asoundrc" <<ASOUND
pcm.!default {
    type plug
    slave { pcm "capture_file" format S16_LE channels 1 rate 22050 }
}
pcm.capture_file {
    type file
    slave.pcm "null"
    file "$work/capture.raw"
    format "raw"
}
ASOUND
}

# Whatever the game plays goes to $work/capture.raw, in a HOME of our own;
# with an audio server started, to the server, as on a desktop.
make_home() {
    if [[ -n $audio_server_up ]]; then
        mkdir -p "$work/home"
    else
        write_capture_home "$work/home"
    fi
}

# A desktop's sound as GNOME and KDE have it today: PipeWire, its session
# manager WirePlumber and its PulseAudio face on a session bus of the test's
# own, its ALSA plugin as the default device of every ALSA program, and a
# null sink (crystalcore_out) as the default output. The programs stop with
# the test; record_output records what reaches the sink.
audio_server_up=
start_audio_server() {
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR" || return 1
    start_session_bus || return 1
    # The session manager and the PulseAudio face give up at once when
    # PipeWire does not answer yet, as on a busy machine: they start once it
    # listens, as a desktop session starts them after it.
    pipewire >"$work/pipewire.log" 2>&1 &
    extra_pids+=($!)
    within pipewire_listens || return 1
    local program
    for program in wireplumber pipewire-pulse; do
        "$program" >"$work/$program.log" 2>&1 &
        extra_pids+=($!)
    done
    within null_sink_is_default || return 1
    audio_server_up=1
}
pipewire_listens() {
    [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] && return 0
    seen "no PipeWire socket in $XDG_RUNTIME_DIR yet"
    return 1
}
# Makes the null sink, once the server answers, and the default output.
null_sink_is_default() {
    if ! pactl list short sinks 2>/dev/null | grep -q crystalcore_out; then
        pactl load-module module-null-sink sink_name=crystalcore_out \
            sink_properties=device.description=crystalcore_out >/dev/null 2>&1 || return 1
    fi
    pactl set-default-sink crystalcore_out 2>/dev/null &&
        [[ $(pactl get-default-sink 2>/dev/null) == crystalcore_out ]]
}

# sound_onsets WAV [QUIET_MS]: the times (ms from the start of the
# recording) at which a sound begins: the first sample past a quarter of full
# scale after at least QUIET_MS (150) below it.
sound_onsets() {
    python3 - "$1" "${2:-150}" <<'PY'
import array, sys, wave
w = wave.open(sys.argv[1])
rate, data = w.getframerate(), array.array("h", w.readframes(w.getnframes()))
quiet, last = int(rate * float(sys.argv[2]) / 1000), -10**9
for i, v in enumerate(data):
    if abs(v) > 8192:
        if i - last > quiet:
            print("%.2f" % (1000.0 * i / rate))
        last = i
PY
}

# silent_gaps WAV: how many runs of 5 ms or more of silence (every sample
# within 2 of zero) the recording holds, after its first sound: a feed that
# ran dry shows as one in music that plays on.
silent_gaps() {
    python3 - "$1" <<'PY'
import array, sys, wave
w = wave.open(sys.argv[1])
rate, data = w.getframerate(), array.array("h", w.readframes(w.getnframes()))
need, run, gaps, started = int(rate * 0.005), 0, 0, False
for v in data:
    if abs(v) <= 2:
        run += 1
    else:
        if started and run >= need:
            gaps += 1
        started, run = True, 0
print(gaps)
PY
}

# record_output FILE: records the sink's monitor into FILE (a WAV file, 48 kHz
# mono 16-bit) until the test stops it (kill $record_pid), paced by the
# server in real time; waits until the recording runs.
record_output() {
    pw-record --target crystalcore_out -P '{ stream.capture.sink = true }' --rate 48000 --channels 1 \
        --format s16 "$1" >"$work/pw-record.log" 2>&1 &
    record_pid=$!
    extra_pids+=("$record_pid")
    within recorded_past "$1" 48000 || return 1
}
# Succeeds once the recording $1 holds more than $2 bytes.
recorded_past() {
    (($(stat -c %s "$1" 2>/dev/null || echo 0) > $2))
}

# The library shows a failed start's message with xmessage, which waits for a
# click: a stand-in first on the PATH records the text in $work/message (or
# in the file MESSAGE_FILE names when the game starts) and answers at once.
use_message_stand_in() {
    mkdir -p "$work/bin"
    cat >"$work/bin/xmessage" <<EOF
#!/bin/sh
for last; do :; done
printf '%s' "\$last" >"\${MESSAGE_FILE:-$work/message}"
exit 101
EOF
    chmod +x "$work/bin/xmessage"
    export PATH="$work/bin:$PATH"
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
# changes its environment. Its output goes to $work/game.out and game.err, or
# with GAME_LOG set (a test running two games) to $GAME_LOG.out and .err.
start_game() {
    mkdir -p "$work/elsewhere"
    make_home
    local args=()
    [[ -n ${SEED:-} ]] && args=(--seed "$SEED")
    (cd "$work/elsewhere" && HOME=$work/home exec env ${GAME_ENV[@]+"${GAME_ENV[@]}"} \
        "$game_dir/crystalcore" ${args[@]+"${args[@]}"} "$@") >"$work/${GAME_LOG:-game}.out" 2>"$work/${GAME_LOG:-game}.err" &
    game_pid=$!
    if [[ -n ${GAME_SIZE:-} ]]; then
        local game_size
        read -r -a game_size <<<"$GAME_SIZE"
        within find_window_of_size "${game_size[@]}" || fail "no ${game_size[0]}x${game_size[1]} picture window"
    else
        within find_game_window || fail "no picture window"
    fi
    pointer_aside
}

game_ended() {
    ! kill -0 "$game_pid" 2>/dev/null
}

# Ends the game, if running, and waits until it has.
stop_game() {
    [[ -n $game_pid ]] || return 0
    kill "$game_pid" 2>/dev/null
    within game_ended
    game_pid=
}

# Waits for the game to end; sets `status`.
wait_game_end() {
    within game_ended || fail "the game did not end"
    wait "$game_pid"
    status=$?
    game_pid=
}

# Escape in the menu chooses Quit: the program ends with status 0.
quit_from_menu() {
    key Escape
    wait_game_end
    [[ $status -eq 0 ]] || fail "status $status after Escape in the menu (Quit)"
}

# Escape in the game leads to the menu; Escape there quits.
quit_from_game() {
    key Escape
    within shows_menu_pills || fail "Escape in the game did not lead to the menu"
    quit_from_menu
}

audio_bytes() {
    stat -c %s "$work/capture.raw" 2>/dev/null || echo 0
}
# Succeeds once the game has written $1 bytes of sound.
audio_past() {
    (($(audio_bytes) >= $1))
}

# RMS amplitude (0..1) of $1 whole seconds of what the game plays from now
# on: the half second of sound written next, which was mixed before now, is
# passed over, and then as much sound as $1 seconds hold is awaited (16-bit
# mono at 22050 Hz), however long the machine takes to play it.
listen() {
    local from bytes=$((44100 * $1))
    from=$(($(audio_bytes) + 22050))
    within audio_past $((from + bytes)) ||
        fail "less than $1 s of sound written ($(($(audio_bytes) - from)) bytes past the start)"
    sox -t raw -e signed-integer -b 16 -c 1 -r 22050 "$work/capture.raw" -n \
        trim "$((from / 2))s" "$((bytes / 2))s" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
}
loud() { awk -v r="$1" 'BEGIN { exit !(r > 0.002) }'; }
silent() { awk -v r="$1" 'BEGIN { exit !(r < 0.0005) }'; }
