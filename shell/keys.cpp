// The keyboard's latch: presses marked on the library's thread as they come,
// and read by the tick after them.
#include "shell/keys.h"

#include <allegro.h>

static KeyLatch Keys = {};

static bool in_range(int scancode)
{
    return scancode > 0 && scancode < KEY_LATCH_KEYS;
}

void note_key_event(KeyLatch *latch, int event)
{
    const int scancode = event & 0x7f;
    if (!in_range(scancode))
        return;
    const std::uint32_t bit = 1u << (scancode % 32);
    if (event & 0x80) {
        latch->down[scancode / 32].fetch_and(~bit, std::memory_order_relaxed);
        return;
    }
    // The library reports the keyboard's repeats as presses without a release.
    if (latch->down[scancode / 32].fetch_or(bit, std::memory_order_relaxed) & bit)
        return;
    // No player presses a key 255 times in a tick: the count stops there.
    std::uint8_t count = latch->presses[scancode].load(std::memory_order_relaxed);
    while (count < 255 && !latch->presses[scancode].compare_exchange_weak(count, static_cast<std::uint8_t>(count + 1),
                                                                          std::memory_order_relaxed)) {
    }
}

void start_key_tick(KeyLatch *latch)
{
    for (int k = 0; k < KEY_LATCH_KEYS; ++k)
        latch->this_tick[k] = latch->presses[k].exchange(0, std::memory_order_relaxed);
}

int key_presses_in_tick(const KeyLatch &latch, int scancode)
{
    return in_range(scancode) ? latch.this_tick[scancode] : 0;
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

void take_key_presses(std::uint8_t presses[KEY_LATCH_KEYS])
{
    // A release the events never told (the focus went elsewhere meanwhile)
    // would make the next press look like a repeat: the library's key[] says
    // what is really up.
    for (int k = 1; k < KEY_LATCH_KEYS && k < KEY_MAX; ++k) {
        if (!key[k])
            Keys.down[k / 32].fetch_and(~(1u << (k % 32)), std::memory_order_relaxed);
    }
    start_key_tick(&Keys);
    for (int k = 0; k < KEY_LATCH_KEYS; ++k)
        presses[k] = Keys.this_tick[k];
}
