#!/usr/bin/env bash
# Every data file of the real game damaged in turn, and the real program started
# on it under Xvfb: the file missing, empty, cut, replaced by other bytes, a
# directory, a symbolic link loop, a pipe, an endless device, far too large, or
# with an absurd or inconsistent header. Each run must end as a clean failed
# start (status 1, the failure message, one stderr line naming the file) or,
# where the damage leaves a file the game can use, run normally; none may
# crash or hang. The remembered settings file gets the same damage and more:
# the game must always start, with what the file still says where it says
# something usable (Stretch 2x on: a 640x480 window) and the defaults
# otherwise (320x240), and one stderr line naming the file when anything was
# wrong with it. The player's records file gets the same damage: the game
# always starts, naming the file in one line when anything was wrong with it.
# Two workers, each with its own X server, share the runs.
# Usage: reliability_damage_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

images="icon.bmp robo.bmp soil.bmp laser.bmp void.bmp title.bmp splash.bmp jelly.bmp
        grayjelly.bmp gameover.bmp life.bmp crystal.bmp congrats.bmp robo_safe.bmp laser_safe.bmp"
files="mars.mid $images step.wav fire.wav intro.txt default.cfg"

# The game and its data, the template every run's directory is linked from,
# with a settings file and a records file a run may use as its settings and
# data folders (config/, data/).
mkdir "$work/template" "$work/home"
for f in crystalcore $files; do
    cp "$run_dir/$f" "$work/template/" || fail "no $f in $run_dir"
done
settings=config/crystalcore/settings
mkdir -p "$work/template/$(dirname "$settings")"
printf 'stretch=on\nmusic=off\nfullscreen=off\n' >"$work/template/$settings"
records=data/crystalcore/records
mkdir -p "$work/template/$(dirname "$records")"
printf 'games_started=12\ngames_won=2\ngames_lost=9\nrobots_destroyed=311\nbest_ticks=11535\nbest_seed=42\n' \
    >"$work/template/$records"

# The failure message of each run goes to a file of that run's own.
use_message_stand_in

# A sound device that plays into nothing, so that the music player and the
# software synth really run on the tune and its patch index.
cat >"$work/home/.asoundrc" <<'EOF'
pcm.!default {
    type plug
    slave { pcm "quiet" format S16_LE channels 2 rate 22050 }
}
pcm.quiet {
    type file
    slave.pcm "null"
    file "/dev/null"
    format "raw"
}
EOF

# set_bytes FILE OFFSET HEX...: writes bytes over a file at an offset.
set_bytes() {
    local file=$1 offset=$2
    shift 2
    # shellcheck disable=SC2059 # the format is the bytes, written as escapes
    printf "$(printf '\\x%s' "$@")" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# damage DIR FILE KIND: puts the damage in place of DIR/FILE (a private copy:
# the template's bytes are never touched).
damage() {
    local dir=$1 file=$2 kind=$3
    local path=$dir/$file
    local size
    size=$(stat -c %s "$work/template/$file")
    rm -f "$path"
    case $kind in
    missing) ;;
    empty) : >"$path" ;;
    half) head -c $((size / 2)) "$work/template/$file" >"$path" ;;
    header-cut) head -c 10 "$work/template/$file" >"$path" ;;
    other-bytes) tail -c +8193 "$work/template/crystalcore" | head -c "$size" >"$path" ;;
    directory) mkdir "$path" ;;
    symlink-loop) ln -s "$(basename "$file")" "$path" ;;
    pipe) mkfifo "$path" ;;
    device) ln -s /dev/zero "$path" ;;
    huge) truncate -s 40M "$path" ;;
    folder-is-a-file) rm -rf "$(dirname "$path")" && printf 'x\n' >"$(dirname "$path")" ;;
    settings-partly) printf 'stretch=on\nvolume=11\nmusic=maybe\n' >"$path" ;;
    settings-unknown) printf 'colour=blue\n' >"$path" ;;
    settings-long) { printf 'stretch=on\n'; head -c 5000 "$work/template/crystalcore"; } >"$path" ;;
    records-partly) printf 'games_won=2\ngames_lost=lots\n' >"$path" ;;
    *)
        cp "$work/template/$file" "$path"
        case $kind in
        bmp-width) set_bytes "$path" 18 ff ff ff 7f ;;
        bmp-height-0) set_bytes "$path" 22 00 00 00 00 ;;
        bmp-depth-7) set_bytes "$path" 28 07 00 ;;
        bmp-rle8) set_bytes "$path" 28 08 00 01 00 00 00 ;;
        bmp-rows-far) set_bytes "$path" 10 f0 ff ff ff ;;
        bmp-no-palette) set_bytes "$path" 28 08 00 ;;
        mid-division-0) set_bytes "$path" 12 00 00 ;;
        mid-track-huge) set_bytes "$path" 18 7f ff ff ff ;;
        mid-no-tracks) set_bytes "$path" 10 00 00 ;;
        mid-1000-tracks) set_bytes "$path" 10 03 e8 ;;
        wav-rate-0) set_bytes "$path" 24 00 00 00 00 ;;
        wav-data-huge) set_bytes "$path" 40 f0 ff ff 7f ;;
        wav-no-channels) set_bytes "$path" 22 00 00 ;;
        wav-12-bits) set_bytes "$path" 34 0c 00 ;;
        # A first line that is no UTF-8: the library's text code would loop on it.
        text-bad-utf8) printf '\xff\x99\x99\x99\x99\x99\x99\x99\x99 \xe9t\xe9\n' | cat - "$work/template/$file" >"$path" ;;
        *) fail "unknown damage $kind" ;;
        esac
        ;;
    esac
}

