// What the menu widget shows its dialog engine of the mouse, step by step,
// without a display: the real pointer mapped into the picture, the border
// where no item is, a click that arrives with the move split in two, a click
// that came and went between two steps, and the pointer held where it was
// after a display change until the player moves it on the screen.
#include "menu/menu_list.h"
#include "shell/display.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The main menu's five items, laid out at y 20, 60, 100, 140, 180; made once
// and kept, as a menu list is never freed.
MenuList *five_items()
{
    static MenuList *list = nullptr;
    if (list)
        return list;
    start_headless_allegro();
    list = menu_list_create();
    for (const char *label : {"Play", "Music", "Fullscreen", "Stretch", "Quit"})
        menu_list_add(list, label, nullptr);
    menu_list_layout(list->dialog, BACKBUFFER_H);
    return list;
}

// The middle of item `i` on a display with mapping `m`.
int middle_x(const PictureMapping &m)
{
    return m.x + 160 * m.scale;
}
int middle_y(const PictureMapping &m, int i)
{
    return m.y + (40 + 40 * i) * m.scale;
}

TEST(MenuPointer, TheMiddleOfEachPillIsThatPillOnEveryDisplay)
{
    MenuList *list = five_items();
    for (const PictureMapping m : {picture_mapping(320, 240), picture_mapping(640, 480), picture_mapping(1920, 1080),
                                   picture_mapping(3840, 2160)}) {
        for (int i = 0; i < 5; ++i) {
            PointerTrack track = {};
            const int x = middle_x(m);
            const int y = middle_y(m, i);
            const PointerView v = step_pointer(&track, list->dialog, m, {x, y, x, y, 0, 0});
            EXPECT_EQ(menu_item_at(list->dialog, v.x, v.y), i) << "scale " << m.scale;
        }
    }
}

// Over the black border of a full screen no item is under the pointer, also
// level with an item (the items span the picture's whole width).
TEST(MenuPointer, NoItemOverTheBorder)
{
    MenuList *list = five_items();
    const PictureMapping m = picture_mapping(1920, 1080);  // 4x at 320, 60
    struct Case {
        int x, y;
    };
    for (const Case c : {Case{319, middle_y(m, 2)}, Case{0, middle_y(m, 2)}, Case{1600, middle_y(m, 0)},
                         Case{1919, 1079}, Case{960, 59}, Case{960, 1020}}) {
        PointerTrack track = {};
        const PointerView v = step_pointer(&track, list->dialog, m, {c.x, c.y, c.x, c.y, 0, 0});
        EXPECT_EQ(menu_item_at(list->dialog, v.x, v.y), -1) << c.x << "," << c.y;
    }
}

// One reading of the real mouse per step, and what the engine must be shown.
struct Step {
    int x, y, buttons;  // the real mouse, display pixels
    int item, shown_b;  // the item under the shown pointer (-1: none), the shown buttons
    int presses = -1;   // left presses since the last step; -1: one when the left button went down
    int window_x = 0;   // where the game's window lies on the screen: a display change moves it
    int window_y = 0;
};

void play(const char *name, const std::vector<Step> &steps, bool hold_first = false)
{
    SCOPED_TRACE(name);
    MenuList *list = five_items();
    const PictureMapping m = picture_mapping(640, 480);  // 2x, no border
    PointerTrack track = {};
    track.shown = {160, 5, 0};  // above the first item
    if (hold_first)
        hold_pointer(&track, 320, 10);  // the screen place of the first step's pointer, in a window at (0, 0)
    int buttons_before = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        const int presses = s.presses >= 0 ? s.presses : (s.buttons & 1) && !(buttons_before & 1) ? 1 : 0;
        buttons_before = s.buttons;
        const MouseReading r = {s.x, s.y, s.window_x + s.x, s.window_y + s.y, s.buttons, presses};
        const PointerView v = step_pointer(&track, list->dialog, m, r);
        EXPECT_EQ(menu_item_at(list->dialog, v.x, v.y), s.item) << "step " << i;
        EXPECT_EQ(v.buttons, s.shown_b) << "step " << i;
    }
}

constexpr int MUSIC_Y = 160;  // display y of the middle of item 1 at 2x
constexpr int QUIT_Y = 400;   // item 4

