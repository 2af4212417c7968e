#!/usr/bin/env bash
# The real program with the generated data: it starts to its first scene (the
# title picture on screen) and its music is heard. ALSA's default device is
# routed into a file through a HOME of our own, the game runs a few seconds
# under Xvfb, and the captured audio must not be silent.
# Usage: data_capture_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
work=$(mktemp -d /tmp/crystalcore-capture-XXXXXX)
source "$(dirname "$0")/game_window.sh"
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [[ -f $work/game.err ]] && grep -v '^ALSA lib' "$work/game.err" | head -20
    exit 1
}

[[ -x $run_dir/crystalcore && -f $run_dir/mars.mid ]] || fail "no game with generated data in $run_dir"

start_xvfb || fail "Xvfb did not start"

# Everything the game plays goes, as 16-bit mono at 22050 Hz, into one file.
write_capture_home "$work/home"

HOME=$work/home "$run_dir/crystalcore" >"$work/game.out" 2>"$work/game.err" &
game_pid=$!

wait_for find_game_window 100 || fail "no picture window"

# The first scene shows the title picture: the picture, wherever it lies in
# the window and however large, must look like it (scrolling text covers
# only a little of it).
shows_title() {
    import -window "$window" "$work/shown.png" 2>/dev/null || return 1
    convert "$work/shown.png" -crop "$((320 * pic_scale))x$((240 * pic_scale))+$pic_x+$pic_y" +repage \
        -sample '320x240!' "$work/frame.png" 2>/dev/null || return 1
    local error
    error=$(compare -metric RMSE "$work/frame.png" "$run_dir/title.bmp" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
    awk -v e="$error" 'BEGIN { exit !(e != "" && e < 0.15) }'
}
wait_for shows_title 100 || fail "the window does not show the title picture"

# Three seconds of audio (the null device may run faster than real time).
bytes=$((22050 * 2 * 3))
wait_for "[[ -f $work/capture.raw && \$(stat -c %s $work/capture.raw) -ge $bytes ]]" 200 ||
    fail "no audio was played into the capture device"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended early"
kill "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=

stats=$(sox -t raw -e signed-integer -b 16 -c 1 -r 22050 "$work/capture.raw" -n stat 2>&1)
level=$(awk '/^RMS +amplitude/ { print $3 }' <<<"$stats")
peak=$(awk '/^Maximum amplitude/ { print $3 }' <<<"$stats")
awk -v r="$level" -v p="$peak" 'BEGIN { exit !(r > 0.005 && p > 0.05) }' ||
    fail "the captured audio is silent (RMS $level, peak $peak): the tune did not play"

echo "PASS (music RMS $level, peak $peak)"
