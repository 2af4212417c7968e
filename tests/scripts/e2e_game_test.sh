#!/usr/bin/env bash
# End to end, playing: a mouse click on Play enters the game; its frame shows
# terrain, the player's robot upright at the focus point, the energy bar
# drawn from jelly.bmp and the minimap with its border; F shows and hides the
# frame counter; fire sends shots out ahead of the robot; walking and turning
# change the picture and the robot stays upright at the focus point; Escape
# and the window's close button each lead back to the menu, and Play resumes
# the same game (the same picture as before); Escape in the menu quits with
# status 0.
#
# The game is started with the seed of a world that has no robot near the
# start (--seed), so nothing moves in the picture unless the test moves it.
# Usage: e2e_game_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200
start_xvfb || fail "Xvfb did not start"
make_game_dir
start_game
to_menu

# --- A click on the Play pill: the game, the start of a new world.
click_item 0
within shows_game || fail "a click on Play did not start the game"
within settled game-start || fail "the new game does not stand still"
check game "$work/game-start.png" "$run_dir" --energy full --banner none

# --- F: the frame counter at the top right, and nothing else changes; F again hides it.
key f
within eval 'shot game-counter && holds counter "$work/game-counter.png" "$work/game-start.png"' ||
    fail "F shows no frame counter"
check counter "$work/game-counter.png" "$work/game-start.png"
key f
within settled_as game-no-counter game-start ||
    fail "F again does not hide the frame counter, or the game does not stand still"

# --- Fire: shots of the player's colour leave ahead of the robot.
xdotool keydown Control_L
within eval 'shot game-firing && holds shots "$work/game-start.png" "$work/game-firing.png" "$run_dir"'
xdotool keyup Control_L
check shots "$work/game-start.png" "$work/game-firing.png" "$run_dir"
keep game-firing game
within settled game-after-fire || fail "the shots did not leave the picture"

# --- Walking and turning: the terrain moves and turns, so does the minimap;
# the robot stays upright at the focus point.
hold_until_changed Up 0.6 game-after-fire 0,90,320,170 || fail "Up did not move the view"
within settled game-walked || fail "the game does not stand still after walking"
check differ "$work/game-after-fire.png" "$work/game-walked.png" --box 0,90,320,170
check game "$work/game-walked.png" "$run_dir" --energy full --banner none
hold_until_changed Left 1.0 game-walked 0,0,64,64 || fail "Left did not turn the minimap"
within settled game-turned || fail "the game does not stand still after turning"
check differ "$work/game-walked.png" "$work/game-turned.png" --box 0,90,320,170
check differ "$work/game-walked.png" "$work/game-turned.png" --box 0,0,64,64
check game "$work/game-turned.png" "$run_dir" --energy full --banner none
note "walking and turning move the view around the upright robot"

# --- Escape: the menu; Play: the same game, as it was.
key Escape
within shows_menu_pills || fail "Escape in the game did not lead to the menu"
within focus_is 0 || fail "Play lost the focus"
key Return
within shows_game || fail "Play did not lead back to the game"
within settled game-resumed || fail "the resumed game does not stand still"
check same "$work/game-turned.png" "$work/game-resumed.png"
note "Escape and Play: the same game goes on"

# --- The close button in the game: the menu too; Play resumes again.
press_close_button
within shows_menu_pills || fail "the close button in the game did not lead to the menu"
key Return
within shows_game || fail "Play did not lead back to the game"
within settled game-after-close || fail "the resumed game does not stand still"
check same "$work/game-turned.png" "$work/game-after-close.png"
note "the close button and Play: the same game goes on"

# --- Escape to the menu, Escape there: Quit.
quit_from_game
echo "PASS"
