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
work=$(mktemp -d /tmp/crystalcore-places-XXXXXX)
source "$(dirname "$0")/game_window.sh"
servers=()
trap 'kill "${servers[@]}" 2>/dev/null; cleanup' EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.err; do
        [[ -s $f ]] && { echo "--- $f"; grep -v '^ALSA lib' "$f" | head -10; }
    done
    exit 1
}

data="mars.mid icon.bmp robo.bmp soil.bmp laser.bmp void.bmp title.bmp splash.bmp jelly.bmp
      grayjelly.bmp gameover.bmp life.bmp crystal.bmp congrats.bmp step.wav fire.wav intro.txt default.cfg"

# A game directory: the executable and the data it reads.
make_game_dir() {
    local dir=$1 f
    mkdir -p "$dir" || fail "cannot make $dir"
    for f in crystalcore $data; do
        cp "$run_dir/$f" "$dir/" || fail "no $f in $run_dir"
    done
}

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
    local depth=$1
    Xvfb -displayfd 3 -noreset -screen 0 "800x600x$depth" -nolisten tcp 3>"$work/display$depth" 2>/dev/null &
    servers+=($!)
    wait_for "[[ -s $work/display$depth ]]" 100 || fail "Xvfb of depth $depth did not start"
    export DISPLAY=:$(head -n1 "$work/display$depth")
}

# Some frame has been drawn once the window is no longer one flat colour.
drawn() {
    find_game_window || return 1
    import -window "$window" "$work/frame.png" 2>/dev/null || return 1
    local colours
    colours=$(convert "$work/frame.png" -format '%k' info: 2>/dev/null)
    [[ -n $colours && $colours -gt 1 ]]
}

# play NAME EXE [HOME]: starts EXE, which must print its data path, show
# frames, and quit with status 0 on a key to the intro and Escape in the menu.
play() {
    local name=$1 exe=$2 home=${3:-$work/home}
    HOME=$home "$exe" >"$work/$name.out" 2>"$work/$name.err" &
    game_pid=$!
    # Generous: the sanitizer build starts slowly on a loaded machine.
    wait_for '[[ -s $work/$name.out ]]' 600 || fail "$name: no data path line"
    wait_for drawn 900 || fail "$name: no frame in the window ($(kill -0 $game_pid 2>/dev/null && echo running || echo ended))"
    xdotool key --window "$window" space 2>/dev/null || xdotool key space
    sleep 0.5
    xdotool key --window "$window" Escape 2>/dev/null || xdotool key Escape
    wait_for '! kill -0 $game_pid 2>/dev/null' 300 || fail "$name: the keys did not end the program"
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
make_game_dir "$work/game"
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
    make_game_dir "$dir"
    play "place$((++places))" "${dir}crystalcore"
    expect_data_path "place$places" "$dir"
done

# The music is found and heard from a folder named in UTF-8: the synth's
# patch index lies beside the game.
make_game_dir "$utf8"
HOME=$work/capture-home "${utf8}crystalcore" >"$work/utf8.out" 2>"$work/utf8.err" &
game_pid=$!
wait_for drawn 900 || fail "utf8: no frame in the window"
expect_data_path utf8 "$utf8"
bytes=$((22050 * 2 * 3))
wait_for "[[ -f $work/capture.raw && \$(stat -c %s $work/capture.raw) -ge $bytes ]]" 300 ||
    fail "utf8: no audio was played"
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
make_game_dir "$too_long"
cut=${too_long}/crystalcore
cut=${cut:0:1023}
decoy=${cut%/*}
make_game_dir "$decoy"
rm -f "$work/message"
timeout 30 "$too_long/crystalcore" >"$work/toolong.out" 2>"$work/toolong.err"
status=$?
[[ $status -eq 1 ]] || fail "too long: status $status"
[[ ! -s $work/toolong.out ]] || fail "too long: started from $(cat "$work/toolong.out")"
grep -q "too long" "$work/toolong.err" || fail "too long: stderr says $(cat "$work/toolong.err")"
grep -q -E 'Sanitizer|runtime error' "$work/toolong.err" && fail "too long: $(grep -m1 -E 'Sanitizer|runtime error' "$work/toolong.err")"
[[ $(cat "$work/message" 2>/dev/null) == "Initialization failed."* ]] || fail "too long: no failure message"

echo "PASS"
