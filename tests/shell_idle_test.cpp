// The player's presence in a tick's input: anything held, pressed, typed,
// clicked or moved is the player's; a tick with nothing is not, and the
// pointer resting where it was is no move.
#include "shell/idle.h"
#include "shell/input.h"
#include "shell/pad.h"

#include "support/input.h"
#include <allegro.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(PlayerPresence, AnythingInTheTicksInputIsThePlayers)
{
    const struct {
        const char *what;
        std::function<TickInput()> tick;
        bool here;
    } cases[] = {
        {"nothing", [] { return idle_tick(); }, false},
        {"a key held", [] { return held_tick({KEY_LSHIFT}); }, true},
        {"a key typed", [] { return typed_tick({keycode(KEY_A, 'a')}); }, true},
        {"a key pressed and let go",
         [] {
             TickInput in = idle_tick();
             in.key_presses[KEY_SPACE] = 1;
             return in;
         },
         true},
        {"a controller button held", [] { return pad_tick(PAD_BUTTON3, 0); }, true},
        {"the stick pushed", [] { return pad_tick(PAD_LEFT, PAD_LEFT); }, true},
        {"a click",
         [] {
             return mouse_tick({0, 0, 0, 0, 0, 1});
         },
         true},
        {"a button held",
         [] {
             return mouse_tick({0, 0, 0, 0, 1, 0});
         },
         true},
        {"the pointer moved",
         [] {
             return mouse_tick({5, 0, 5, 0, 0, 0});
         },
         true},
        {"the close button", [] { return close_tick(); }, true},
        {"a lost focus alone", [] { return focus_lost_tick(); }, false},
    };
    for (const auto &c : cases) {
        PointerSpot spot = {0, 0, true};
        EXPECT_EQ(player_was_here(c.tick(), &spot), c.here) << c.what;
    }
}

// The first look only takes the pointer's place; a pointer that rests is no
// player, one that moves is, and from its new place it rests again.
TEST(PlayerPresence, ThePointerCountsWhenItMoves)
{
    PointerSpot spot = {};
    EXPECT_FALSE(player_was_here(mouse_tick({200, 100, 900, 400, 0, 0}), &spot)) << "the first look";
    EXPECT_FALSE(player_was_here(mouse_tick({200, 100, 900, 400, 0, 0}), &spot));
    EXPECT_TRUE(player_was_here(mouse_tick({201, 100, 901, 400, 0, 0}), &spot));
    EXPECT_FALSE(player_was_here(mouse_tick({201, 100, 901, 400, 0, 0}), &spot));
}

}  // namespace
