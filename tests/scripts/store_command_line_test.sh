#!/usr/bin/env bash
# The real program's command line, with no X display at all: --help and
# --version answer on standard output with status 0, and so does --records
# (the player's records, or "no games yet"; a damaged file named on stderr);
# a replay that cannot be watched or verified (missing, damaged, foreign, of
# a newer format, of other rules, or of a version of the game whose rules are
# not known) is one line naming the file and what is wrong, status 1, before
# any window would open; a bad command line gets
# its reason and the usage on standard error and status 2; none of them
# starts anything (no data path line, and no attempt at a display, which
# would end in status 1 here). A good command line goes on to the start-up,
# which then fails for want of a display.
# Usage: store_command_line_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
game=$run_dir/crystalcore
source "$source_dir/tests/scripts/testlib.sh"
[[ -x $game ]] || fail "no game in $run_dir"
version=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version) || fail "no version in the changelog"

# The cases, as STATUS|STREAM|TEXT|ARGUMENTS: the exit status, where the
# answer goes (out, err), a line it must hold, and the arguments.
cases=(
    "0|out|Usage: crystalcore [OPTION]...|--help"
    "0|out|Usage: crystalcore [OPTION]...|-h"
    "0|out|Usage: crystalcore [OPTION]...|--mute --help --window"
    "0|out|crystalcore $version|--version"
    "2|err|crystalcore: unknown option '--bogus'|--bogus"
    "2|err|crystalcore: unknown option '-x'|-x"
    "2|err|crystalcore: unexpected argument 'stray'|stray"
    "2|err|crystalcore: unexpected argument 'stray'|--window stray --mute"
    "2|err|crystalcore: unexpected argument 'stray'|--help stray"
    "2|err|crystalcore: option '--mute=yes' takes no value|--mute=yes"
    "2|err|crystalcore: option '--seed' needs a value|--seed"
    "2|err|crystalcore: --seed needs a whole number from 0 to 4294967295, not '4294967296'|--seed 4294967296"
    "2|err|crystalcore: --seed needs a whole number from 0 to 4294967295, not '-1'|--seed -1"
    "2|err|crystalcore: ambiguous option '--s': more than one option starts so|--s"
)
n=0
for c in "${cases[@]}"; do
    IFS='|' read -r want stream text args <<<"$c"
    n=$((n + 1))
    # shellcheck disable=SC2086 # the arguments are words
    env -u DISPLAY "$game" $args >"$work/$n.out" 2>"$work/$n.err"
    status=$?
    [[ $status -eq $want ]] || fail "'$args': status $status, not $want: $(head -2 "$work/$n.err")"
    grep -qxF -- "$text" "$work/$n.$stream" || fail "'$args': no line '$text' on std$stream: $(head -2 "$work/$n.$stream")"
    other=$([[ $stream == out ]] && echo err || echo out)
    [[ ! -s $work/$n.$other ]] || fail "'$args': something on std$other: $(head -2 "$work/$n.$other")"
    if [[ $want -eq 2 ]]; then
        grep -qxF "Usage: crystalcore [OPTION]..." "$work/$n.err" || fail "'$args': no usage on stderr"
        [[ $(grep -c '^crystalcore:' "$work/$n.err") -eq 1 ]] || fail "'$args': not one line of reason"
    fi
done
echo "ok: $n command lines answered without starting anything"

# --records: without a file, with one, and with a damaged one.
records_dir=$work/data/crystalcore
env -u DISPLAY XDG_DATA_HOME="$work/data" "$game" --records >"$work/records.out" 2>"$work/records.err" ||
    fail "--records without a file: status $?"
[[ $(cat "$work/records.out") == "no games yet" && ! -s $work/records.err ]] ||
    fail "--records without a file: $(cat "$work/records.out" "$work/records.err")"
mkdir -p "$records_dir"
printf 'games_started=12\ngames_won=2\ngames_lost=9\nrobots_destroyed=311\nbest_ticks=11535\nbest_seed=42\n' \
    >"$records_dir/records"