TEST(MenuPointer, ButtonsAreShownAfterTheEngineKnowsTheItemUnderThePointer)
{
    play("a press and release over the item it rests on: at once",
         {{320, MUSIC_Y, 0, 1, 0}, {320, MUSIC_Y, 1, 1, 1}, {320, MUSIC_Y, 0, 1, 0}});
    play("a press that arrives with the move onto an item: the move first",
         {{320, MUSIC_Y, 1, 1, 0}, {320, MUSIC_Y, 1, 1, 1}, {320, MUSIC_Y, 0, 1, 0}});
    play("a press and release both within the step of the move: still a whole click",
         {{320, MUSIC_Y, 1, 1, 0}, {320, MUSIC_Y, 0, 1, 1}, {320, MUSIC_Y, 0, 1, 0}});
    play("a release that arrives with the move off the item: the move first, still held",
         {{320, MUSIC_Y, 0, 1, 0}, {320, MUSIC_Y, 1, 1, 1}, {320, QUIT_Y, 0, 4, 1}, {320, QUIT_Y, 0, 4, 0}});
    play("moving within one item with the button down: no split",
         {{300, MUSIC_Y, 0, 1, 0}, {300, MUSIC_Y, 1, 1, 1}, {340, MUSIC_Y + 10, 0, 1, 0}});
}

// A tap on a touchpad, or a quick click, goes down and up between two steps:
// mouse_b never shows it, only the count of presses does.
TEST(MenuPointer, APressAndReleaseBetweenTwoStepsIsAWholeClick)
{
    play("over the item it rests on: the press now, the release next",
         {{320, MUSIC_Y, 0, 1, 0}, {320, MUSIC_Y, 0, 1, 1, 1}, {320, MUSIC_Y, 0, 1, 0}, {320, MUSIC_Y, 0, 1, 0}});
    play("with the move onto the item: the move, the press, the release",
         {{320, MUSIC_Y, 0, 1, 0, 1}, {320, MUSIC_Y, 0, 1, 1}, {320, MUSIC_Y, 0, 1, 0}});
    play("held, then let go and clicked again within one step: up, down, up", {{320, MUSIC_Y, 0, 1, 0},
                                                                               {320, MUSIC_Y, 1, 1, 1},
                                                                               {320, MUSIC_Y, 0, 1, 0, 1},
                                                                               {320, MUSIC_Y, 0, 1, 1},
                                                                               {320, MUSIC_Y, 0, 1, 0}});
    constexpr int UNDER = 10 - MUSIC_Y;  // the window placed with Music under the resting pointer
    play("a quick click during the hold after a display change ends the hold and counts",
         {{320, MUSIC_Y, 0, -1, 0, -1, 0, UNDER},
          {320, MUSIC_Y, 0, 1, 0, 1, 0, UNDER},
          {320, MUSIC_Y, 0, 1, 1, -1, 0, UNDER},
          {320, MUSIC_Y, 0, 1, 0, -1, 0, UNDER}},
         true);
}

// After a display change the engine goes on seeing the pointer where it was:
// a window mapped, moved or resized under the resting pointer is not the
// player's move, however long it takes the desktop; the first move the
// player makes on the screen is, from the very first step.
TEST(MenuPointer, AfterADisplayChangeThePointerIsHeldUntilThePlayerActs)
{
    // The pointer rests at (320, 10) on the screen while the window is placed
    // under it, at first with Quit, then with Music under the pointer.
    const Step on_quit = {320, QUIT_Y, 0, -1, 0, -1, 0, 10 - QUIT_Y};
    const Step on_music = {320, MUSIC_Y, 0, -1, 0, -1, 0, 10 - MUSIC_Y};
    std::vector<Step> placed_then_moved(3, on_quit);
    placed_then_moved.insert(placed_then_moved.end(), 40, on_music);
    placed_then_moved.push_back({322, MUSIC_Y, 0, 1, 0, -1, 0, 10 - MUSIC_Y});  // the player moves: followed at once
    play("the window comes to lie under the pointer, then the player moves it", placed_then_moved, true);

    play("the player's move in the first step after the change",
         {{320, MUSIC_Y, 0, 1, 0, -1, 0, 0}, {320, QUIT_Y, 0, 4, 0, -1, 0, 0}}, true);
    play("a move onto the place the new window has put under the pointer: followed",
         {{320, QUIT_Y, 0, -1, 0, -1, 0, 10 - QUIT_Y}, {320, QUIT_Y, 0, 4, 0}}, true);

    play("a press while held: the pointer is where it is drawn, the move shown first",
         {{320, MUSIC_Y, 0, -1, 0, -1, 0, 10 - MUSIC_Y},
          {320, MUSIC_Y, 1, 1, 0, -1, 0, 10 - MUSIC_Y},
          {320, MUSIC_Y, 1, 1, 1, -1, 0, 10 - MUSIC_Y},
          {320, MUSIC_Y, 0, 1, 0, -1, 0, 10 - MUSIC_Y}},
         true);

    const std::vector<Step> never_moved(100, on_music);
    play("a pointer never moved stays held", never_moved, true);
}

}  // namespace
