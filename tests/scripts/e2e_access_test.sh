#!/usr/bin/env bash
# End to end, the accessibility choices of the real program under a window
# manager, with the keys a player presses: each set on the options' page of
# its own and saved at once; in the game the still view, the still minimap
# and the safe colours are what it draws with, one tap of Control fires
# until the next, one tap of Up walks on; the game's replay reproduces.
# Usage: e2e_access_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200  # a world without robots near the start
traced=$(dirname "$run_dir")/tests/e2e/crystalcore_traced
[[ -x $traced ]] || fail "no $traced"
GAME_ENV=(CRYSTALCORE_TRACE="$work/trace")
file=$XDG_CONFIG_HOME/crystalcore/settings
HELD_UP=4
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
# The held keys of the trace's last keys line have bit $1 set (or clear, with $2 = clear).
last_keys() {
    local held
    held=$(awk '$1 == "keys" { h = $3 } END { print h + 0 }' "$work/trace" 2>/dev/null)
    if [[ ${2:-set} == set ]]; then
        (((held / $1) % 2 == 1)) && return 0
    else
        (((held / $1) % 2 == 0)) && return 0
    fi
    seen "the last held keys $held"
    return 1
}
# The game has played $1 ticks more than when $2 lines of the trace were there.
ticks_on() {
    local digests
    digests=$(tail -n +"$(($2 + 1))" "$work/trace" 2>/dev/null | grep -c ' digest ')
    ((digests * 60 >= $1)) && return 0
    seen "$digests digest lines since"
    return 1
}

start_xvfb || fail "Xvfb did not start"
start_window_manager
make_game_dir "$traced"
start_game
to_menu

# --- Each choice on the accessibility page: Right changes it, saved at once.
shows_page() {
    shot probe && holds menu "$work/probe.png" "$run_dir" --page "$1" ${2:+--focus "$2"}
}
key F2
within shows_page hub 0 || fail "F2 in the menu did not open the options' hub"
key Down Down Down Down
within shows_page hub 4 || fail "the focus did not reach Accessibility"
key Return
within shows_page access 0 || fail "Accessibility did not open its page"
for line in view=north minimap=north colours=safe fire_mode=toggle walk_mode=toggle; do
    key Right
    within file_has "$line" || fail "Right on the accessibility page did not save $line"
    key Down
done
key Escape
key Escape
within shows_menu_pills || fail "Escape twice did not lead back to the menu"
note "the five choices saved: $(grep -E '^(view|minimap|colours|fire_mode|walk_mode)=' "$file" | tr '\n' ' ')"

# --- In the game: drawn with what was chosen; a tap fires and walks on.
key Return
# (The still view puts the robot in the middle, turned as it faces: the
# trace says the game plays, and how it is drawn.)
within trace_has "view 1 1 1" || fail "the game is not drawn with the still view, the still minimap and safe colours"
key Control_L
within last_keys "$HELD_FIRE" || fail "a tap of Control did not start the fire"
lines=$(wc -l <"$work/trace")
within ticks_on 120 "$lines" || fail "the game did not go on"
last_keys "$HELD_FIRE" || fail "the fire stopped by itself"
key Control_L
within last_keys "$HELD_FIRE" clear || fail "a second tap of Control did not stop the fire"
key Up
within last_keys "$HELD_UP" || fail "a tap of Up did not start walking"
lines=$(wc -l <"$work/trace")
within ticks_on 60 "$lines" || fail "the game did not go on"
last_keys "$HELD_UP" || fail "walking stopped by itself"
note "in the game: the still view, the still minimap and safe colours; fire and walking by one tap each"

quit_from_game
replays=("$XDG_STATE_HOME"/crystalcore/replays/*.ccreplay)
[[ -f ${replays[0]} ]] || fail "no replay recorded"
verdict=$("$game_dir/crystalcore" --verify "${replays[0]}" 2>&1) || fail "the replay does not reproduce: $verdict"
grep -q "reproduces" <<<"$verdict" || fail "--verify said: $verdict"
note "the game played by toggles reproduces: $verdict"
echo "ok: the accessibility choices set in the options and felt in the game"
