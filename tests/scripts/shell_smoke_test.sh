#!/usr/bin/env bash
# The real program under Xvfb: it prints its data path, puts a frame in its
# window, goes from the intro to the menu on a key and quits there on
# Escape with status 0, and with a data file missing ends with the failure
# message and status 1.
# Usage: shell_smoke_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
build_dir=$(dirname "$run_dir")
work=$(mktemp -d /tmp/crystalcore-smoke-XXXXXX)
source "$(dirname "$0")/game_window.sh"
source "$(dirname "$0")/menu_window.sh"
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.out "$work"/*.err; do
        [[ -f $f ]] && { echo "--- $f"; grep -v '^ALSA lib' "$f" | head -20; }
    done
    exit 1
}

start_xvfb || fail "Xvfb did not start"

use_message_stand_in

# A game directory of our own: the executable and the data it reads.
make_game_dir() {
    local dir=$1
    mkdir -p "$dir"
    cp "$run_dir/crystalcore" "$run_dir"/*.bmp "$run_dir"/*.wav "$run_dir"/*.mid \
        "$run_dir"/intro.txt "$run_dir"/*.cfg "$dir/" || fail "no data in $run_dir"
}

# --- A complete directory: a frame appears, a key leads from the intro to the
# menu, and Escape there chooses Quit: status 0.
make_game_dir "$work/game"
"$work/game/crystalcore" >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
wait_for '[[ -s $work/game.out ]]' 100 || fail "no output line"
[[ $(cat "$work/game.out") == "Data path: $work/game/" ]] || fail "data path line: $(cat "$work/game.out")"

wait_for find_game_window 100 || fail "no picture window"

# Some frame has been drawn once the window is no longer one flat colour.
drawn() {
    import -window "$window" "$work/frame.png" 2>/dev/null || return 1
    local colours
    colours=$(convert "$work/frame.png" -format '%k' info: 2>/dev/null)
    [[ -n $colours && $colours -gt 1 ]]
}
wait_for drawn 100 || fail "the window shows no frame"

shows_menu && fail "the menu is up before any key"
key space
wait_for shows_menu 50 || fail "a key in the intro did not lead to the menu"
key Escape
wait_for '! kill -0 $game_pid 2>/dev/null' 100 || fail "Escape in the menu did not end the program"
wait "$game_pid"
status=$?
game_pid=
[[ $status -eq 0 ]] || fail "status $status after a normal quit"
[[ $(wc -l <"$work/game.out") -eq 1 ]] || fail "more than one line on standard output"

# --- A missing data file: the message, a line naming the file, status 1.
make_game_dir "$work/broken"
rm "$work/broken/title.bmp"
timeout 30 "$work/broken/crystalcore" >"$work/broken.out" 2>"$work/broken.err"
status=$?
[[ $status -eq 1 ]] || fail "status $status with title.bmp missing"
[[ $(head -n1 "$work/broken.out") == "Data path: $work/broken/" ]] || fail "data path line when broken"
grep -q "could not load $work/broken/title.bmp" "$work/broken.err" || fail "stderr does not name title.bmp"
[[ $(cat "$work/message" 2>/dev/null) == "Initialization failed."* ]] || fail "no failure message shown"

echo "PASS"
