// The intro as the program's first scene, on a private Xvfb with the real
// start-up and data: any key, a button or the close button takes the program
// to the menu in the update that finds it.
#include "intro/intro.h"
#include "intro/intro_internal.h"
#include "menu/menu_internal.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "shell/pad.h"
#include "shell/screenshot.h"
#include "support/display.h"
#include "support/input.h"
#include "support/scenes.h"

#include <allegro.h>

#include <gtest/gtest.h>

namespace {

TEST(IntroScene, AnyKeyLeadsToTheMenu)
{
    ASSERT_TRUE(start_program_on_private_display(std::string(RUN_DIR) + "/")) << "no display or no data in " RUN_DIR;
    enter_scene_by_hand(SCENE_INTRO);
    ASSERT_EQ(IntroScene.init(), 0);
    EXPECT_EQ(ScrollItemCount, 0);

    struct Case {
        const char *name;
        TickInput input;
    };
    const Case cases[] = {
        {"a letter", typed_tick({keycode(KEY_A, 'a')})},
        {"Space", typed_tick({keycode(KEY_SPACE, ' ')})},
        {"an arrow, character 0", typed_tick({keycode(KEY_DOWN)})},
        {"F2, which is never typed", bound([] {
             TickInput in = {};
             in.key_presses[KEY_F2] = 1;
             return in;
         }())},
        {"the close button", close_tick()},
        {"a controller button", pad_tick(PAD_BUTTON3, PAD_BUTTON3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        enter_scene_by_hand(SCENE_INTRO);
        for (int i = 0; i < 60; ++i)
            current_scene().update(idle_tick());
        ASSERT_EQ(CurrentScene, SCENE_INTRO) << "left without a key";
        ASSERT_GT(ScrollItemCount, 0) << "the script does not run";
        const int clock = IntroClock;
        current_scene().update(c.input);
        EXPECT_EQ(CurrentScene, SCENE_MENU);
        EXPECT_NE(MainMenu, nullptr);
        EXPECT_EQ(IntroClock, clock) << "the intro went on in the update that took the key";
    }

    // F12 is the screenshot's and no key: the intro goes on. So do a held
    // button and a modifier, which type nothing.
    const TickInput not_keys[] = {
        bound([] {
            TickInput in = {};
            in.key_presses[KEY_F12] = 1;
            return in;
        }()),
        held_tick({KEY_LSHIFT}),
        pad_tick(PAD_BUTTON1, 0),
    };
    for (const TickInput &in : not_keys) {
        enter_scene_by_hand(SCENE_INTRO);
        current_scene().update(in);
        EXPECT_EQ(CurrentScene, SCENE_INTRO);
    }
}

}  // namespace
