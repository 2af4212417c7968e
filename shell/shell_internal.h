// What the shell's own files share, and what it shows only to its tests:
// the display settings the mode sets work from, the loop on a platform of
// the test's own, scenes driven by hand, assets loaded again from another
// folder, the controller's reading and stepping, and the presenting (the
// window on the X desktop has its own face, x11.h). Only the shell's own files
// and the tests include it.
#pragma once

#include "shell/display.h"
#include "shell/loop.h"
#include "shell/pad.h"

// What the mode sets work from: the options as asked, with the window's size
// they give, and the colour depth chosen at start-up; after every change
// they say what is in force.
struct DisplaySettingsRecord {
    int width;        // the window: 320, or 640 with Stretch on
    int height;       // the window: 240, or 480 with Stretch on
    int color_depth;  // chosen once at start-up, used for every mode set
    int fullscreen;   // 1: the full screen of one monitor at its own size, 0: a window
    int stretch;      // 1: the window is 640x480 (the full screen is filled either way)
};
extern DisplaySettingsRecord DisplaySettings;

// What the loop needs from the platform; the tests drive the loop with their own.
struct LoopPlatform {
    int (*read_ticks)();  // the tick counter, read afresh on every call
    // Sleeps until read_ticks() reaches `tick`; may return sooner, and the
    // loop then only looks again.
    void (*wait_for_tick)(int tick);
    void (*present)();  // show the frame just drawn
};

// Non-zero ends the loop after its current pass; request_quit sets it.
extern int QuitRequested;

// SIGTERM, SIGINT or SIGHUP from now on ends the loop after its pass, with
// status 0, as Quit does; a second one ends the program. run_scene_loop
// calls it.
void catch_stop_signals();
// Moves the keyboard's presses since the last tick into the tick about to
// run (keys.h); the loop calls it before every update.
void start_tick_keys();
// The loop itself, on the given platform; run_scene_loop uses the real one.
int run_scene_loop_on(const SceneTable &scenes, SceneId first, const LoopPlatform &platform);

// What the background thread knows when it plans its next sleep.
struct BackgroundState {
    bool display;            // the X display's handler is registered
    int others;              // other background functions registered
    bool pointer_countdown;  // the display handler's pointer countdown is running
    int mixer_frames;        // frames of one mixing period; 0 without a mixing sound driver
    int mixer_rate;          // mixer frames per second
};

// The longest the background thread may sleep after it last ran the display's
// handler, and after it last ran the other functions, in milliseconds; -1:
// not on a schedule (the display's handler still runs on input and wake-ups).
struct BackgroundPlan {
    int display_ms;
    int others_ms;
};
BackgroundPlan plan_background(const BackgroundState &state);

// Makes `scenes` the table switch_scene looks ids up in, for a test that calls
// scene operations by hand instead of running the loop.
void use_scenes(const SceneTable &scenes);

// Forgets every loaded asset so that the next load_assets loads again, from
// wherever DataPath points by then.
void unload_assets();

// One reading of the controller's first stick and its buttons.
struct PadReading {
    int x;             // -127..127, left to right
    int y;             // -127..127, up to down
    unsigned buttons;  // bit i: button i held
};

// The next state from a reading: dead zone, edges and repeats. No side effects.
void step_pad(PadState *pad, const PadReading &reading);

// Where update_pad gets its reading: the first controller, unless a test
// puts its own here.
using PadReadFn = PadReading (*)();
extern PadReadFn ReadPad;
PadReading read_first_controller();

// Whether a file in /dev/input is a joystick device: "js" and a number.
bool names_a_joystick(const char *name);

// Makes the next present_frame show its frame and a black border, changed or
// not: after a mode set, or when the program is switched back to (safe to
// call from the library's thread).
void request_repaint();
