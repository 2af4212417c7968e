// The keyboard's latch: a press that comes and goes between two ticks still
// counts for the tick after it, once; the keyboard's repeat of a held key is
// no new press.
#include "shell/keys.h"

#include <gtest/gtest.h>

#include <allegro.h>

#include <initializer_list>
#include <string>

namespace {

// One step of a script: a key event on the library's thread ('+' down, '-'
// up, 'r' the keyboard's repeat while it is held), or a tick ('t'), which
// records what the tick saw of the key: the number of its presses, 'h' for
// held without a press, '.' for up.
struct Case {
    const char *name;
    const char *script;
    const char *ticks;
};

std::string play(const char *script, int scancode)
{
    KeyLatch latch = {};
    bool held = false;  // the library's key[] for the key
    std::string ticks;
    for (const char *c = script; *c; ++c) {
        switch (*c) {
        case '+':
        case 'r':
            held = true;
            note_key_event(&latch, scancode);
            break;
        case '-':
            held = false;
            note_key_event(&latch, scancode | 0x80);
            break;
        case 't': {
            start_key_tick(&latch);
            const int presses = key_presses_in_tick(latch, scancode);
            ticks += presses > 0 ? static_cast<char>('0' + presses) : held ? 'h' : '.';
            break;
        }
        default: break;
        }
    }
    return ticks;
}

TEST(KeyLatchTest, EveryPressCountsForTheTickAfterIt)
{
    const Case cases[] = {
        {"nothing pressed", "ttt", "..."},
        {"a tap between two ticks", "t+-tt", ".1."},
        {"a press held across ticks", "t+tttt-tt", ".1hhh.."},
        {"two taps between two ticks count twice", "t+-+-tt", ".2."},
        {"a tap in each gap", "+-t+-t+-tt", "111."},
        {"let go and pressed again between ticks", "+tt-+tt-t", "1h1h."},
        {"a release alone latches nothing", "t-tt", "..."},
        {"the keyboard's repeats are no presses", "+trrtrt-t", "1hh."},
        {"a repeat, then let go and pressed again", "+tr-+t", "11"},
    };
    // Every key of the game, and the ends of the scancode range.
    for (const int scancode :
         std::initializer_list<int>{KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_LCONTROL, KEY_RCONTROL, 1, KEY_MAX}) {
        for (const Case &c : cases)
            EXPECT_EQ(play(c.script, scancode), c.ticks) << c.name << ", scancode " << scancode;
    }
}

TEST(KeyLatchTest, APressCountsOnlyForItsOwnKey)
{
    KeyLatch latch = {};
    note_key_event(&latch, KEY_LCONTROL);
    note_key_event(&latch, KEY_LCONTROL | 0x80);
    start_key_tick(&latch);
    for (int scancode = 0; scancode <= KEY_MAX; ++scancode)
        EXPECT_EQ(key_presses_in_tick(latch, scancode), scancode == KEY_LCONTROL ? 1 : 0) << scancode;
}

TEST(KeyLatchTest, ScancodesOutOfRangeAreIgnored)
{
    KeyLatch latch = {};
    for (const int scancode : {0, -1, 128, 200, 1 << 20})
        note_key_event(&latch, scancode);
    start_key_tick(&latch);
    for (const int scancode : {0, -1, 128, 200, 1 << 20})
        EXPECT_EQ(key_presses_in_tick(latch, scancode), 0) << scancode;
    for (int scancode = 0; scancode <= KEY_MAX; ++scancode)
        EXPECT_EQ(key_presses_in_tick(latch, scancode), 0) << scancode;
}

}  // namespace
