// Start-up and the display: the library, the display mode and its changes,
// the BackBuffer every scene draws into, and the presentation of a finished
// frame. Everything here lives until the program ends.
#pragma once

#include <allegro.h>

#include <cstddef>

struct DisplaySettingsRecord {
    int width;        // 320, or 640 with Stretch on
    int height;       // 240, or 480 with Stretch on
    int color_depth;  // chosen once at start-up, used for every mode set
    int fullscreen;   // 1: GFX_AUTODETECT, 0: GFX_AUTODETECT_WINDOWED
    int stretch;      // 1: the BackBuffer is scaled over the whole screen
};

constexpr int BACKBUFFER_W = 320;
constexpr int BACKBUFFER_H = 240;
// The screen with Stretch 2x on.
constexpr int STRETCHED_W = 2 * BACKBUFFER_W;
constexpr int STRETCHED_H = 2 * BACKBUFFER_H;

// Written by start-up and the menu's display options; read by the mode sets
// and by present_frame.
extern DisplaySettingsRecord DisplaySettings;
// The one 320x240 memory bitmap every scene draws into; made once at start-up.
extern BITMAP *BackBuffer;

// Starts the library, the display (in full screen or a window, stretched or
// not, as asked), input, timer and sound, and makes the BackBuffer. `icon` is
// the XPM for the window icon, or null. Returns 0, or 1 after showing the
// failure message when no display mode or bitmap could be made.
int shell_start(void *icon, int fullscreen, int stretch);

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

// Sets the display mode again from DisplaySettings; the caller must have put the
// real screen back into `screen`. Returns 1 on success, 0 when no mode was set;
// then the previous mode is restored if possible, so `screen` stays valid.
int reset_display_mode();

// Copies the BackBuffer to the screen, 1:1 or scaled over the whole screen.
void present_frame();

// The window's close button: puts an Escape with character code 0 into the key buffer.
void on_close_button();

// Shows the one message the user ever sees: "Initialization failed.\n".
void report_failed_start();
