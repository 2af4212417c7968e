// The input door: the machine is read once a tick, before the update, into
// one record that the loop hands to the scene. The keys held and pressed
// (the latch: a tap between two ticks is never lost, a key's repeat is no new
// press), the keys as typed for text and the dialog engine, the controller,
// the mouse, the close button and the focus, and what the player's controls
// make of them: the actions held and the commands given. No scene reads a
// device; a scene test hands its update a record of its own.
#pragma once

#include "shell/keys.h"
#include "store/controls.h"
#include "store/pad_names.h"

#include <cstdint>

// The most typed keys one tick keeps; the library's buffer holds fewer.
constexpr int TYPED_KEYS_MAX = 64;

// One reading of the mouse: where it is in the game's window (display
// pixels) and on the whole screen, the buttons (bit 0 the left one), and how
// often the left button went down since the reading before.
struct MouseReading {
    int x;
    int y;
    int screen_x;
    int screen_y;
    int buttons;
    int presses;
};

struct TickInput {
    // The keyboard, by scancode.
    std::uint32_t keys_held[KEY_LATCH_WORDS];  // one bit a key held as the tick begins
    std::uint8_t key_presses[KEY_LATCH_KEYS];  // how often it went down since the tick before
    // The library's key buffer in its order, with the keyboard's repeats:
    // scancode << 8 | character. The fixed commands' keys are not in it.
    int typed[TYPED_KEYS_MAX];
    int typed_count;
    // The controller, as PadBits (shell/pad.h).
    unsigned pad_held;
    unsigned pad_pressed;
    unsigned pad_repeats;   // directions pressed now or due for a repeat while held
    unsigned pad_commands;  // COMMAND_OPTIONS, COMMAND_SCREENSHOT: the options button's
    bool pad_unplugged;     // the one in use went away since the tick before
    bool pad_connected;
    PadLabels pad_labels;  // the connected controller's names for its buttons
    // The player pressed a button or pushed the stick last, not a key or the
    // mouse: prompts name the controller's buttons.
    bool controller_last;
    MouseReading mouse;
    bool close;       // the window's close button was pressed
    bool focus_lost;  // the window lost the keyboard focus
    // What the controls make of the above.
    unsigned actions_held;     // bit a ControlAction: a key of it down in the tick, or its input held
    unsigned actions_pressed;  // bit a ControlAction: a key of it or its input newly pressed
    unsigned commands;         // Command bits given in this tick
    std::uint8_t command_presses[COMMAND_KINDS];  // how often each, by the number of its bit
};

// Whether `scancode` was held as the tick began, or went down since the tick
// before: a key down in the tick.
bool key_down(const TickInput &in, int scancode);
// Whether `scancode` went down since the tick before.
bool key_pressed(const TickInput &in, int scancode);
// How often `command` (one Command bit) was given in the tick.
int command_presses(const TickInput &in, unsigned command);

// The actions held and the commands given, from the raw part of `in`, under
// `controls`. A command is given by each fresh press of one of its keys
// (never a repeat) and of its controller input; the options and the
// screenshot by the options button (pad_commands). An action bound to a
// direction of the stick is held by the D-pad's same direction too, unless
// an action has that D-pad direction of its own.
void bind_controls(TickInput *in, const Controls &controls);

// The controls the door binds with, from now on: start-up and every change
// the player keeps hand them over.
void use_controls(const Controls &controls);

// Installs what the door reads through: the keyboard's latch, the mouse's
// press counter and the controller. Call once the library's keyboard, mouse
// and joystick support are installed.
void install_input();

// Reads the machine for the tick about to run, and binds it with the
// controls in use. Call once a tick, before the update.
void read_tick_input(TickInput *out);

// The mouse's place on the screen is asked of the X server (a round trip)
// in every reading from now on while `wanted`: after a display change, the
// library's own record of it lags behind.
void want_pointer_from_server(bool wanted);
