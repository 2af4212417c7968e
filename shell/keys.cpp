// The keyboard's latch: presses marked on the library's thread as they come,
// and read by the tick after them.
#include "shell/keys.h"

#include <allegro.h>

static KeyLatch Keys = {};

static bool in_range(int scancode)
{
    return scancode > 0 && scancode < KEY_LATCH_WORDS * 32;
}

void note_key_event(KeyLatch *latch, int scancode)
{
    if ((scancode & 0x80) || !in_range(scancode))
        return;
    latch->pressed[scancode / 32].fetch_or(1u << (scancode % 32), std::memory_order_relaxed);
}

void start_key_tick(KeyLatch *latch)
{
    for (int w = 0; w < KEY_LATCH_WORDS; ++w)
        latch->this_tick[w] = latch->pressed[w].exchange(0, std::memory_order_relaxed);
}

bool key_down_in_tick(const KeyLatch &latch, int scancode, bool held_now)
{
    if (held_now)
        return true;
    return in_range(scancode) && (latch.this_tick[scancode / 32] >> (scancode % 32)) & 1u;
}

// The library's low-level keyboard callback, on its thread.
static void latch_key(int scancode)
{
    note_key_event(&Keys, scancode);
}
END_OF_STATIC_FUNCTION(latch_key)

void install_key_latch()
{
    LOCK_FUNCTION(latch_key);
    LOCK_VARIABLE(Keys);
    keyboard_lowlevel_callback = latch_key;
}

void start_tick_keys()
{
    start_key_tick(&Keys);
}

bool key_down(int scancode)
{
    // The library's key[] holds KEY_MAX entries, 0 to KEY_MAX - 1.
    const bool held = scancode > 0 && scancode < KEY_MAX && key[scancode];
    return key_down_in_tick(Keys, scancode, held);
}
