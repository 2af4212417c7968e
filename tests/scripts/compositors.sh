# shellcheck shell=bash
# shellcheck disable=SC2154 # work and python come from testlib.sh, run_dir and source_dir from the test
# The headless compositors of the end-to-end tests, each with Xwayland and
# its own input helper (start_compositor_input): KWin's virtual backend
# (KWIN_SIZE, one size for each of its KWIN_OUTPUTS outputs) and mutter's
# virtual monitors (MUTTER_MONITORS, a list of WxH laid out left to right).
# Sourced after testlib.sh, with source_dir and run_dir set; sets DISPLAY
# and what the compositor's clients need, and stop_compositor ends it.
KWIN_SIZE=${KWIN_SIZE:-1920x1080}
KWIN_OUTPUTS=${KWIN_OUTPUTS:-1}
MUTTER_MONITORS=${MUTTER_MONITORS:-1920x1080}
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
        --xwayland --width "${KWIN_SIZE%x*}" --height "${KWIN_SIZE#*x}" --output-count "$KWIN_OUTPUTS" --socket "crystalcore-$$" --no-lockscreen \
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
    local monitors='' m
    for m in $MUTTER_MONITORS; do monitors+=" --virtual-monitor $m"; done
    cat >"$work/mutter-run" <<EOF
#!/bin/sh
echo "\$DBUS_SESSION_BUS_ADDRESS" >"$work/mutter.bus"
exec mutter --headless --wayland$monitors --wayland-display "crystalcore-$$"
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

