/*
 * Makes input records for one tick without touching the keyboard, mouse or controller. Each maker
 * fills a zeroed record and passes it through bound() last, so the controls in force see the
 * finished fields.
 */
#include "support/input.h"

#include "store/settings.h"

TickInput bound(TickInput in)
{
    bind_controls(&in, settings_in_force().controls);
    return in;
}

TickInput idle_tick()
{
    return bound(TickInput{});
}

TickInput typed_tick(std::initializer_list<int> keycodes)
{
    TickInput in = {};
    for (const int k : keycodes) {
        const int scancode = k >> 8;
        // A key with scancode 0 or one beyond the table is still typed, but counts as no press.
        if (scancode > 0 && scancode < KEY_LATCH_KEYS)
            ++in.key_presses[scancode];
        // Keys beyond the limit are dropped here, though their presses above still count.
        if (in.typed_count < TYPED_KEYS_MAX)
            in.typed[in.typed_count++] = k;
    }
    return bound(in);
}

TickInput held_tick(std::initializer_list<int> scancodes)
{
    TickInput in = {};
    for (const int k : scancodes)
        if (k > 0 && k < KEY_LATCH_KEYS)
            in.keys_held[k / 32] |= 1u << (k % 32);
    return bound(in);
}

TickInput pad_tick(unsigned held, unsigned pressed, unsigned repeats)
{
    TickInput in = {};
    in.pad_held = held;
    in.pad_pressed = pressed;
    in.pad_repeats = repeats;
    return bound(in);
}

TickInput pad_command_tick(unsigned commands)
{
    TickInput in = {};
    in.pad_commands = commands;
    in.controller_last = true;
    return bound(in);
}

TickInput close_tick()
{
    TickInput in = {};
    in.close = true;
    return bound(in);
}

TickInput focus_lost_tick()
{
    TickInput in = {};
    in.focus_lost = true;
    return bound(in);
}

TickInput mouse_tick(const MouseReading &mouse)
{
    TickInput in = {};
    in.mouse = mouse;
    return bound(in);
}
