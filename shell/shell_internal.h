// What the shell's own files share, and what it shows only to its tests:
// the display settings the mode sets work from, the loop on a platform of
// the test's own, scenes driven by hand, assets loaded again from another
// folder, the controller's reading and stepping, and the presenting (the
// window on the X desktop has its own face, x11.h). Only the shell's own files
// and the tests include it.
#pragma once

#include "shell/display.h"
#include "shell/loop.h"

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

// Forgets every loaded asset so that the next load_assets loads again, from
// wherever DataPath points by then.
void unload_assets();

// Makes the next present_frame show its frame and a black border, changed or
// not: after a mode set, or when the program is switched back to (safe to
// call from the library's thread).
void request_repaint();
