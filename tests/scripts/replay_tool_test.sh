#!/usr/bin/env bash
# The replay tool as a bug report would use it: the same seed and script print
# the same digests and sounds on every run, and a bad command line is refused
# with a reason and status 2.
# Usage: replay_tool_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
replay=$(dirname "$run_dir")/tools/replay/replay
source "$source_dir/tests/scripts/testlib.sh"

script="0-900:UP+CTRL,200-260:LEFT,400-700:RIGHT+UP,800-1999:DOWN"
"$replay" 17 2000 "$script" --every 250 --check >"$work/a" || fail "first run: status $?"
"$replay" 17 2000 "$script" --every 250 --check >"$work/b" || fail "second run: status $?"
cmp -s "$work/a" "$work/b" || fail "two runs differ"
[[ $(grep -c '^tick .* digest ' "$work/a") -eq 8 ]] || fail "expected 8 digest lines"
grep -q '^sound 0 step volume 155 pan 100 frequency 10[0-4][0-9]$' "$work/a" || fail "no footstep on the first tick"
grep -q '^sound 0 fire volume 255 pan 128 frequency 1[0-9][0-9][0-9]$' "$work/a" || fail "no shot on the first tick"

"$replay" 18 2000 "$script" --every 250 --quiet >"$work/c" || fail "other seed: status $?"
grep -q '^sound' "$work/c" && fail "--quiet printed sounds"
[[ $(tail -n1 "$work/a") != $(tail -n1 "$work/c") ]] || fail "another seed gave the same game"

for args in "" "17" "x 10" "17 -5" "17 10 0-5:JUMP" "17 10 '' --every 0" "17 10 '' extra"; do
    eval "\"$replay\" $args" >/dev/null 2>"$work/err"
    status=$?
    [[ $status -eq 2 ]] || fail "'$args' gave status $status"
    grep -q '^replay: ' "$work/err" || fail "'$args' gave no reason"
done
echo PASS
