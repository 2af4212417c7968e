// Start-up and the display: the library, the display options and their
// changes, the BackBuffer every scene draws into, and the presentation of a
// finished frame. Everything here lives until the program ends.
#pragma once

#include <allegro.h>

#include <cstddef>

// The display as the player chooses it.
struct DisplayOptions {
    bool fullscreen;  // the full screen of one monitor at its own size, else a window
    bool stretch;     // the window is 640x480 (the full screen is filled either way)
};

constexpr int BACKBUFFER_W = 320;
constexpr int BACKBUFFER_H = 240;
// The screen with Stretch 2x on.
constexpr int STRETCHED_W = 2 * BACKBUFFER_W;
constexpr int STRETCHED_H = 2 * BACKBUFFER_H;

// The one 320x240 memory bitmap every scene draws into; made once at start-up.
extern BITMAP *BackBuffer;

// Starts the library, the display as `wanted` asks (or the nearest a
// desktop allows), input, timer and sound, and makes the BackBuffer. `icon`
// is the XPM for the window icon, or null. Returns 0, or -1 after showing
// the failure message when no display mode or bitmap could be made.
int shell_start(void *icon, const DisplayOptions &wanted);

// Starts the library with no display (memory bitmaps, the loaders, the
// default font) at `color_depth`, for the tools, the tests and the
// benchmarks that run the game's code headless. Safe to call again.
// Returns 0, or -1 when the library did not start.
int start_headless(int color_depth);

// Writes the executable's directory, with its trailing separator, into `out`:
// the bytes of /proc/self/exe as the file system has them, or the library's
// answer where there is no /proc. Returns 0, or -1 when there is none or the
// name fills `size` bytes (a cut name would be another folder).
int find_executable_dir(char *out, std::size_t size);

// Makes the library pass file names to the system byte for byte, and points its
// MIDI output at the software synth with the patch index DataPath +
// "default.cfg" through its settings override, so that the game needs no
// allegro.cfg. Call after allegro_init and set_data_path, before install_sound.
// Returns 0, or -1 when DataPath cannot be written into the settings.
int override_library_settings();

// The display options in force: full screen (a monitor's own size, or a
// full-screen request a desktop granted) or a window; Stretch as the window
// shows it, and in full screen as the next window will be.
DisplayOptions display_options();

// Sets the display to `wanted`; the caller must have put the real screen back
// into `screen`. Full screen covers the monitor the window is on (at the
// first start the desktop's primary, else the one under the pointer) at its
// own size (else, as a last resort, a full-screen request at the window's
// size); a window goes on the monitor the full screen was on. A full screen
// already in force that still covers its monitor is kept as it is. A mode the desktop refuses leaves the one before
// on the screen. Returns 0 with the options really in force in `*in_force`
// (which may differ from `wanted`), or -1 when no mode at all could be set
// and `screen` is null.
// With `pointer`, also says where the pointer rests on the screen after the
// change (asked of the X server; x and y in the new window), or
// POINTER_PLACE_UNKNOWN in both screen fields when that cannot be known.
struct PointerPlace;
int set_display_options(const DisplayOptions &wanted, DisplayOptions *in_force, PointerPlace *pointer = nullptr);

// Where the 320x240 picture lies on the display: each picture pixel is shown
// as a scale x scale block, the picture's top-left corner at display pixel
// (x, y), black around it. Presenting, the menu's mouse and its pointer all
// go through this one mapping.
struct PictureMapping {
    int scale;
    int x;
    int y;
};
constexpr int MAX_PICTURE_SCALE = 32;

// The largest whole scale (at most MAX_PICTURE_SCALE) at which the picture
// fits a display of display_w x display_h, centred; 1 at (0, 0) when even
// 1:1 does not fit.
PictureMapping picture_mapping(int display_w, int display_h);

// The mapping of the display in force now (a 640x480 window is scale 2).
PictureMapping screen_mapping();

// A display pixel in picture coordinates, rounded down: every pixel of a
// scale x scale block gives the same picture pixel, and a pixel of the
// border lies outside 0..319 x 0..239.
struct PicturePoint {
    int x;
    int y;
};
PicturePoint display_to_picture(const PictureMapping &m, int display_x, int display_y);

// Shows `picture` on `target` by mapping `m`, clipped to the target: a blit
// at scale 1, else row by row, each row widened once into a band of `scale`
// lines that is blitted as one piece (the library's stretch_blit where the
// picture is no memory bitmap or the depths differ). Does not clear the border.
void present_scaled(BITMAP *picture, BITMAP *target, const PictureMapping &m);

// Shows the BackBuffer on the screen by screen_mapping(), only when it changed
// since it was last shown (or the display was set or switched back to since).
// A full screen whose monitor went away is first set again on one that is
// there (follow_monitor_changes).
void present_frame();

// Where the pointer is, asked of the X server: in the game's window (display
// pixels, which may lie outside it) and on the whole screen. A display change
// moves the window under a resting pointer, never its place on the screen.
struct PointerPlace {
    int x;
    int y;
    int screen_x;
    int screen_y;
};
constexpr int POINTER_PLACE_UNKNOWN = -2147483647 - 1;

// Fills `place` from the X server (a round trip) and makes the library's own
// record of the pointer, which only motion over the window updates, agree
// with it. Returns 0, or -1 without an X window or with the pointer on another
// screen of the display (`place` unchanged).
int pointer_from_server(PointerPlace *place);

// The window's keyboard focus, as the library reports its changes (called
// from its thread): whether the window has it now, and whether it was lost
// since the last call (true once; a focus that came back before the call, or
// moved within the game's own windows, is no loss).
void on_focus_in();
void on_focus_out();
bool window_has_focus();
bool take_focus_loss();

// The window's close button (called from the library's thread): notes one
// request, which the scene current at the next update takes with
// take_close_request.
void on_close_button();
// 1 when the close button was pressed since the last call, else 0.
int take_close_request();

// Shows the one message the user ever sees: "Initialization failed.\n".
void report_failed_start();

// For the shell's own files and the tests:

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

// Makes the next present_frame show its frame and a black border, changed or
// not: after a mode set, or when the program is switched back to (safe to
// call from the library's thread).
void request_repaint();
// Whether a repaint was asked for since the last call; the request is taken.
bool take_repaint_request();

// When the X server said its monitors changed since the last call and the
// monitor under the full screen is gone or has another size: sets the full
// screen again on a monitor that is there (the one the window manager moved
// the window to, else the primary, else the one under the pointer, else the
// first), or, where that fails, a window. Call on the main thread between
// updates; a window, the library's full screen at the window's size, and a
// full screen whose monitor is still there are left as they are.
void follow_monitor_changes();
