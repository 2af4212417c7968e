#!/usr/bin/env bash
# End to end, the world of the day under a changed clock (libfaketime, as
# `faketime` preloads it): two starts with --daily on one UTC date play one
# world, the next date another, each the FNV-1a hash of its date's text, and
# the last of --seed and --daily wins.
# Usage: e2e_daily_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[[ -f $faketime_lib ]] || fail "no $faketime_lib (Debian's faketime)"
start_xvfb || fail "Xvfb did not start"
make_game_dir
replays=$XDG_STATE_HOME/crystalcore/replays

# The seed of a date's world, worked out here: FNV-1a of "YYYY-MM-DD".
fnv() {
    python3 -c 'import sys
h = 2166136261
for c in sys.argv[1].encode():
    h = ((h ^ c) * 16777619) & 0xFFFFFFFF
print(h)' "$1"
}

# played_seed "YYYY-MM-DD HH:MM:SS" ARGS...: starts the game at that UTC time
# with ARGS, plays a moment of its first world, quits, and prints the seed
# its replay names.
played_seed() {
    local when=$1
    shift
    rm -f "$replays"/*.ccreplay
    GAME_ENV=(TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME="@$when" FAKETIME_DONT_FAKE_MONOTONIC=1)
    start_game "$@"
    to_menu
    key Return
    within shows_game || fail "Play did not start the game at $when"
    quit_from_game
    local file
    file=$(ls "$replays"/*.ccreplay 2>/dev/null) || fail "no replay at $when"
    [[ $(basename "$file") =~ -seed-([0-9]+)\.ccreplay$ ]] || fail "the replay's name: $file"
    echo "${BASH_REMATCH[1]}"
}

morning=$(played_seed "2026-12-18 00:00:05" --daily)
night=$(played_seed "2026-12-18 23:59:20" --daily)
next=$(played_seed "2026-12-19 00:00:05" --daily)
[[ $morning == "$(fnv 2026-12-18)" ]] || fail "2026-12-18's world: seed $morning, not $(fnv 2026-12-18)"
[[ $night == "$morning" ]] || fail "two starts on 2026-12-18: seeds $morning and $night"
[[ $next == "$(fnv 2026-12-19)" && $next != "$morning" ]] || fail "2026-12-19's world: seed $next"
note "2026-12-18: seed $morning at both ends of the day; 2026-12-19: seed $next"
seeded=$(played_seed "2026-12-18 12:00:00" --daily --seed 7)
daily=$(played_seed "2026-12-18 12:00:00" --seed 7 --daily)
[[ $seeded == 7 && $daily == "$morning" ]] || fail "the last of --seed and --daily: $seeded and $daily"
note "the last of --seed and --daily wins"
echo "PASS"
