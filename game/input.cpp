// What the rules are handed of a tick's input: the HeldKey bits, from the
// actions the player's controls hold (the input door binds the keys and the
// controller to them). The rules only ever see the bits that come out of here.
#include "game/game_internal.h"

#include "actors/actors.h"
#include "shell/input.h"

#include <allegro.h>

// The controls name keys by the library's scancodes.
static_assert(KEY_MAX == SCANCODE_COUNT && KEY_F2 == SCANCODE_F2 && KEY_F12 == SCANCODE_F12 &&
                  KEY_ESC == SCANCODE_ESC && KEY_F == SCANCODE_F && KEY_LEFT == SCANCODE_LEFT &&
                  KEY_DOWN == SCANCODE_DOWN && KEY_LCONTROL == SCANCODE_LCONTROL && KEY_RCONTROL == SCANCODE_RCONTROL,
              "the controls' scancodes are the library's");

// The actions that hold a key of the rules, and the bit each holds.
struct HeldAction {
    int action;
    unsigned held;
};
static constexpr HeldAction HeldActions[] = {
    {ACTION_TURN_LEFT, HELD_LEFT},     {ACTION_TURN_RIGHT, HELD_RIGHT}, {ACTION_WALK_FORWARD, HELD_UP},
    {ACTION_WALK_BACKWARD, HELD_DOWN}, {ACTION_FIRE, HELD_FIRE},
};

unsigned held_keys(const TickInput &input)
{
    unsigned held = 0;
    for (const HeldAction &h : HeldActions) {
        if (input.actions_held & (1u << h.action))
            held |= h.held;
    }
    return held;
}

// Which of the HeldKey bits an action's press turns on or off, and the bits
// it turns off besides (walking forward stops walking backward).
static bool pressed(const TickInput &input, int action)
{
    return (input.actions_pressed & (1u << action)) != 0;
}

unsigned held_keys(const TickInput &input, const HoldModes &modes, HoldLatch *latch)
{
    unsigned held = held_keys(input);
    if (modes.fire_toggle) {
        if (pressed(input, ACTION_FIRE))
            latch->held ^= HELD_FIRE;
        held = (held & ~HELD_FIRE) | (latch->held & HELD_FIRE);
    }
    if (modes.walk_toggle) {
        // Each way latches until it is pressed again or the other is pressed.
        if (pressed(input, ACTION_WALK_FORWARD))
            latch->held = (latch->held & ~HELD_DOWN) ^ HELD_UP;
        if (pressed(input, ACTION_WALK_BACKWARD))
            latch->held = (latch->held & ~HELD_UP) ^ HELD_DOWN;
        held = (held & ~(HELD_UP | HELD_DOWN)) | (latch->held & (HELD_UP | HELD_DOWN));
    }
    return held;
}
