#!/usr/bin/env bash
# The menu's Music option heard in the real program: ALSA's default device is
# routed into a file (through a HOME of our own), the menu's Music is chosen
# twice, and the audio written while it is off must be silent, before and
# after it loud.
# Usage: menu_music_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
work=$(mktemp -d /tmp/crystalcore-music-XXXXXX)
source "$(dirname "$0")/game_window.sh"
source "$(dirname "$0")/menu_window.sh"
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

audio_bytes() {
    stat -c %s "$work/capture.raw" 2>/dev/null || echo 0
}

# RMS amplitude (0..1) of the captured audio from byte $1 to byte $2.
rms_between() {
    local from=$(($1 / 2)) to=$(($2 / 2))
    sox -t raw -e signed-integer -b 16 -c 1 -r 22050 "$work/capture.raw" -n \
        trim "${from}s" "$((to - from))s" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
}

# Lets about $1 seconds of audio be written; prints the file's size then.
after_seconds() {
    sleep "$1"
    audio_bytes
}

HOME=$work/home "$run_dir/crystalcore" >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
wait_for find_game_window 100 || fail "no picture window"
pointer_aside
key space
wait_for shows_menu 50 || fail "no menu after a key in the intro"

playing_from=$(audio_bytes)
playing_to=$(after_seconds 2)
focus_on 1
key Return                       # Music off
quiet_from=$(after_seconds 0.5)  # what was mixed before the pause has been written
quiet_to=$(after_seconds 2)
key Return                       # Music on again
again_from=$(after_seconds 0.5)
again_to=$(after_seconds 2)
kill "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=

((quiet_to - quiet_from > 22050)) || fail "too little audio while paused ($((quiet_to - quiet_from)) bytes)"
loud=$(rms_between "$playing_from" "$playing_to")
quiet=$(rms_between "$quiet_from" "$quiet_to")
again=$(rms_between "$again_from" "$again_to")
awk -v r="$loud" 'BEGIN { exit !(r > 0.005) }' || fail "no music in the menu before the option (RMS $loud)"
awk -v r="$quiet" 'BEGIN { exit !(r < 0.0005) }' || fail "music heard while Music is off (RMS $quiet)"
awk -v r="$again" 'BEGIN { exit !(r > 0.005) }' || fail "no music after Music on again (RMS $again)"
echo "PASS (RMS playing $loud, paused $quiet, resumed $again)"