# Every file gets the common damage; the rarer kinds go to one file of each format.
common="missing empty half other-bytes directory symlink-loop"
rarer="header-cut pipe device huge"

# The runs, as FILE KIND OUTCOME. Bytes of any kind make a valid intro script,
# and lines of any kind a valid patch index unless one is absurd (other bytes
# may hold one, or not). Where the library finds no patch index at all, it
# installs no sound and the game plays silently.
outcome_of() {
    case $1:$2 in
    intro.txt:empty | intro.txt:half | intro.txt:header-cut | intro.txt:other-bytes) echo runs ;;
    default.cfg:empty | default.cfg:half | default.cfg:header-cut) echo runs ;;
    default.cfg:missing | default.cfg:directory | default.cfg:symlink-loop) echo runs ;;
    default.cfg:other-bytes) echo either ;;
    *) echo fails ;;
    esac
}
cases=()
for f in $files; do
    for kind in $common; do
        cases+=("$f $kind $(outcome_of "$f" "$kind")")
    done
done
for f in mars.mid title.bmp fire.wav intro.txt default.cfg; do
    for kind in $rarer; do
        cases+=("$f $kind $(outcome_of "$f" "$kind")")
    done
done
for f in icon.bmp robo.bmp soil.bmp; do
    for kind in bmp-width bmp-height-0 bmp-depth-7 bmp-rle8 bmp-rows-far bmp-no-palette; do
        cases+=("$f $kind fails")
    done
done
cases+=("intro.txt text-bad-utf8 runs")
for kind in mid-division-0 mid-track-huge mid-no-tracks mid-1000-tracks; do
    cases+=("mars.mid $kind fails")
done
for f in step.wav fire.wav; do
    for kind in wav-rate-0 wav-data-huge wav-no-channels wav-12-bits; do
        cases+=("$f $kind fails")
    done
done

# The settings file's runs, as KIND WIDTH MESSAGES: the game starts in a
# window WIDTH wide (640: the file's Stretch 2x on was used; 320: the
# defaults) and names the file in that many stderr lines.
settings_cases=(
    "missing 320 0" "empty 320 1" "half 640 1" "other-bytes 320 1" "directory 320 1"
    "symlink-loop 320 1" "pipe 320 1" "device 320 1" "huge 320 1" "folder-is-a-file 320 1"
    "settings-partly 640 1" "settings-unknown 320 1" "settings-long 640 1"
)
for c in "${settings_cases[@]}"; do
    read -r kind width messages <<<"$c"
    cases+=("$settings $kind settings:$width:$messages")
done
# The records file's runs, as KIND MESSAGES: the game starts all the same (in
# the 640x480 window the settings ask for) and names the file in that many
# stderr lines.
records_cases=(
    "missing 0" "empty 1" "half 1" "other-bytes 1" "directory 1" "symlink-loop 1" "pipe 1" "device 1"
    "huge 1" "folder-is-a-file 1" "records-partly 1"
)
for c in "${records_cases[@]}"; do
    read -r kind messages <<<"$c"
    cases+=("$records $kind settings:640:$messages")
done

# Running normally: the game's window ($3 wide; without it any window at
# least 320 wide, as the full screen's is the screen's size) shows a picture
# (not one flat colour) and the program is still up.
shows_frames() {
    local pid=$1 out=$2 want=${3:-} w width windows
    windows=$(checks windows) || return 1
    while read -r w width _; do
        [[ -n $width ]] || continue
        if [[ -n $want ]]; then ((width == want)) || continue; else ((width >= 320)) || continue; fi
        checks capture "$w" "$out.png" >/dev/null || continue
        [[ $(checks colours "$out.png") != 1 ]] && kill -0 "$pid" 2>/dev/null && return 0
    done <<<"$windows"
    return 1
}

# run_until_up_or_ended PID OUT [WIDTH]: waits until the program ends or, if
# WIDTH is given or "any", shows frames (see shows_frames); sets `up` when it
# did, and gives up after the wait limit.
run_until_up_or_ended() {
    local pid=$1 out=$2 want=${3:-} deadline=$((SECONDS + wait_limit)) polls=0
    up=
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
        if [[ -n $want ]] && ((polls++ % 5 == 0)) && shows_frames "$pid" "$out" "${want#any}"; then
            up=1
            return
        fi
        pause 0.1
    done
}

