// The held keys the game obeys, read in one place so that tests, the replay
// tool and the game controller meet the rules through the same bits.
#include "actors/actors.h"

// What each controller bit holds in the game.
struct PadKey {
    unsigned pad;
    unsigned held;
};
static constexpr PadKey PadKeys[] = {
    {PAD_LEFT, HELD_LEFT}, {PAD_RIGHT, HELD_RIGHT}, {PAD_UP, HELD_UP},
    {PAD_DOWN, HELD_DOWN}, {PAD_BUTTON1, HELD_FIRE},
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

void push_pad_commands(unsigned pad_pressed)
{
    if (pad_pressed & PAD_BUTTON2)
        simulate_keypress(KEY_ESC << 8 | 27);
    if (pad_pressed & PAD_BUTTON3)
        simulate_keypress(KEY_F << 8 | 'f');
}

unsigned read_held_keys()
{
    unsigned held = pad_held_keys(Pad.held);
    if (key[KEY_LEFT])
        held |= HELD_LEFT;
    if (key[KEY_RIGHT])
        held |= HELD_RIGHT;
    if (key[KEY_UP])
        held |= HELD_UP;
    if (key[KEY_DOWN])
        held |= HELD_DOWN;
    if (key[KEY_LCONTROL] || key[KEY_RCONTROL])
        held |= HELD_FIRE;
    return held;
}
