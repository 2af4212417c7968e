// The keyboard's latch: the presses that come between two ticks, kept for
// the tick after them, so that a tap shorter than a tick is never lost and a
// key the keyboard repeats while it is held is pressed only once.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int KEY_LATCH_KEYS = 128;  // the library's scancodes
constexpr int KEY_LATCH_WORDS = KEY_LATCH_KEYS / 32;

// Presses seen between two ticks, counted a key each. The library's thread
// counts them as they come (lock-free); the loop moves them into the tick
// that reads them.
struct KeyLatch {
    std::atomic<std::uint8_t> presses[KEY_LATCH_KEYS];
    std::atomic<std::uint32_t> down[KEY_LATCH_WORDS];  // the keys down as the events tell it
    std::uint8_t this_tick[KEY_LATCH_KEYS];            // the presses the current tick counts
};

// One key event, as the library's low-level callback gives it: the
// scancode, with bit 7 set when the key goes up. A press of a key already
// down is the keyboard's repeat, and no new press.
void note_key_event(KeyLatch *latch, int event);
// The next tick begins: it counts the presses since the last one, and the
// latch starts empty again.
void start_key_tick(KeyLatch *latch);
// How often `scancode` was pressed between the tick before and the current one.
int key_presses_in_tick(const KeyLatch &latch, int scancode);

// Puts the game's latch on the library's keyboard. Call after install_keyboard.
void install_key_latch();
// Starts the next tick of the game's own latch and copies its presses into
// `presses` (a count for each scancode).
void take_key_presses(std::uint8_t presses[KEY_LATCH_KEYS]);
