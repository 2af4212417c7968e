// The keyboard as the game reads it once a tick: a key is down when it is
// held now, or when it went down since the tick before, even if it has been
// let go again. A tap shorter than a tick is then never lost.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int KEY_LATCH_WORDS = 4;  // one bit for each of the library's 128 scancodes

// Presses seen between two ticks. The library's thread marks them as they
// come (lock-free); the loop moves them into the tick that reads them.
struct KeyLatch {
    std::atomic<std::uint32_t> pressed[KEY_LATCH_WORDS];
    std::uint32_t this_tick[KEY_LATCH_WORDS];  // the presses the current tick counts
};

// One key event, as the library's low-level callback gives it: the
// scancode, with bit 7 set when the key goes up. Only presses are kept.
void note_key_event(KeyLatch *latch, int scancode);
// The next tick begins: it counts the presses since the last one, and the
// latch starts empty again.
void start_key_tick(KeyLatch *latch);
// Whether `scancode` is down in the current tick: `held_now`, or pressed
// since the tick before.
bool key_down_in_tick(const KeyLatch &latch, int scancode, bool held_now);

// Puts the game's latch on the library's keyboard. Call after install_keyboard.
void install_key_latch();
// Whether `scancode` (KEY_LEFT, KEY_LCONTROL, ...) is down in this tick: held
// in the library's key[], or pressed since the tick before.
bool key_down(int scancode);

// For the loop and the tests:

// Moves the keyboard's presses since the last tick into the tick about to
// run (keys.h); the loop calls it before every update.
void start_tick_keys();
