// The game's input, read once per update: the held keys from the keyboard's
// state and the controller, and the controller's command buttons. The rules
// only ever see the HeldKey bits that come out of here.
#include "game/game_internal.h"

#include "actors/actors.h"
#include "shell/keys.h"
#include "shell/pad.h"

#include <allegro.h>

// What each controller bit holds in the game.
struct PadKey {
    unsigned pad;
    unsigned held;
};
static constexpr PadKey PadKeys[] = {
    {PAD_LEFT, HELD_LEFT}, {PAD_RIGHT, HELD_RIGHT}, {PAD_UP, HELD_UP}, {PAD_DOWN, HELD_DOWN}, {PAD_BUTTON1, HELD_FIRE},
};

unsigned pad_held_keys(unsigned pad_held)
{
    unsigned held = 0;
    for (const PadKey &k : PadKeys) {
        if (pad_held & k.pad)
            held |= k.held;
    }
    return held;
}

unsigned read_held_keys()
{
    unsigned held = pad_held_keys(Pad.held);
    if (key_down(KEY_LEFT))
        held |= HELD_LEFT;
    if (key_down(KEY_RIGHT))
        held |= HELD_RIGHT;
    if (key_down(KEY_UP))
        held |= HELD_UP;
    if (key_down(KEY_DOWN))
        held |= HELD_DOWN;
    if (key_down(KEY_LCONTROL) || key_down(KEY_RCONTROL))
        held |= HELD_FIRE;
    return held;
}
