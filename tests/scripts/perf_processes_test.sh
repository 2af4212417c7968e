#!/usr/bin/env bash
# scripts/perf leaves nothing running, however it ends: its cheapest part
# (--saving: an X server, the game on a slow disk, the checks' helper) played
# to its end, killed while it plays (SIGTERM to the script alone, as `kill`
# does; SIGINT to its whole process group, as Ctrl+C in a terminal does),
# killed while it starts, and stopped by a failing step (xdotool failing to
# hold the keys). Each run carries a mark in its environment, which every
# process it starts inherits: once the script has ended, no process may carry
# it any more.
# Usage: perf_processes_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"
build_dir=$(dirname "$run_dir")
[[ -f $build_dir/tools/perf_floor/libslow_disk.so && -x $build_dir/tests/e2e/crystalcore_crowd ]] || {
    echo "SKIP: no slow disk or crowd build in $build_dir"
    exit 77
}

# A stand-in first on the PATH for the failing step: holding keys fails.
real_xdotool=$(command -v xdotool)
mkdir -p "$work/failing"
cat >"$work/failing/xdotool" <<EOF
#!/bin/sh
case " \$* " in *" keydown "*) echo "\$*" >"$work/failed-step"; exit 1 ;; esac
exec "$real_xdotool" "\$@"
EOF
chmod +x "$work/failing/xdotool"

# The processes that carry mark $1, one pid a line (a zombie's environment is
# empty: it has ended).
marked() {
    grep -lsxzF "PERF_TEST_MARK=$1" /proc/[0-9]*/environ | cut -d/ -f3
}
# Succeeds while a process named $2 carries mark $1.
marked_runs() {
    local p
    for p in $(marked "$1"); do
        [[ $(cat "/proc/$p/comm" 2>/dev/null) == "$2" ]] && return 0
    done
    seen "no $2 of the run yet"
    return 1
}
# Succeeds once the run's progress (standard error) has said $2.
has_said() {
    grep -q "$2" "$work/$1.err" && return 0
    seen "the run has not said '$2': $(tail -n1 "$work/$1.err")"
    return 1
}
perf_ended() {
    ! kill -0 "$perf_pid" 2>/dev/null
}

# name | when to act: the end, or what to wait for | what then | the status it ends with
cases=(
    "end       -        -                 0"
    "term      playing  kill-script       143"
    "ctrl-c    playing  interrupt-group   130"
    "starting  Xvfb     kill-script       143"
    "failing   -        -                 failed"
)
for entry in "${cases[@]}"; do
    read -r name when action want <<<"$entry"
    mark=$work/$name
    path=$PATH seconds=30
    [[ $name == end ]] && seconds=1
    [[ $name == failing ]] && path=$work/failing:$PATH
    # Its own process group, with SIGINT not ignored, as from a terminal.
    set -m
    PATH=$path PERF_TEST_MARK=$mark "$source_dir/scripts/perf" --saving --build-dir "$build_dir" --seconds "$seconds" \
        >"$work/$name.out" 2>"$work/$name.err" &
    perf_pid=$!
    set +m
    case $when in
    playing) within has_said "$name" "perf: playing" || fail "$name: the run never played" ;;
    Xvfb) within marked_runs "$mark" Xvfb || fail "$name: the run started no X server" ;;
    esac
    case $action in
    kill-script) kill -TERM "$perf_pid" ;;
    interrupt-group) kill -INT -- "-$perf_pid" ;;
    esac
    within perf_ended || fail "$name: scripts/perf did not end"
    wait "$perf_pid"
    status=$?

    left=$(marked "$mark")
    if [[ -n $left ]]; then
        # shellcheck disable=SC2086  # one pid a word
        echo "still running after the run ended:" && ps -o pid=,args= -p ${left//$'\n'/,}
        # shellcheck disable=SC2086
        kill -KILL $left 2>/dev/null
        fail "$name: scripts/perf left processes running"
    fi
    case $want in
    0) [[ $status == 0 ]] && grep -q '^| longest frame' "$work/$name.out" ||
        fail "$name: status $status, and no table: $(tail -n3 "$work/$name.err")" ;;
    failed) [[ -s $work/failed-step && $status != 0 ]] || fail "$name: status $status, the step did not fail" ;;
    *) [[ $status == "$want" ]] || fail "$name: status $status, not $want" ;;
    esac
    note "$name: ended with status $status, nothing left running"
done
echo "PASS"
