// The first game controller, read once a tick by the input door
// (shell/input.h) as held directions and button presses with edges and
// repeats. The keyboard stays the game's own input; a controller only adds a
// second way to hold the same keys.
//
// The library opens the device and reads its events; the game opens the same
// node once more to ask what the library does not: the device's name, its
// maker's numbers and which axis and button is which (its stick, its D-pad,
// the buttons' own codes, which name them), and keeps that open to notice the
// device going away.
#pragma once

#include "store/controls.h"
#include "store/pad_names.h"

// The bits of a reading: one for each PadInput (store/controls.h), and one
// for any button past the twelfth.
enum PadBit : unsigned {
    PAD_LEFT = 1u << PAD_INPUT_LEFT,
    PAD_RIGHT = 1u << PAD_INPUT_RIGHT,
    PAD_UP = 1u << PAD_INPUT_UP,
    PAD_DOWN = 1u << PAD_INPUT_DOWN,
    PAD_STICK = PAD_LEFT | PAD_RIGHT | PAD_UP | PAD_DOWN,
    PAD_DPAD_LEFT = 1u << PAD_INPUT_DPAD_LEFT,
    PAD_DPAD_RIGHT = 1u << PAD_INPUT_DPAD_RIGHT,
    PAD_DPAD_UP = 1u << PAD_INPUT_DPAD_UP,
    PAD_DPAD_DOWN = 1u << PAD_INPUT_DPAD_DOWN,
    PAD_DPAD = PAD_DPAD_LEFT | PAD_DPAD_RIGHT | PAD_DPAD_UP | PAD_DPAD_DOWN,
    PAD_DIRECTIONS = PAD_STICK | PAD_DPAD,
    PAD_BUTTON1 = 1u << PAD_INPUT_BUTTON1,  // fire; choose in the menus
    PAD_BUTTON2 = 1u << PAD_INPUT_BUTTON2,  // Escape
    PAD_BUTTON3 = 1u << PAD_INPUT_BUTTON3,  // F; delete a replay in its list
    PAD_BUTTON4 = 1u << PAD_INPUT_BUTTON4,  // the options
    PAD_BUTTON5 = 1u << PAD_INPUT_BUTTON5,
    PAD_BUTTON6 = 1u << PAD_INPUT_BUTTON6,
    PAD_BUTTON7 = 1u << PAD_INPUT_BUTTON7,
    PAD_BUTTON8 = 1u << PAD_INPUT_BUTTON8,
    PAD_BUTTON9 = 1u << PAD_INPUT_BUTTON9,
    PAD_BUTTON10 = 1u << PAD_INPUT_BUTTON10,
    PAD_BUTTON11 = 1u << PAD_INPUT_BUTTON11,
    PAD_BUTTON12 = 1u << PAD_INPUT_BUTTON12,
    PAD_OTHER_BUTTON = 1u << PAD_INPUT_COUNT,  // any button past the twelfth
    PAD_BUTTONS = ((1u << PAD_INPUT_BUTTONS) - 1) << PAD_INPUT_BUTTON1 | PAD_OTHER_BUTTON,
};
constexpr unsigned PAD_FIRST_BUTTON_BIT = PAD_INPUT_BUTTON1;
constexpr int PAD_NAMED_BUTTONS = PAD_INPUT_BUTTONS;
constexpr unsigned PAD_OPTIONS_BUTTON = 1u << PAD_INPUT_OPTIONS;

// The D-pad's directions as the stick's, together with the stick's own: the
// menus move alike with either.
constexpr unsigned stick_or_dpad(unsigned bits)
{
    return (bits | bits >> PAD_INPUT_DPAD_OFFSET) & PAD_STICK;
}

// A stick this far from its centre (of 127) counts as pushed: a resting
// analogue stick never drifts past it. A stick that is off-centre from the
// start (a laptop's motion sensor offered as a joystick, a stick held or
// stuck) holds no direction until it has once been inside the dead zone.
constexpr int PAD_DEAD_ZONE = 48;
// A direction held this many updates starts repeating, once every interval.
constexpr int PAD_REPEAT_DELAY = 24;
constexpr int PAD_REPEAT_INTERVAL = 6;

