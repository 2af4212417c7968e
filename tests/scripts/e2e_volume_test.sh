#!/usr/bin/env bash
# End to end, the volumes of the settings file heard: everything the game
# plays is captured (see make_home in testlib.sh). With music_volume=0 the
# menu is silent though Music is on; with the music off, firing in the game
# is heard at effects_volume=100 and not at effects_volume=0.
#
# The game starts in a world without robots near the start (a fixed seed), so
# that the player's own shots are all there is to hear in the game.
# Usage: e2e_volume_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200
start_xvfb || fail "Xvfb did not start"
make_game_dir
mkdir -p "$XDG_CONFIG_HOME/crystalcore"
settings=$XDG_CONFIG_HOME/crystalcore/settings

# --- The music at volume 0: silence in the menu, Music on all the same.
printf 'music=on\nmusic_volume=0\n' >"$settings"
start_game
to_menu
level=$(listen 2)
silent "$level" || fail "music heard in the menu at music_volume=0 (RMS $level)"
note "music_volume=0: the menu is silent (RMS $level)"
quit_from_menu

# --- Firing with the music off, at each effects volume: RMS while Control is held.
fire_level() {
    printf 'music=off\neffects_volume=%s\n' "$1" >"$settings"
    start_game
    to_menu
    key Return
    within shows_game || fail "Play did not start the game"
    key_down Control_L
    level=$(listen 2)
    key_up Control_L
    quit_from_game
}
fire_level 100
loud "$level" || fail "no shots heard at effects_volume=100 (RMS $level)"
note "effects_volume=100: the shots are heard (RMS $level)"
fire_level 0
silent "$level" || fail "shots heard at effects_volume=0 (RMS $level)"
note "effects_volume=0: the shots are silent (RMS $level)"
echo "PASS"
