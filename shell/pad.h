// The first game controller, read once per update and offered to the scenes
// as held directions and button presses with edges and repeats. The keyboard
// stays the game's own input; a controller only adds a second way to hold the
// same keys.
#pragma once

enum PadBit : unsigned {
    PAD_LEFT = 1u << 0,
    PAD_RIGHT = 1u << 1,
    PAD_UP = 1u << 2,
    PAD_DOWN = 1u << 3,
    PAD_DIRECTIONS = PAD_LEFT | PAD_RIGHT | PAD_UP | PAD_DOWN,
    PAD_BUTTON1 = 1u << 4,  // fire; choose in the menu
    PAD_BUTTON2 = 1u << 5,  // Escape
    PAD_BUTTON3 = 1u << 6,  // F
    PAD_BUTTON4 = 1u << 7,  // the options
    PAD_BUTTON5 = 1u << 8,
    PAD_BUTTON6 = 1u << 9,
    PAD_BUTTON7 = 1u << 10,
    PAD_BUTTON8 = 1u << 11,
    PAD_OTHER_BUTTON = 1u << 12,  // any button past the eighth
    PAD_BUTTONS = PAD_BUTTON1 | PAD_BUTTON2 | PAD_BUTTON3 | PAD_BUTTON4 | PAD_BUTTON5 | PAD_BUTTON6 | PAD_BUTTON7 |
                  PAD_BUTTON8 | PAD_OTHER_BUTTON,
};
// A controller input of the player's controls (store/controls.h) is the
// number of its bit here: the directions, then the buttons in order.
constexpr unsigned PAD_FIRST_BUTTON_BIT = 4;
constexpr int PAD_NAMED_BUTTONS = 8;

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
    bool unplugged;      // the controller went away in this update
};
// Written only by update_pad; the scenes read it after calling it.
extern PadState Pad;

// Installs the library's joystick support, and watches /dev/input for
// controllers plugged in or out later. A missing controller or a failure is
// normal and silent: the game then reads the keyboard alone.
void install_pad();

// Polls the first controller and steps Pad; call once per update. Without a
// controller, Pad stays all clear. A controller plugged in or out since the
// update before is taken up first: the joystick support starts again and the
// stick's rest is found anew, and one that went away sets Pad.unplugged.
void update_pad();

// The buttons held now count as let go until they are released, so that the
// press that chose Play in the menu does not also fire in the game.
void hold_back_pad_buttons();

// For the tests:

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
