#!/usr/bin/env bash
# The real program in the places a player may put it and on the desktops a
# player may have: X servers of depth 8, 16 and 24; no X display at all; no
# sound device; started through a symbolic link from another directory; run
# directories whose path is long, has spaces, or non-ASCII characters (the
# music still found and heard); and a path too long, which must fail cleanly
# instead of reading the data of a parent folder.
# Usage: reliability_environment_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"
fail_shows_logs=1

use_message_stand_in

# Homes with the sound settings of a case: a device that writes what is played
# into a file, and a device that does not exist.
mkdir -p "$work/no-sound-home" "$work/home"
write_capture_home "$work/capture-home"
cat >"$work/no-sound-home/.asoundrc" <<'ASOUND'
pcm.!default { type hw card 47 }
ctl.!default { type hw card 47 }
ASOUND

# Starts an X server of the given depth and points DISPLAY at it.
start_server() {
    xvfb_on 800x600 "$1" || fail "Xvfb of depth $1 did not start"
    extra_pids+=("$last_xvfb_pid")
    export DISPLAY=$last_display
}

# play NAME EXE [HOME]: starts EXE, which must print its data path, show
# frames with its intro moving, and quit with status 0 on a key to the intro
# and Escape in the menu. At 8 and 16 bits a pixel the display changes the
# picture's colours, so the scenes are told apart by what moves: the intro
# scrolls all the time, the menu stands still.
play() {
    local name=$1 exe=$2 home=${3:-$work/home}
    HOME=$home "$exe" >"$work/$name.out" 2>"$work/$name.err" &
    game_pid=$!
    within test -s "$work/$name.out" || fail "$name: no data path line"
    within drawn || fail "$name: no frame in the window ($(kill -0 $game_pid 2>/dev/null && echo running || echo ended))"
    shot "$name-intro" || fail "$name: the frame is not the picture as the game places it"
    within changed_from "$name-intro" "" "$name-intro-later" || fail "$name: the intro does not move"
    key space
    within settled "$name-menu" || fail "$name: the picture does not stand still after a key in the intro (no menu)"
    key Escape
    within game_ended || fail "$name: the keys did not end the program"
    wait "$game_pid"
    local status=$?
    game_pid=
    [[ $status -eq 0 ]] || fail "$name: status $status after a normal quit"
}

# expect_data_path NAME DIR: the one line on standard output names DIR.
expect_data_path() {
    [[ $(cat "$work/$1.out") == "Data path: $2" ]] || fail "$1: data path line: $(cat "$work/$1.out")"
}

# --- Desktops of 8, 16 and 24 bits a pixel.
copy_game "$work/game"
for depth in 8 16 24; do
    start_server "$depth"
    play "depth$depth" "$work/game/crystalcore"
    expect_data_path "depth$depth" "$work/game/"
done

# --- No X display: one clear line on stderr and status 1.
for display in unset ":97"; do
    if [[ $display == unset ]]; then
        env -u DISPLAY "$work/game/crystalcore" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
    else
        DISPLAY=$display "$work/game/crystalcore" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
    fi
    status=$?
    [[ $status -eq 1 ]] || fail "no display ($display): status $status"
    lines=$(grep -c . "$work/nodisplay.err")
    [[ $lines -eq 1 ]] || fail "no display ($display): $lines lines on stderr"
    grep -q "^crystalcore: .*X display" "$work/nodisplay.err" || fail "no display ($display): $(cat "$work/nodisplay.err")"
done

# --- No sound device: the game plays, silently.
play nosound "$work/game/crystalcore" "$work/no-sound-home"

# --- Started through a symbolic link from another directory: the data is
# read beside the real executable.
mkdir "$work/elsewhere"
ln -s "$work/game/crystalcore" "$work/elsewhere/play"
(cd "$work/elsewhere" && play symlink ./play) || exit 1
expect_data_path symlink "$work/game/"

# --- Run directories with spaces, non-ASCII names and a long path.
spaces="$work/my games/crystal core/"
utf8="$work/jeux vidéo ☃ ゲーム/"
latin1="$work/caf$(printf '\xe9')/"
long="$work"
while ((${#long} < 850)); do
    long="$long/$(printf 'deep%.0s' {1..40})"
done
long="$long/"
places=0
for dir in "$spaces" "$latin1" "$long"; do
    copy_game "$dir"
    play "place$((++places))" "${dir}crystalcore"
    expect_data_path "place$places" "$dir"
done

# The music is found and heard from a folder named in UTF-8: the synth's
# patch index lies beside the game.
copy_game "$utf8"
HOME=$work/capture-home "${utf8}crystalcore" >"$work/utf8.out" 2>"$work/utf8.err" &
game_pid=$!
within drawn || fail "utf8: no frame in the window"
expect_data_path utf8 "$utf8"
within audio_past $((22050 * 2 * 3)) || fail "utf8: no audio was played"
kill "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=
level=$(sox -t raw -e signed-integer -b 16 -c 1 -r 22050 "$work/capture.raw" -n stat 2>&1 |
    awk '/^RMS +amplitude/ { print $3 }')
awk -v r="$level" 'BEGIN { exit !(r > 0.005) }' || fail "utf8: the music is silent (RMS $level)"

# --- A path too long for the game's path buffers: a clean failed start, never
# the data of the folder the cut name would point to. That folder holds a
# complete game as a decoy.
too_long="$work"
while ((${#too_long} < 1100)); do
    too_long="$too_long/$(printf 'long%.0s' {1..40})"
done
copy_game "$too_long"
cut=${too_long}/crystalcore
cut=${cut:0:1023}
decoy=${cut%/*}
copy_game "$decoy"
rm -f "$work/message"
timeout "$wait_limit" "$too_long/crystalcore" >"$work/toolong.out" 2>"$work/toolong.err"
status=$?
[[ $status -eq 1 ]] || fail "too long: status $status"
[[ ! -s $work/toolong.out ]] || fail "too long: started from $(cat "$work/toolong.out")"
grep -q "too long" "$work/toolong.err" || fail "too long: stderr says $(cat "$work/toolong.err")"
grep -q -E 'Sanitizer|runtime error' "$work/toolong.err" && fail "too long: $(grep -m1 -E 'Sanitizer|runtime error' "$work/toolong.err")"
[[ $(cat "$work/message" 2>/dev/null) == "Initialization failed."* ]] || fail "too long: no failure message"

echo "PASS"
