// The library's background thread, which reads the X connection and feeds the
// sound driver, made to sleep until it has work: input or a closed window on
// the connection, a sound period to fill, a pointer countdown of the library's
// own. The library's thread instead woke a thousand times a second to look.
#pragma once

// Puts the game's background manager in place of the library's. Call once,
// before allegro_init.
void install_background_manager();

// Sends everything drawn so far to the X server, and hands input that the
// library read meanwhile to the background thread. Call after each frame
// presented; without it a frame would wait for the next input to be shown.
void flush_display();

// Has `on_input` run on the background thread whenever `fd` has input to
// read; it must read all of it, and must not touch the library. One
// descriptor at a time: a second call replaces the first; -1 stops watching.
// The thread wakes for nothing else on its account.
void watch_in_background(int fd, void (*on_input)(int fd));

// For the tests:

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
