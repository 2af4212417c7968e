#!/usr/bin/env bash
# End to end, replays: a game played to the crystal in the real program is
# recorded in the replays folder; --verify reproduces it, and the same game
# in the first format (which names the game's version, not its rules); --play shows it
# from its first tick to the same last frame under the win banner (the line
# under it aside), leaves it two seconds, opens the menu, and writes no
# records; a flipped key departs; a file cut before its ending is unfinished
# to --verify and plays up to where it ends; a game walked by toggle
# reproduces too.
#
# The game is the shipped main and game library with its worlds rearranged
# (tests/e2e/arranged_world.cpp): the start a few steps below the crystal, so
# that Up alone wins in seconds. Its replays are played by the same build.
# Usage: e2e_replay_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200
start_xvfb || fail "Xvfb did not start"
make_game_dir "$(dirname "$run_dir")/tests/e2e/crystalcore_crystal"
game=$game_dir/crystalcore
replays=$XDG_STATE_HOME/crystalcore/replays
records=$XDG_DATA_HOME/crystalcore/records

# --- A game won, as a player plays it.
start_game
to_menu
key Return
within shows_game || fail "Play did not start the game"
key_down Up
within shows_game --banner congrats || fail "no win with Up held"
key_up Up
within settled won || fail "the won game does not stand still"
quit_from_game
file=$(ls "$replays"/*.ccreplay 2>/dev/null)
[[ $(wc -l <<<"$file") -eq 1 && -s $file ]] || fail "not one replay in $replays: $(ls "$replays" 2>&1)"
[[ $(basename "$file") =~ ^[0-9]{8}-[0-9]{6}-seed-$SEED\.ccreplay$ ]] || fail "the replay's name: $(basename "$file")"
note "the game is recorded as $(basename "$file")"

# --- Verified headless: the verdict, then a line for each split. The start
# lies inside every ring, so the first tick passes all five gaps.
said=$(env -u DISPLAY "$game" --verify "$file") || fail "--verify: status $?: $said"
line=$(head -n1 <<<"$said")
[[ $line == "$file: seed $SEED, "*" ticks ("*"), won, reproduces" ]] || fail "--verify said: $said"
note "--verify: $line"
ticks=${line#*, }
ticks=${ticks%% ticks*}
expected_splits=$(for ring in 1 2 3 4 5; do echo "split $ring, ring $ring's gap: tick 1 (0:00.01)"; done)
[[ $(sed -n '2,6p' <<<"$said") == "$expected_splits" && $(tail -n +7 <<<"$said") == "split 6, the crystal: tick $ticks ("*")" ]] ||
    fail "--verify's splits: $said"
note "--verify's splits: the five gaps at tick 1, the crystal at tick $ticks"
tool=$(dirname "$run_dir")/tools/replay/replay
"$tool" "$file" --quiet | tail -n1 | grep -q "^tick $((ticks - 1)) digest " ||
    fail "tools/replay does not play the file to its last tick"
note "tools/replay plays the same file"
# The first format: the same game without its rules' version, as 0.1.0 wrote it.
{ printf 'CCREPLAY\x01'; tail -c +11 "$file"; } >"$work/first-format.ccreplay"
line=$(env -u DISPLAY "$game" --verify "$work/first-format.ccreplay" | head -n1) ||
    fail "--verify of the first format: status $?: $line"
[[ $line == *", won, reproduces" ]] || fail "--verify of the first format said: $line"
note "the first format: $line"

# --- Watched: the same last frame, then the menu; the records untouched.
cp "$records" "$work/records-before"
start_game --play "$file"
within shows_game --banner congrats || fail "--play never reached the win banner"
within settled replayed || fail "the replay's end does not stand still"
# The line under the banner says whose it is; everything else is the same.
check same "$work/won.png" "$work/replayed.png" --box 0,0,320,140
check same "$work/won.png" "$work/replayed.png" --box 0,160,320,240
within shows_menu_pills || fail "--play did not end in the menu"
cmp -s "$records" "$work/records-before" || fail "watching a replay changed the records"
kept=("$replays"/*)
((${#kept[@]} == 1)) || fail "watching a replay recorded it again"
quit_from_menu
note "--play: the recorded game to the same last frame, then the menu; no records written"

# --- A flipped key departs: the first run's keys, Up, become Down.
version_len=$(od -An -tu1 -j10 -N1 "$file" | tr -d ' ')
first_run=$((8 + 1 + 1 + 1 + version_len + 4))
cp "$file" "$work/flipped.ccreplay"
printf '\x08' | dd of="$work/flipped.ccreplay" bs=1 seek="$first_run" conv=notrunc status=none
line=$(env -u DISPLAY "$game" --verify "$work/flipped.ccreplay") && fail "--verify of a flipped key: status 0: $line"
[[ $line == *departs* ]] || fail "--verify of a flipped key said: $line"
note "a flipped key: $line"

# --- Cut before its ending: unfinished to --verify, and it plays to its end.
size=$(stat -c %s "$file")
head -c $((size - 12)) "$file" >"$work/cut.ccreplay"
line=$(env -u DISPLAY "$game" --verify "$work/cut.ccreplay") && fail "--verify of a cut file: status 0: $line"
[[ $line == *"cut short"* ]] || fail "--verify of a cut file said: $line"
start_game --play "$work/cut.ccreplay"
within shows_menu_pills || fail "a cut replay did not play to its end and the menu"
quit_from_menu
note "cut before its ending: $line; --play shows it to its end"
# --- Stopped from outside mid-game (the session ending, a kill): status 0,
# and the replay has its ending, unfinished, and reproduces.
rm -f "$replays"/*.ccreplay
start_game
to_menu
key Return
within shows_game || fail "Play did not start the game"
shot before-turn
key_down Left
within changed_from before-turn "" after-turn || fail "the game's picture does not turn"
key_up Left
kill -TERM "$game_pid"
wait_game_end
[[ $status -eq 0 ]] || fail "status $status after SIGTERM in the game"
grep -q 'Shutting down' "$work/game.err" && fail "the library's own handler took the signal"
file=$(ls "$replays"/*.ccreplay 2>/dev/null)
[[ $(wc -l <<<"$file") -eq 1 && -s $file ]] || fail "not one replay after SIGTERM: $(ls "$replays" 2>&1)"
said=$(env -u DISPLAY "$game" --verify "$file") || fail "--verify after SIGTERM: status $?: $said"
line=$(head -n1 <<<"$said")
[[ $line == *", unfinished, reproduces" ]] || fail "--verify after SIGTERM said: $said"
note "SIGTERM in the game: status 0; $line"

# --- Walking by toggle: one tap of Up walks the robot to the crystal, and the
# replay, which holds what the rules read, reproduces.
rm -f "$replays"/*.ccreplay
mkdir -p "$XDG_CONFIG_HOME/crystalcore"
printf 'walk_mode=toggle\n' >"$XDG_CONFIG_HOME/crystalcore/settings"
start_game
to_menu
key Return
within shows_game || fail "Play did not start the game"
key Up
within shows_game --banner congrats || fail "no win after one tap of Up with walking by toggle"
within settled toggled || fail "the won game does not stand still"
quit_from_game
file=$(ls "$replays"/*.ccreplay 2>/dev/null)
out=$(env -u DISPLAY "$game" --verify "$file") || fail "--verify of the toggled game: status $?: $out"
line=${out%%$'\n'*}
[[ $line == *", won, reproduces" ]] || fail "--verify of the toggled game said: $line"
rm -f "$XDG_CONFIG_HOME/crystalcore/settings"
note "walking by toggle: one tap walks to the crystal; $line"
echo "PASS"
