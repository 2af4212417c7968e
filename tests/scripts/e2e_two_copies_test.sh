#!/usr/bin/env bash
# End to end, two copies of the game at once with one home, as after a double
# click on a slow desktop or with two screens: each on a display of its own,
# both started (and their records and settings read) before either plays.
# Each plays a game to the crystal and changes an option (Music off in one,
# Fullscreen off in the other), then both quit. The records count both games
# with the better of the two times, the settings file holds both changes, and
# each game has a replay of its own that verifies.
#
# The game is the shipped main and game library with its worlds rearranged
# (tests/e2e/arranged_world.cpp): the start a few steps below the crystal, so
# that Up alone wins in seconds.
# Usage: e2e_two_copies_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"
fail_shows_logs=1

SEED=1704067200
start_xvfb || fail "Xvfb did not start"
xvfb_on || fail "a second Xvfb did not start"
extra_pids+=("$last_xvfb_pid")
declare -A displays=([a]=$DISPLAY [b]=$last_display) pids=()
make_game_dir "$(dirname "$run_dir")/tests/e2e/crystalcore_crystal"
game=$game_dir/crystalcore
records=$XDG_DATA_HOME/crystalcore/records
settings=$XDG_CONFIG_HOME/crystalcore/settings
replays=$XDG_STATE_HOME/crystalcore/replays

# turn_to NAME: the input and the captures go to copy NAME (a or b) from now on.
turn_to() {
    export DISPLAY=${displays[$1]}
    game_pid=${pids[$1]}
    within find_game_window || fail "no picture window of copy $1"
}

# The copy's game, from Play to the win banner and back to the menu.
play_to_the_crystal() {
    key Return
    within shows_game || fail "$1: Play did not start the game"
    key_down Up
    within shows_game --banner congrats || fail "$1: no win with Up held"
    key_up Up
    within settled "won-$1" || fail "$1: the won game does not stand still"
    key Escape
    within shows_menu_pills || fail "$1: Escape after the win did not lead to the menu"
}

# The records file's value of key $1.
record() {
    sed -n "s/^$1=//p" "$records" 2>/dev/null
}
records_count_both() {
    [[ $(record games_started) == 2 && $(record games_won) == 2 ]] && return 0
    seen "the records: $(tr '\n' ' ' <"$records" 2>/dev/null)"
    return 1
}
settings_hold_both() {
    [[ $(grep -E '^(music|fullscreen|stretch)=' "$settings" 2>/dev/null | tr '\n' ' ') == \
        "music=off fullscreen=off stretch=off " ]] && return 0
    seen "the settings: $(tr '\n' ' ' <"$settings" 2>/dev/null)"
    return 1
}

# --- Both copies up, in their menus, before either has saved anything.
for copy in a b; do
    export DISPLAY=${displays[$copy]}
    GAME_LOG=game-$copy start_game
    pids[$copy]=$game_pid
    extra_pids+=("$game_pid")
    to_menu
done
[[ ! -e $records && ! -e $settings ]] || fail "records or settings written before anything happened"
note "two copies in their menus, one home"

# --- Each plays to the crystal and changes an option of its own.
turn_to a
play_to_the_crystal a
choose 1
turn_to b
play_to_the_crystal b
choose 2
refind_window 320 240
within records_count_both || fail "the records do not count both games"
within settings_hold_both || fail "the settings file lost a change"
note "while both run: the records count both games, the settings hold both changes"

# --- Both quit.
for copy in a b; do
    turn_to "$copy"
    quit_from_menu
done
for copy in a b; do
    ! grep -q "cannot save" "$work/game-$copy.err" || fail "copy $copy: $(grep "cannot save" "$work/game-$copy.err")"
done

# --- Each game has a replay of its own, and both reproduce.
mapfile -t files < <(ls "$replays"/*.ccreplay 2>/dev/null)
((${#files[@]} == 2)) || fail "not two replays in $replays: $(ls "$replays" 2>&1)"
best=
for file in "${files[@]}"; do
    said=$(env -u DISPLAY "$game" --verify "$file") || fail "--verify: status $?: $said"
    line=$(head -n1 <<<"$said")
    [[ $line == "$file: seed $SEED, "*" ticks ("*"), won, reproduces" ]] || fail "--verify said: $said"
    ticks=${line#*, }
    ticks=${ticks%% ticks*}
    [[ -z $best ]] || ((ticks < best)) && best=$ticks
done
note "two replays, both reproduce: $(basename -a "${files[@]}" | tr '\n' ' ')"

# --- What a player sees: both games, the better time.
out=$(env -u DISPLAY "$game" --records) || fail "--records: status $?"
grep -qx "games started: 2" <<<"$out" && grep -qx "games won: 2" <<<"$out" ||
    fail "--records does not count both games: $out"
[[ $(record best_ticks) == "$best" ]] || fail "the best time is not the better of the two ($best): $(record best_ticks)"
note "--records: $(tr '\n' ';' <<<"$out")"
echo "PASS"
