// Rendering: the terrain of textured triangles turned with the view, and the
// sprites, minimap and status display drawn over it, all into the BackBuffer.
// It reads the world, the actors and the Camera (actors/actors.h) and writes
// nothing but pixels.
#pragma once

#include "actors/actors.h"

// How the game is drawn; the rules never see it. All false is the game as it
// always was: the world and the minimap turned with the robot, the standard
// colours.
struct ViewOptions {
    bool north_view;     // the world still with north up, the robot's sprite turning, the robot centred
    bool north_minimap;  // the minimap still with north up, an arrow at its marker for the heading
    bool safe_colours;   // robots, shots and minimap pick-ups in colours every eye tells apart
};
// Draws every later frame with `options`.
void set_view_options(const ViewOptions &options);
// The options set last.
ViewOptions view_options();

// The view position of a world position in the view drawn (the Camera's, or
// the still view's when north_view is on), not clipped.
void world_to_view(float wx, float wy, float *vx, float *vy);

// The longest note drawn under a banner, its terminating zero included: two
// lines of at most 40 characters (the picture's width), split at '\n'.
constexpr int BANNER_NOTE_SIZE = 96;

// Where a translucent robot stands: the ghost of a best run.
struct GhostPose {
    bool shown;
    float x, y;     // world position
    float heading;  // radians, as an Actor's
    int frame;      // the robot's frame, 0..9
};

// What a run shows over the game, each only when asked: the timer (m:ss.cc)
// at the top centre, the last split's difference under it (green ahead, red
// behind, white even), and the ghost.
struct RunOverlay {
    char timer[24];    // empty: no timer
    char split[24];    // empty: none
    int split_behind;  // below 0: ahead, above 0: behind, 0: even
    GhostPose ghost;
};

// Draws the whole game frame into the BackBuffer in its order: terrain, the
// ghost, sprites, energy bar, minimap, banner (with `banner_note` under it,
// when given), the timer and the frame counter when `show_fps`. Leaves the
// BackBuffer alone when nothing the frame shows has changed since the last
// frame it drew.
void draw_game_frame(bool show_fps, const char *banner_note = nullptr, const RunOverlay *run = nullptr);
// Makes the next draw_game_frame draw, changed or not: after something else
// has drawn into the BackBuffer.
void forget_game_frame();

// Paints the visible terrain into the whole BackBuffer, then the items on it.
// A Camera that cannot be walked (angle not finite, origin beyond 1e8 px)
// gets a black frame instead.
void draw_terrain();

// Shots, then the awake robots, as turned sprites.
void draw_sprites();
// The player's robot at `pose`, half seen through, turned as a robot is;
// nothing when it lies beyond the picture or `pose` is not shown.
void draw_ghost(const GhostPose &pose);
// The player's energy as a 64x16 bar at (0, 68).
void draw_energy_bar();
// The minimap in the 64x64 top-left window, with border and marker: turned
// with the view, or north up with the heading shown at the marker.
void draw_minimap();
// The win or game-over banner, centred, when one applies, and `note` (cut
// to BANNER_NOTE_SIZE - 1 bytes) centred under it in outlined text, a line
// for each of its first two lines.
void draw_banner(const char *note = nullptr);
// The timer and the split's difference of `run`, at the top centre.
void draw_run_timer(const RunOverlay &run);

enum TextAlign { TEXT_LEFT, TEXT_CENTRE, TEXT_RIGHT };
// `text` in the default font in `colour`, ringed by a one-pixel black outline
// so that it keeps its contrast over any terrain, robot or shot. (x, y) is the
// top of its left edge, its middle or its right edge, by `align`; one pixel of
// outline lies beyond it on every side.
void draw_outlined_text(const char *text, int x, int y, int colour, TextAlign align = TEXT_LEFT);
// "N fps" right-aligned on the top row.
void draw_fps_counter();
