// The names of a controller's buttons as its maker prints them. A family of
// controllers is told by the device's vendor and product numbers (a small
// table of known ones), else by words in its name; a button by the input
// code its driver reports for it (Linux's BTN_SOUTH, BTN_TL ...), which
// stays the same where the button's number differs from driver to driver.
#pragma once

#include "store/controls.h"

#include <cstddef>

enum PadFamily {
    PAD_FAMILY_UNKNOWN,  // numbers: "button 1"
    PAD_FAMILY_XBOX,     // A, B, X, Y, LB, RB, View, Menu: most pads and handheld PCs
    PAD_FAMILY_PLAYSTATION,
    PAD_FAMILY_NINTENDO,
    PAD_FAMILY_COUNT
};

// What the names of a controller's buttons follow: its family, and two
// differences within one: a driver that reports the four face buttons by
// their places (top, left) rather than by the letters the Xbox pad's driver
// gives them (its X and Y), and the later PlayStation pad's Create button,
// which the earlier one calls Share.
struct PadKind {
    PadFamily family;
    bool faces_by_place;
    bool create_button;
};

// The kind of a controller from its vendor and product numbers (0 when not
// known) and its name (may be null or empty): the table of known ones
// first, then words in the name; else PAD_FAMILY_UNKNOWN.
PadKind pad_kind(unsigned vendor, unsigned product, const char *name);

// The family's own name, for the controls page ("Xbox", "PlayStation",
// "Nintendo", or "controller").
const char *pad_family_title(PadFamily family);

// Linux input codes of the gamepad buttons (linux/input-event-codes.h); the
// game needs no kernel header to name them.
constexpr int PAD_CODE_SOUTH = 0x130;
constexpr int PAD_CODE_EAST = 0x131;
constexpr int PAD_CODE_C = 0x132;
constexpr int PAD_CODE_NORTH = 0x133;
constexpr int PAD_CODE_WEST = 0x134;
constexpr int PAD_CODE_Z = 0x135;
constexpr int PAD_CODE_TL = 0x136;
constexpr int PAD_CODE_TR = 0x137;
constexpr int PAD_CODE_TL2 = 0x138;
constexpr int PAD_CODE_TR2 = 0x139;
constexpr int PAD_CODE_SELECT = 0x13a;
constexpr int PAD_CODE_START = 0x13b;
constexpr int PAD_CODE_MODE = 0x13c;
constexpr int PAD_CODE_THUMBL = 0x13d;
constexpr int PAD_CODE_THUMBR = 0x13e;
constexpr int PAD_CODE_DPAD_UP = 0x220;
constexpr int PAD_CODE_DPAD_DOWN = 0x221;
constexpr int PAD_CODE_DPAD_LEFT = 0x222;
constexpr int PAD_CODE_DPAD_RIGHT = 0x223;

// The buttons' codes in the order the common drivers number them when the
// device does not tell: A, B, X, Y, LB, RB, View, Menu, Guide, LS, RS.
constexpr int PAD_USUAL_CODES[] = {PAD_CODE_SOUTH, PAD_CODE_EAST,   PAD_CODE_NORTH,  PAD_CODE_WEST,
                                   PAD_CODE_TL,    PAD_CODE_TR,     PAD_CODE_SELECT, PAD_CODE_START,
                                   PAD_CODE_MODE,  PAD_CODE_THUMBL, PAD_CODE_THUMBR};

// A button's name on a controller of `kind`, from the input code its
// driver reports: "A", "Cross", "LB", "L1", "+" ...; null for a code the
// family has no name for (the caller then names the button by its number).
const char *pad_button_name(const PadKind &kind, int code);

// A controller button as the player reads it: its name, or "button N" (N
// counting from 1) without one. Returns `out`.
const char *pad_button_title(const PadKind &kind, int code, int number, char *out, std::size_t size);

// What the names of the connected controller's inputs need: its kind, and
// the input code of each of its buttons 1..12 (PadInput's order; 0 where the
// device has no such button or does not tell).
struct PadLabels {
    PadKind kind;
    int codes[PAD_INPUT_BUTTONS];
};

// A controller input of the player's controls as the player reads it:
// "stick left", "D-pad up", a button's own name ("A", "Triangle") or
// "button 5"; "no button" for PAD_INPUT_NONE. Returns `out`.
const char *pad_input_title(const PadLabels &labels, int input, char *out, std::size_t size);