# run_settings_case N FILE KIND WIDTH MESSAGES: one run on a damaged settings
# or records file, in a window (so that the settings' full-screen line cannot
# matter); prints nothing when it went as it must, else one line saying what
# happened.
run_settings_case() {
    local n=$1 file=$2 kind=$3 width=$4 messages=$5
    local dir=$work/run$n
    cp -al "$work/template" "$dir"
    damage "$dir" "$file" "$kind"
    export MESSAGE_FILE=$dir.message
    XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data HOME=$work/home "$dir/crystalcore" --window \
        >"$dir.out" 2>"$dir.err" &
    local pid=$! up
    run_until_up_or_ended "$pid" "$dir" "$width"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    local named
    named=$(grep -c -F "$dir/$file" "$dir.err")
    if grep -q -E 'Sanitizer|runtime error' "$dir.err"; then
        echo "$file $kind: $(grep -m1 -E 'Sanitizer|runtime error' "$dir.err")"
    elif [[ -z $up ]]; then
        echo "$file $kind: no ${width}-wide window with a picture within $wait_limit s: $(grep -v '^ALSA' "$dir.err" | head -3 | tr '\n' ' ')"
    elif ((named != messages)); then
        echo "$file $kind: stderr names the file $named times, not $messages: $(grep -v '^ALSA' "$dir.err" | head -3 | tr '\n' ' ')"
    fi
    rm -rf "$dir" "$dir.out" "$dir.err" "$dir.message" "$dir.png"
}

# run_case N FILE KIND OUTCOME: one run; prints nothing when it went as it must,
# else one line saying what happened. OUTCOME is fails, runs or either, or
# settings:WIDTH:MESSAGES for the settings file.
run_case() {
    local n=$1 file=$2 kind=$3 outcome=$4
    if [[ $outcome == settings:* ]]; then
        local width messages
        IFS=: read -r _ width messages <<<"$outcome"
        run_settings_case "$n" "$file" "$kind" "$width" "$messages"
        return
    fi
    local dir=$work/run$n
    cp -al "$work/template" "$dir"
    damage "$dir" "$file" "$kind"
    export MESSAGE_FILE=$dir.message
    HOME=$work/home "$dir/crystalcore" >"$dir.out" 2>"$dir.err" &
    local pid=$! status='' up
    # Until it ends, or it has shown frames (where running is allowed).
    run_until_up_or_ended "$pid" "$dir" "$([[ $outcome != fails ]] && echo any)"
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        [[ -n $up ]] || echo "$file $kind: still running after $wait_limit s without a frame"
        [[ -n $up && $outcome == fails ]] && echo "$file $kind: started where it must fail"
    else
        wait "$pid"
        status=$?
        local named
        named=$(grep -c -F "crystalcore: could not load $dir/$file" "$dir.err")
        if grep -q -E 'Sanitizer|runtime error' "$dir.err"; then
            echo "$file $kind: $(grep -m1 -E 'Sanitizer|runtime error' "$dir.err")"
        elif [[ $outcome == runs ]]; then
            echo "$file $kind: ended with status $status: $(grep -v '^ALSA' "$dir.err" | head -3 | tr '\n' ' ')"
        elif [[ $status -ne 1 ]]; then
            echo "$file $kind: status $status: $(grep -v '^ALSA' "$dir.err" | head -3 | tr '\n' ' ')"
        elif [[ $named -ne 1 ]]; then
            echo "$file $kind: stderr does not name the file once: $(grep -v '^ALSA' "$dir.err" | head -3 | tr '\n' ' ')"
        elif [[ $(cat "$dir.message" 2>/dev/null) != "Initialization failed."* ]]; then
            echo "$file $kind: no failure message shown"
        fi
    fi
    rm -rf "$dir" "$dir.out" "$dir.err" "$dir.message" "$dir.png"
}

# worker W: every second case from the W-th, on an X server of its own, with
# a checks process of its own.
worker() {
    local w=$1 i
    checks_name=worker$w start_checks || { echo "worker $w: no checks process"; return; }
    xvfb_on || { echo "worker $w: Xvfb did not start"; return; }
    export DISPLAY=$last_display
    for ((i = w; i < ${#cases[@]}; i += 2)); do
        # shellcheck disable=SC2086 # a case is its words
        run_case "$i" ${cases[$i]}
    done
    kill "$last_xvfb_pid" 2>/dev/null
    wait "$last_xvfb_pid" 2>/dev/null
}

workers=()
for w in 0 1; do
    worker "$w" >"$work/problems$w" &
    workers+=($!)
done
extra_pids=("${workers[@]}")
wait "${workers[@]}"
extra_pids=()

problems=$(cat "$work/problems0" "$work/problems1")
if [[ -n $problems ]]; then
    echo "$problems"
    fail "$(wc -l <<<"$problems") of ${#cases[@]} damaged runs went wrong"
fi
echo "PASS (${#cases[@]} runs of the program on damaged data and settings)"
