#!/usr/bin/env bash
# End to end, the Music option chosen with the mouse and heard: everything
# the game plays is captured (see make_home in testlib.sh). A click on the
# Music pill redraws only that pill and the music stops; it stays stopped in
# the game; a second click brings it back, in the menu and in the game.
#
# The game starts in a world without robots near the start (a fixed seed),
# so standing still there the music is all there is to hear.
# Usage: e2e_music_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

MUSIC_BOX=0,57,320,92

# A click on Music from capture $1: the picture changes in the Music pill
# (y 57..91), kept as $2, and nowhere else.
click_music() {
    click_item 1
    within changed_from "$1" "$MUSIC_BOX" "$2" || fail "a click on Music did not change its label"
    check same "$work/$1.png" "$work/$2.png" --box 0,0,320,57
    check same "$work/$1.png" "$work/$2.png" --box 0,92,320,240
}

SEED=1704067200
start_xvfb || fail "Xvfb did not start"
[[ -f $run_dir/mars.mid ]] || fail "no music in $run_dir"
make_game_dir
start_game
to_menu

level=$(listen 2)
loud "$level" || fail "no music in the menu (RMS $level)"
note "the menu plays music (RMS $level)"

# --- A click on Music: only its pill changes, and the music stops.
point_at 160 80
focus_on 1
shot music-on
click_music music-on music-off
level=$(listen 2)
silent "$level" || fail "music heard after a click on Music (RMS $level)"
note "a click on Music: its label redrawn, silence (RMS $level)"

# --- The game with the music off: still silent.
click_item 0
within shows_game || fail "Play did not start the game"
level=$(listen 2)
silent "$level" || fail "music heard in the game with Music off (RMS $level)"
note "the game with Music off: silence (RMS $level)"

# --- Back in the menu, a click on Music: the label as it was, the music back.
key Escape
within shows_menu_pills || fail "Escape did not lead to the menu"
point_at 160 80
focus_on 1
shot music-off-again
click_music music-off-again music-on-again
check same "$work/music-on.png" "$work/music-on-again.png"
level=$(listen 2)
loud "$level" || fail "no music after a second click on Music (RMS $level)"
note "a second click on Music: the label back, music again (RMS $level)"

# --- And in the game, more quietly but heard.
click_item 0
within shows_game || fail "Play did not lead back to the game"
level=$(listen 2)
loud "$level" || fail "no music in the game (RMS $level)"
note "the game plays the music (RMS $level)"

quit_from_game
echo "PASS"
