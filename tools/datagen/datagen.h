// The data generator's pieces: each makes one family of the game's files.
// Every function is deterministic: the same bytes on every run.
#pragma once

#include "canvas.h"
#include "shell/data_layout.h"

#include <string>

// Terrain strips, 128x32, laid out for the renderer's tile tables. Return an
// empty canvas when the tables do not give one value per strip corner.
Canvas make_soil_strip();
Canvas make_void_strip();
// A small patch of terrain tiled from `strip` the way the game maps it (view
// not turned), for looking at the joins; `seed` picks the soil pattern.
Canvas make_terrain_preview(const Canvas &soil, const Canvas &voids, int cells_w, int cells_h, unsigned seed);

// Sprites and status pictures.
// The robot and laser sheets in the standard colours, or (`safe`) in the
// colours that every common colour blindness tells apart, marked by shape too.
Canvas make_robot_sheet(bool safe);  // 480x336: a row of 10 frames of 48x48 per level
Canvas make_laser_sheet(bool safe);  // 112x16
Canvas make_splash();                // 16x16
Canvas make_life();                  // 32x32
Canvas make_crystal();               // 32x32
Canvas make_jelly(bool full);        // 64x16
Canvas make_icon();                  // 32x32

// Full pictures.
Canvas make_title();     // 320x240
Canvas make_gameover();  // banner
Canvas make_congrats();  // banner

// Sounds: complete WAV files.
std::string make_step_wav();
std::string make_fire_wav();

// The tune as a standard MIDI file, and the DIGMID patch index for exactly the
// programs and drums it uses, pointing into `patch_dir` (ending in '/').
std::string make_tune_midi();
std::string make_patch_index(const std::string &patch_dir);
