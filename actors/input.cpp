// The held keys the game obeys, read in one place so that tests, the replay
// tool and any other input device meet the rules through the same bits.
#include "actors/actors.h"

unsigned read_held_keys()
{
    unsigned held = 0;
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
