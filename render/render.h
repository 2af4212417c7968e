// Rendering: the terrain of textured triangles turned with the view, and the
// sprites, minimap and status display drawn over it, all into the BackBuffer.
// It reads the world, the actors and the Camera (actors/actors.h) and writes
// nothing but pixels.
#pragma once

#include "actors/actors.h"

// The view position of a world position under the current Camera (not clipped).
void world_to_view(float wx, float wy, float *vx, float *vy);

// The longest note drawn under a banner, its terminating zero included.
constexpr int BANNER_NOTE_SIZE = 64;

// Draws the whole game frame into the BackBuffer in its order: terrain,
// sprites, energy bar, minimap, banner (with `banner_note` under it, when
// given), and the frame counter when `show_fps`. Leaves the BackBuffer alone
// when nothing the frame shows has changed since the last frame it drew.
void draw_game_frame(bool show_fps, const char *banner_note = nullptr);
// Makes the next draw_game_frame draw, changed or not: after something else
// has drawn into the BackBuffer.
void forget_game_frame();

// Paints the visible terrain into the whole BackBuffer, then the items on it.
// A Camera that cannot be walked (angle not finite, origin beyond 1e8 px)
// gets a black frame instead.
void draw_terrain();

// Shots, then the awake robots, as turned sprites.
void draw_sprites();
// The player's energy as a 64x16 bar at (0, 68).
void draw_energy_bar();
// The turning minimap in the 64x64 top-left window, with border and marker.
void draw_minimap();
// The win or game-over banner, centred, when one applies, and `note` (cut
// to BANNER_NOTE_SIZE - 1 bytes) centred under it in the default font.
void draw_banner(const char *note = nullptr);
// "N fps" right-aligned on the top row.
void draw_fps_counter();
