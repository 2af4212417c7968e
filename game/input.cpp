// The game's input, read once per update: the held keys from the keyboard's
// state and the controller, through the player's controls, and the commands.
// The rules only ever see the HeldKey bits that come out of here.
#include "game/game_internal.h"

#include "actors/actors.h"
#include "shell/keys.h"
#include "shell/pad.h"
#include "store/settings.h"

#include <allegro.h>

// The controls name keys by the library's scancodes and controller inputs by
// the shell's bits.
static_assert(KEY_MAX == SCANCODE_COUNT && KEY_F2 == SCANCODE_F2 && KEY_F12 == SCANCODE_F12 &&
                  KEY_ESC == SCANCODE_ESC && KEY_F == SCANCODE_F && KEY_LEFT == SCANCODE_LEFT &&
                  KEY_DOWN == SCANCODE_DOWN && KEY_LCONTROL == SCANCODE_LCONTROL && KEY_RCONTROL == SCANCODE_RCONTROL,
              "the controls' scancodes are the library's");
static_assert(PAD_LEFT == 1u << PAD_INPUT_LEFT && PAD_DOWN == 1u << PAD_INPUT_DOWN &&
                  PAD_BUTTON1 == 1u << PAD_INPUT_BUTTON1 && PAD_BUTTON4 == 1u << PAD_INPUT_OPTIONS &&
                  PAD_BUTTON8 == 1u << PAD_INPUT_BUTTON8,
              "the controls' controller inputs are the shell's bits");

// The actions that hold a key of the rules, and the bit each holds.
struct HeldAction {
    int action;
    unsigned held;
};
static constexpr HeldAction HeldActions[] = {
    {ACTION_TURN_LEFT, HELD_LEFT},     {ACTION_TURN_RIGHT, HELD_RIGHT}, {ACTION_WALK_FORWARD, HELD_UP},
    {ACTION_WALK_BACKWARD, HELD_DOWN}, {ACTION_FIRE, HELD_FIRE},
};

unsigned pad_bit(int input)
{
    return input >= 0 && input < PAD_INPUT_COUNT ? 1u << input : 0u;
}

unsigned pad_held_keys(const Controls &controls, unsigned pad_held)
{
    unsigned held = 0;
    for (const HeldAction &h : HeldActions) {
        if (pad_held & pad_bit(controls.pad[h.action]))
            held |= h.held;
    }
    return held;
}

unsigned read_held_keys()
{
    const Controls &controls = RememberedSettings.controls;
    unsigned held = pad_held_keys(controls, Pad.held);
    for (const HeldAction &h : HeldActions) {
        for (int k : controls.keys[h.action])
            if (key_down(k))
                held |= h.held;
    }
    return held;
}
