#!/usr/bin/env bash
# End to end, the end of a game: a game played until it is lost shows the
# game-over banner over an empty energy bar, and one played into the crystal's
# cell shows the win banner; either way a line under the banner gives the
# time played (and the best time, or the robots destroyed), the records file
# counts the game, the world stands still under the banner, Escape leads to
# the menu and the next Play starts a new world (no banner, energy again, a
# new picture).
#
# The real program's first world is hundreds of pixels from the nearest robot
# and its outer robots are slow and poor shots: losing takes minutes of play
# and the time it takes varies widely with the timing of every key. So both
# cases run the shipped main and game library with the new world rearranged
# (tests/e2e/arranged_world.cpp): level-6 robots around the start, or the
# start a few steps below the crystal. The banners are still reached by the
# rules of the running program, under X, from real key presses.
# Usage: e2e_end_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"
arranged=$(dirname "$run_dir")/tests/e2e

start_xvfb || fail "Xvfb did not start"

# records_hold LINE...: the records file has a whole line matching each (grep -x).
records_hold() {
    local line
    for line in "$@"; do
        grep -qx "$line" "$records" 2>/dev/null || return 1
    done
}

# build | keys held while waiting | how many times the wait limit the
# banner may take (the crowd takes minutes on a slow machine) | banner |
# energy bar under it | the energy bar of the next game | the player's robot
# (among robots, which are drawn over it, it may be hidden)
cases=(
    "crystalcore_crowd    -  4 gameover empty some any"
    "crystalcore_crystal  Up 1 congrats full  full upright"
)

for entry in "${cases[@]}"; do
    read -r build keys waits banner bar next_bar player <<<"$entry"
    echo "--- $build: $banner"
    rm -rf "$game_dir"
    make_game_dir "$arranged/$build"
    start_game
    to_menu
    key Return
    within shows_game || fail "Play did not start the game"
    shot "$banner-start"

    [[ $keys != - ]] && xdotool keydown "$keys"
    wait_limit=$((waits * wait_limit)) within shows_game --banner "$banner" --player any ||
        fail "no $banner banner within $((waits * wait_limit)) s"
    [[ $keys != - ]] && xdotool keyup "$keys"
    shot "$banner"
    check game "$work/$banner.png" "$run_dir" --banner "$banner" --energy "$bar" --player "$player" --note yes
    keep "$banner"
    records=$XDG_DATA_HOME/crystalcore/records
    # Saved by the game's saving thread, a moment after the game's end.
    if [[ $banner == congrats ]]; then
        within records_hold 'games_won=1' 'best_ticks=[1-9][0-9]*' ||
            fail "the records do not hold the won game and its time: $(cat "$records" 2>&1)"
        "$game_dir/crystalcore" --records | grep -q '^best time to the crystal: [0-9]*:[0-9][0-9]\.[0-9][0-9] (seed ' ||
            fail "--records shows no best time"
    else
        within records_hold 'games_lost=1' || fail "the records do not hold the lost game: $(cat "$records" 2>&1)"
    fi

    # The world stands still under the banner: every picture for a second
    # the same.
    stays_same "$banner" 1 || fail "the world under the $banner banner does not stand still"

    # Escape, Play: a new world, not the ended one.
    key Escape
    within shows_menu_pills || fail "Escape did not lead to the menu"
    key Return
    within shows_game --banner none --energy "$next_bar" --player "$player" ||
        fail "Play after the $banner did not start a new game"
    shot "$banner-next"
    check game "$work/$banner-next.png" "$run_dir" --banner none --energy "$next_bar" --player "$player"
    check differ "$work/$banner.png" "$work/$banner-next.png" --box 0,90,320,170
    note "$banner: the banner over a still world, then a new world"

    quit_from_game
done
echo "PASS"
