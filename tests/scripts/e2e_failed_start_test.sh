#!/usr/bin/env bash
# End to end, a start that fails: with one data file missing or damaged, the
# real program started from another directory prints its data path line,
# shows "Initialization failed." in the library's message box, names the
# file on standard error and ends with status 1.
# Usage: e2e_failed_start_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

start_xvfb || fail "Xvfb did not start"
make_home

use_message_stand_in

# file | what is done to it
cases=(
    "robo.bmp   missing"
    "jelly.bmp  truncated"
    "gameover.bmp garbage"
    "fire.wav   empty"
    "mars.mid   garbage"
    "intro.txt  missing"
)

for entry in "${cases[@]}"; do
    read -r file damage <<<"$entry"
    rm -rf "$game_dir" "$work/message"
    make_game_dir
    target=$game_dir/$file
    case $damage in
    missing) rm "$target" ;;
    empty) : >"$target" ;;
    truncated) head -c "$(($(stat -c %s "$target") / 2))" "$target" >"$work/half" && mv "$work/half" "$target" ;;
    garbage) yes "not a data file" | head -c 2000 >"$target" ;;
    esac

    mkdir -p "$work/elsewhere"
    (cd "$work/elsewhere" && HOME=$work/home timeout "$wait_limit" "$game_dir/crystalcore") >"$work/game.out" 2>"$work/game.err"
    status=$?
    [[ $status -eq 1 ]] || fail "$file $damage: status $status"
    [[ $(cat "$work/game.out") == "Data path: $game_dir/" ]] || fail "$file $damage: standard output $(cat "$work/game.out")"
    [[ $(cat "$work/message" 2>/dev/null) == "Initialization failed."* ]] || fail "$file $damage: no failure message"
    grep -q "could not load $target" "$work/game.err" || fail "$file $damage: standard error does not name the file"
    note "$file $damage: the message, the file named, status 1"
done
echo "PASS"
