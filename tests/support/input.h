// Tick input for the scene tests: records as the input door makes them, bound
// with the controls in force, handed to a scene's update instead of keys
// pressed in the library.
#pragma once

#include "shell/input.h"

#include <initializer_list>

// A key as typed: scancode << 8 | character.
constexpr int keycode(int scancode, int character = 0)
{
    return scancode << 8 | character;
}

// A tick in which nothing happens.
TickInput idle_tick();
// A tick in which these keys were typed, in this order: each pressed once
// and in the typed keys.
TickInput typed_tick(std::initializer_list<int> keycodes);
// A tick with these keys held (scancodes), none of them newly pressed.
TickInput held_tick(std::initializer_list<int> scancodes);
// A tick with the controller's PadBits held, pressed and repeating.
TickInput pad_tick(unsigned held, unsigned pressed, unsigned repeats = 0);
// A tick in which the controller's options button gave these commands
// (COMMAND_OPTIONS on its release, COMMAND_SCREENSHOT with its partner).
TickInput pad_command_tick(unsigned commands);
// A tick with the window's close button pressed, or its focus lost.
TickInput close_tick();
TickInput focus_lost_tick();
// A tick of the mouse alone.
TickInput mouse_tick(const MouseReading &mouse);

// Binds `in` again with the controls in force (after a test changed them).
TickInput bound(TickInput in);
