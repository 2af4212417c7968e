// What the game and the data generator agree on about the pictures: how the
// robot and laser sheets are laid out. Free of the library, so that the
// generator (tools/datagen) can include it too.
#pragma once

// Robot levels, one row of each sheet a level: row 0 is the player, rows 1..6
// the enemy robots from the rim inwards.
constexpr int ROBOT_LEVELS = 7;
// robo.bmp: ROBOT_LEVELS rows of ROBOT_FRAMES_PER_ROW square frames.
constexpr int ROBOT_FRAMES_PER_ROW = 10;
constexpr int ROBOT_FRAME_SIZE = 48;
// laser.bmp: one row of ROBOT_LEVELS square frames, one a level.
constexpr int LASER_FRAME_SIZE = 16;
