// The keyboard's latch: a press that comes and goes between two ticks still
// holds its key for the tick after it, once.
#include "shell/keys.h"

#include <gtest/gtest.h>

#include <allegro.h>

#include <initializer_list>
#include <string>

namespace {

// One step of a script: a key event on the library's thread ('+' down, '-'
// up), or a tick ('t'), which records whether the key was down in it.
struct Case {
    const char *name;
    const char *script;
    const char *down_in_ticks;  // one letter a tick: 'x' down, '.' not
};

std::string play(const char *script, int scancode)
{
    KeyLatch latch = {};
    bool held = false;  // the library's key[] for the key
    std::string ticks;
    for (const char *c = script; *c; ++c) {
        switch (*c) {
        case '+':
            held = true;
            note_key_event(&latch, scancode);
            break;
        case '-':
            held = false;
            note_key_event(&latch, scancode | 0x80);
            break;
        case 't':
            start_key_tick(&latch);
            ticks += key_down_in_tick(latch, scancode, held) ? 'x' : '.';
            break;
        default: break;
        }
    }
    return ticks;
}

TEST(KeyLatchTest, EveryPressCountsForTheTickAfterIt)
{
    const Case cases[] = {
        {"nothing pressed", "ttt", "..."},
        {"a tap between two ticks", "t+-tt", ".x."},
        {"a press held across ticks", "t+tttt-tt", ".xxxx.."},
        {"two taps between two ticks count as one", "t+-+-tt", ".x."},
        {"a tap in each gap", "+-t+-t+-tt", "xxx."},
        {"let go and pressed again between ticks", "+tt-+tt-t", "xxxx."},
        {"a release alone latches nothing", "t-tt", "..."},
    };
    // Every key of the game, and the ends of the scancode range.
    for (const int scancode :
         std::initializer_list<int>{KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_LCONTROL, KEY_RCONTROL, 1, KEY_MAX}) {
        for (const Case &c : cases)
            EXPECT_EQ(play(c.script, scancode), c.down_in_ticks) << c.name << ", scancode " << scancode;
    }
}

TEST(KeyLatchTest, APressHoldsOnlyItsOwnKey)
{
    KeyLatch latch = {};
    note_key_event(&latch, KEY_LCONTROL);
    note_key_event(&latch, KEY_LCONTROL | 0x80);
    start_key_tick(&latch);
    for (int scancode = 0; scancode <= KEY_MAX; ++scancode)
        EXPECT_EQ(key_down_in_tick(latch, scancode, false), scancode == KEY_LCONTROL) << scancode;
}

TEST(KeyLatchTest, ScancodesOutOfRangeAreIgnored)
{
    KeyLatch latch = {};
    for (const int scancode : {0, -1, 128, 200, 1 << 20})
        note_key_event(&latch, scancode);
    start_key_tick(&latch);
    for (const int scancode : {0, -1, 128, 200, 1 << 20})
        EXPECT_FALSE(key_down_in_tick(latch, scancode, false)) << scancode;
    for (int scancode = 0; scancode <= KEY_MAX; ++scancode)
        EXPECT_FALSE(key_down_in_tick(latch, scancode, false)) << scancode;
}

}  // namespace
