#!/usr/bin/env bash
# End to end, the options of the real program under a window manager, with
# the keys a player presses:
#
# - F2 in the menu opens the options' hub, whose first item the options:
#   the effects volume and the game's speed move with Left, each saved in
#   the settings file at once; Escape goes back a page, and again to the menu.
# - F2 in the game opens them over the game, which waits: fire is bound to Q
#   and the speed set to 50 %; back in the game, the timer asks for 30 ticks
#   a second (the traced build's probe) and Q fires. No new game was started
#   on the way (the records count one).
# - The game's replay, played at 70 % and 50 % with fire on Q, reproduces
#   with --verify: the replay holds the actions, not the keys.
# Usage: e2e_options_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200  # a world without robots near the start
traced=$(dirname "$run_dir")/tests/e2e/crystalcore_traced
[[ -x $traced ]] || fail "no $traced"
GAME_ENV=(CRYSTALCORE_TRACE="$work/trace")
file=$XDG_CONFIG_HOME/crystalcore/settings
HELD_FIRE=16

file_has() {
    grep -qx -- "$1" "$file" 2>/dev/null && return 0
    seen "the settings file without $1"
    return 1
}
trace_has() {
    grep -qx -- "$1" "$work/trace" 2>/dev/null && return 0
    seen "the trace without '$1'"
    return 1
}
# A keys line of the trace after line $1 with the fire bit held.
fired_after() {
    tail -n +"$(($1 + 1))" "$work/trace" 2>/dev/null |
        awk -v f="$HELD_FIRE" '$1 == "keys" && int($3 / f) % 2 == 1 { found = 1 } END { exit !found }' && return 0
    seen "no keys line with fire held"
    return 1
}
# The options' page $1 (hub, options or controls) is up, the focus on item $2 when given.
shows_page() {
    shot probe && holds menu "$work/probe.png" "$run_dir" --page "$1" ${2:+--focus "$2"}
}
# Presses key $1, $2 times, each taken before the next (the settings file
# or the trace says what it did; the repeats are only the player's presses).
presses() {
    local i
    for ((i = 0; i < $2; ++i)); do key "$1" && pause 0.15; done
}

start_xvfb || fail "Xvfb did not start"
start_window_manager
make_game_dir "$traced"
start_game
to_menu

# --- From the menu: the effects volume down one step, the speed to 70 %.
key F2
within shows_page hub 0 || fail "F2 in the menu did not open the options' hub"
key Return
within shows_page options 0 || fail "Options in the hub did not open the options"
presses Down 1
key Left
within file_has "effects_volume=90" || fail "Left on the effects volume in the options changed no file"
presses Down 3
presses Left 3
within file_has "game_speed=70" || fail "the speed did not go to 70 % in the options"
key Escape
within shows_page hub 0 || fail "Escape in the options did not lead back to the hub"
key Escape
within shows_menu_pills || fail "Escape in the hub did not lead back to the menu"
note "the options from the menu: each change saved at once, Escape back to the menu"

# --- In the game at 70 %, then the options over it.
key Return  # Play has the focus
within trace_has "rate 42" || fail "the game at 70 % did not ask for 42 ticks a second"
within shows_game || fail "Play did not lead to the game"
key F2
within shows_page hub 0 || fail "F2 in the game did not open the options"
key Return
within shows_page options 0 || fail "Options in the hub did not open the options"
presses Down 4
presses Left 2
within file_has "game_speed=50" || fail "the speed did not go to 50 % in the options over the game"
key Escape
within shows_page hub 0 || fail "Escape in the options did not lead back to the hub"
presses Down 1
key Return  # Controls
within shows_page controls 0 || fail "Controls did not open the controls"
presses Down 4
within shows_page controls 4 || fail "the focus did not reach Fire"
key Return  # Fire: the next key
key q
within file_has "keys_fire=q" || fail "Q pressed for Fire was not kept"
key Escape
within shows_page hub 1 || fail "Escape in the controls did not lead back to the hub"
key Escape
within trace_has "rate 30" || fail "back in the game at 50 %, the timer was not asked for 30 ticks a second"
within shows_game || fail "Escape twice did not lead back to the game"
note "the options over the game: fire on Q, the speed at 50 %, the timer at 30 ticks a second"

lines=$(wc -l <"$work/trace")
key_down q
within fired_after "$lines" || { key_up q; fail "Q held in the game did not fire"; }
key_up q
note "Q fires in the game"

quit_from_game
records=$(HOME=$work/home "$game_dir/crystalcore" --records 2>&1)
grep -q "games started: 1" <<<"$records" || fail "a new game was started on the way back: $records"

replays=("$XDG_STATE_HOME"/crystalcore/replays/*.ccreplay)
[[ -f ${replays[0]} ]] || fail "no replay recorded"
verdict=$("$game_dir/crystalcore" --verify "${replays[0]}" 2>&1) || fail "the replay does not reproduce: $verdict"
grep -q "reproduces" <<<"$verdict" || fail "--verify said: $verdict"
note "the replay at 70 % and 50 % with fire on Q reproduces: $verdict"
echo "ok: the options from the menu and the game, kept, used and replayed"
