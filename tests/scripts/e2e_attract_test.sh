#!/usr/bin/env bash
# End to end, the menu's show of a recorded game: after the idle time with
# nothing in the input (CRYSTALCORE_IDLE_SECONDS, set here to two seconds,
# shortens the minute) the menu plays the game shipped beside the data files,
# with its line along the bottom; a key ends it at once and the menu is back,
# and it is not shown again until the player has done something and then
# left the menu alone as long again; a pointer moved is something, and any
# key ends the second show too. With attract=off in the settings the menu
# stays still.
# Usage: e2e_attract_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

IDLE=2
start_xvfb || fail "Xvfb did not start"
make_game_dir
[[ -s $game_dir/show.ccreplay ]] || fail "no show.ccreplay beside the game"
GAME_ENV=("CRYSTALCORE_IDLE_SECONDS=$IDLE")

# A game on the screen, shown by the menu: the line says so.
shows_the_show() {
    shows_game --player any --show-line yes
}

start_game
to_menu
within shows_the_show || fail "the menu did not show a recorded game after $IDLE idle seconds"
note "after $IDLE idle seconds the menu shows a recorded game, with its line"
key x
within shows_menu_pills || fail "a key did not end the show"
note "a key ends the show at once"
# No loop: without input, no second show for twice the idle time.
settled menu-after || fail "the menu does not stand still after the show"
stays_same menu-after $((2 * IDLE)) || fail "the menu showed a game again with no input in between"
note "no second show without input"
# Input, then an idle time again: the show comes back.
point_at 100 100
within shows_the_show || fail "no show after the pointer moved and the menu was left alone again"
key space
within shows_menu_pills || fail "Space did not end the second show"
note "a pointer moved and another idle time: shown again, and ended by a key"
quit_from_menu

# attract=off: the menu stays still.
mkdir -p "$XDG_CONFIG_HOME/crystalcore"
printf 'attract=off\n' >>"$XDG_CONFIG_HOME/crystalcore/settings"
start_game
to_menu
settled menu-still || fail "the menu does not stand still"
stays_same menu-still $((2 * IDLE)) || fail "attract=off: the menu showed a game"
note "attract=off: the menu stays still"
quit_from_menu
echo "PASS"
