#!/usr/bin/env bash
# End to end, choosing the world from the options, with the keys a player
# presses: a seed typed on the worlds page plays that seed's world (its
# replay is named after it), and Again over the game that waits, asked for
# twice, plays the same world once more; both replays reproduce.
# Usage: e2e_worlds_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

CHOSEN=424242
replays=$XDG_STATE_HOME/crystalcore/replays
traced=$(dirname "$run_dir")/tests/e2e/crystalcore_traced
[[ -x $traced ]] || fail "no $traced"
GAME_ENV=(CRYSTALCORE_TRACE="$work/trace")

trace_has() {
    grep -qx -- "$1" "$work/trace" 2>/dev/null && return 0
    seen "the trace without '$1'"
    return 1
}
shows_page() {
    shot probe && holds menu "$work/probe.png" "$run_dir" --page "$1" ${2:+--focus "$2"}
}
# The replays folder holds $1 recordings of the chosen world.
recorded() {
    local n
    n=$(find "$replays" \( -name "*-seed-$CHOSEN.ccreplay" -o -name "*-seed-$CHOSEN-[0-9]*.ccreplay" \) 2>/dev/null | wc -l)
    ((n == $1)) && return 0
    seen "$n replays of seed $CHOSEN: $(find "$replays" -name '*.ccreplay' -printf '%f ' 2>&1)"
    return 1
}
to_worlds_page() {
    key F2
    within shows_page hub 0 || fail "F2 did not open the options' hub"
    key Down Down Down Down Down
    within shows_page hub 5 || fail "the focus did not reach the worlds"
    key Return
    within shows_page runs 1 || fail "the worlds page did not open with the focus on Again"
}

start_xvfb || fail "Xvfb did not start"
start_window_manager
make_game_dir "$traced"
start_game
to_menu

# --- A seed typed: its world.
to_worlds_page
key Down
within shows_page runs 2 || fail "the focus did not reach the seed"
key Return
digits=()
for ((i = 0; i < ${#CHOSEN}; ++i)); do digits+=("${CHOSEN:i:1}"); done
key "${digits[@]}"
key Return
within shows_game || fail "the seed typed did not start a game"
within recorded 1 || fail "the game is not the chosen seed's world"
note "seed $CHOSEN typed on the worlds page: its world is played"

# --- Again over the waiting game, asked twice: the same world anew.
to_worlds_page
key Return
within trace_has "note top Ends the waiting game: Enter again" || fail "Again over a waiting game did not ask first"
recorded 1 || fail "Again over a waiting game did not wait to be asked again"
key Return
within shows_game || fail "Again did not start a game"
within recorded 2 || fail "Again did not play the same world"
note "Again: the same world once more"
quit_from_game

# A name taken in the same second gets -2: either way, every recording of the world.
shopt -s nullglob
for file in "$replays"/*-seed-"$CHOSEN".ccreplay "$replays"/*-seed-"$CHOSEN"-[0-9]*.ccreplay; do
    out=$(env -u DISPLAY "$game_dir/crystalcore" --verify "$file") || fail "--verify $file: status $?: $out"
    [[ ${out%%$'\n'*} == *"seed $CHOSEN,"*reproduces ]] || fail "--verify said: $out"
done
echo "ok: a seed typed plays its world, and Again plays it again"
