// The intro as the program's first scene, on a private Xvfb with the real
// start-up and data: any key, the close button's Escape among them, takes the
// program to the menu in the update that finds it.
#include "intro/intro.h"
#include "intro/intro_internal.h"
#include "menu/menu_internal.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "shell/pad.h"
#include "shell/screenshot.h"
#include "support/display.h"
#include "support/scenes.h"

#include <allegro.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(IntroScene, AnyKeyLeadsToTheMenu)
{
    ASSERT_TRUE(start_program_on_private_display(std::string(RUN_DIR) + "/")) << "no display or no data in " RUN_DIR;
    enter_scene_by_hand(SCENE_INTRO);
    ASSERT_EQ(IntroScene.init(), 0);
    EXPECT_EQ(ScrollItemCount, 0);

    struct Case {
        const char *name;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"a letter", [] { simulate_keypress((KEY_A << 8) | 'a'); }},
        {"Space", [] { simulate_keypress((KEY_SPACE << 8) | ' '); }},
        {"an arrow, character 0", [] { simulate_keypress(KEY_DOWN << 8); }},
        {"the close button's Escape", [] { on_close_button(); }},
        {"a controller button", [] { ReadPad = [] {
                                         return PadReading{0, 0, 4};
                                     }; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        enter_scene_by_hand(SCENE_INTRO);
        for (int i = 0; i < 60; ++i)
            current_scene().update();
        ASSERT_EQ(CurrentScene, SCENE_INTRO) << "left without a key";
        ASSERT_GT(ScrollItemCount, 0) << "the script does not run";
        const int clock = IntroClock;
        c.press();
        current_scene().update();
        EXPECT_EQ(CurrentScene, SCENE_MENU);
        EXPECT_NE(MainMenu, nullptr);
        EXPECT_FALSE(keypressed()) << "the key was left for the menu";
        EXPECT_EQ(IntroClock, clock) << "the intro went on in the update that took the key";
        ReadPad = read_first_controller;
        Pad = {};
    }

    // F12 asks for a screenshot and is no key: the intro goes on.
    enter_scene_by_hand(SCENE_INTRO);
    take_screenshot_request();
    simulate_keypress(KEY_F12 << 8);
    current_scene().update();
    EXPECT_EQ(CurrentScene, SCENE_INTRO) << "F12 was taken for any key";
    EXPECT_TRUE(take_screenshot_request());
    EXPECT_FALSE(take_screenshot_request()) << "one F12, one screenshot";
}

}  // namespace