env -u DISPLAY XDG_DATA_HOME="$work/data" "$game" --records >"$work/records.out" 2>"$work/records.err" ||
    fail "--records: status $?"
grep -qxF "games won: 2" "$work/records.out" && grep -qxF "robots destroyed: 311" "$work/records.out" &&
    grep -qxF "best time to the crystal: 3:12.25 (seed 42)" "$work/records.out" && [[ ! -s $work/records.err ]] ||
    fail "--records: $(cat "$work/records.out" "$work/records.err")"
printf 'games_won=3\ngames_lost=lots\n' >"$records_dir/records"
env -u DISPLAY XDG_DATA_HOME="$work/data" "$game" --records >"$work/records.out" 2>"$work/records.err" ||
    fail "--records with a damaged file: status $?"
grep -qxF "games won: 3" "$work/records.out" || fail "--records with a damaged file: $(cat "$work/records.out")"
[[ $(grep -c "$records_dir/records" "$work/records.err") -eq 1 ]] ||
    fail "--records with a damaged file: not one line naming it: $(cat "$work/records.err")"
echo "ok: --records shows the records without a display, from no file, a file, and a damaged one"

# Replays that cannot be played, for --play (the line on stderr, before any
# window) and --verify (the line on standard output): NAME|BYTES (printf's).
bad_replays=(
    "missing|"
    "empty|"
    "a picture|\\x89PNG\\r\\n\\x1a\\n"
    "a newer format|CCREPLAY\\x09\\x05""0.1.0\\x05\\x00\\x00\\x00"
    "another version|CCREPLAY\\x01\\x05""9.9.9\\x05\\x00\\x00\\x00\\x04\\x01"
    "other rules|CCREPLAY\\x02\\x09\\x05""0.1.0\\x05\\x00\\x00\\x00\\x04\\x01"
    "cut in its header|CCREPLAY\\x01\\x05""0.1"
    "a run past a day|CCREPLAY\\x01\\x05""0.1.0\\x05\\x00\\x00\\x00\\x04\\xff\\xff\\xff\\xff\\x0f"
    "a directory|"
    "a pipe|"
)
for entry in "${bad_replays[@]}"; do
    IFS='|' read -r what bytes <<<"$entry"
    file=$work/bad-replay.ccreplay
    rm -rf "$file"
    case $what in
    missing) ;;
    "a directory") mkdir "$file" ;;
    "a pipe") mkfifo "$file" ;;
    *)
        # shellcheck disable=SC2059 # the bytes are escapes
        printf "$bytes" >"$file"
        ;;
    esac
    for how in play verify; do
        env -u DISPLAY timeout 20 "$game" --$how "$file" >"$work/replay.out" 2>"$work/replay.err"
        status=$?
        [[ $status -eq 1 ]] || fail "--$how on $what: status $status"
        if [[ $how == play ]]; then
            said=$work/replay.err
            [[ ! -s $work/replay.out ]] || fail "--play on $what started: $(head -2 "$work/replay.out")"
        else
            said=$work/replay.out
        fi
        [[ $(grep -c -v '^ALSA' "$said") -eq 1 ]] && grep -qF "$file: " "$said" ||
            fail "--$how on $what: not one line naming the file: $(cat "$work/replay.out" "$work/replay.err")"
    done
done
echo "ok: ${#bad_replays[@]} replays that cannot be played, each one line and status 1 without a window"

# A good command line starts up, and stops at the missing display.
env -u DISPLAY XDG_CONFIG_HOME="$work/config" "$game" --window --stretch --mute --seed 7 >"$work/good.out" 2>"$work/good.err"
status=$?
[[ $status -eq 1 ]] || fail "a good command line without a display: status $status, not 1"
grep -q 'no X display' "$work/good.err" || fail "a good command line did not reach the start-up: $(head -2 "$work/good.err")"
echo "ok: a good command line goes on to the start-up"
echo "PASS"