struct PadState {
    unsigned held;       // PadBits held now
    unsigned pressed;    // PadBits held now and not at the update before
    unsigned repeats;    // directions pressed now, or due for a repeat while held
    int held_ticks;      // updates the current set of directions has been held
    int stick_centred;   // 1 once the stick has rested inside the dead zone
    unsigned held_back;  // PadBits that count as let go until they are released
    bool unplugged;      // the controller in use went away in this update
    // The options button: the options when it is let go, a screenshot when
    // the partner button is pressed while it is held (that press is the
    // pair's alone, and the partner counts as let go until it is released).
    unsigned partner;     // the screenshot's partner, a PadBit; 0 for none
    bool options_down;    // its press was seen, and it is held
    bool options_paired;  // the partner was pressed during this hold
    unsigned commands;    // COMMAND_OPTIONS and COMMAND_SCREENSHOT given in this update
};

// What the game knows of the connected controller: its names, and where the
// stick, the D-pad and buttons 1..12 are among the axes and buttons the
// library reads.
constexpr int PAD_DEVICE_BUTTONS = 32;  // the library reads no more
constexpr int PAD_DEVICE_AXES = 10;     // the library's five sticks of two axes
enum PadButtonRole {
    PAD_ROLE_OTHER = -1,  // 0..11: buttons 1..12
    PAD_ROLE_DPAD_LEFT = PAD_INPUT_BUTTONS,
    PAD_ROLE_DPAD_RIGHT,
    PAD_ROLE_DPAD_UP,
    PAD_ROLE_DPAD_DOWN,
};
struct PadDevice {
    bool connected;
    char name[128];
    unsigned vendor;  // 0 when not known
    unsigned product;
    PadLabels labels;
    int stick_axis[2];             // the library's axis numbers of the stick's x and y, -1 for none
    int dpad_axis[2];              // of the D-pad's, when it reports axes (a hat), else -1
    int role[PAD_DEVICE_BUTTONS];  // each of the device's buttons: a PadButtonRole, or 0..11
};

// Where each input is, from what the device's driver says: its name, its
// maker's numbers (0 when not known), the input code of each axis
// (`axis_codes`, null when not told: then axes 0 and 1 are the stick) and of
// each button (`button_codes`, null when not told: then they are in the
// usual order, PAD_USUAL_CODES). The D-pad is axes ABS_HAT0X and ABS_HAT0Y,
// or the buttons BTN_DPAD_*, whichever the device has.
void describe_pad(PadDevice *out, const char *name, unsigned vendor, unsigned product, const unsigned char *axis_codes,
                  int axes, const unsigned short *button_codes, int buttons);

// The controller in use; `connected` false without one.
const PadDevice &pad_device();

// Installs the library's joystick support on the first controller there is,
// and watches for controllers plugged in or out later: /dev/input through
// inotify (/dev until /dev/input appears), else a look at the device nodes
// once a second, and the device in use for its going away. A missing
// controller or a failure is normal and silent: the game then reads the
// keyboard alone.
void install_pad();

// Polls the first controller and steps its state; the input door calls it
// once a tick. Without a controller the state stays all clear. A controller
// plugged in or out since the tick before is taken up first: the joystick
// support starts again on the first controller there is, its stick's rest
// is found anew and its buttons count from their next press; one in use
// that went away sets `unplugged`. `partner` is the screenshot's partner
// button (a PadBit).
const PadState &update_pad(unsigned partner);

// The buttons held now count as let go until they are released, so that the
// press that chose Play in the menu does not also fire in the game, and the
// options button held now gives nothing when it is let go.
void hold_back_pad_buttons();

// One step of the library's dialog engine (update_dialog, and its result)
// that sees no joystick: the menus hear the controller through the tick's
// input, as keys their widget feeds the engine.
struct DIALOG_PLAYER;
int update_dialog_without_pad(DIALOG_PLAYER *player);

// For the tests: hold_back_pad_buttons on a state of their own.
void hold_back_buttons(PadState *pad);

// For the tests: one reading of the controller's stick, buttons and D-pad.
struct PadReading {
    int x;             // -127..127, left to right
    int y;             // -127..127, up to down
    unsigned buttons;  // bit i: button i + 1 held; any bit past the twelfth: another button
    int dpad_x = 0;    // -127..127: the D-pad, left to right
    int dpad_y = 0;
};

// The next state from a reading: dead zone, edges, repeats and the options
// button's pair. No side effects.
void step_pad(PadState *pad, const PadReading &reading);

// Where update_pad gets its reading: the first controller, unless a test
// puts its own here.
using PadReadFn = PadReading (*)();
extern PadReadFn ReadPad;
PadReading read_first_controller();

// Whether a file in /dev/input is a joystick device: "js" and a number.
bool names_a_joystick(const char *name);
