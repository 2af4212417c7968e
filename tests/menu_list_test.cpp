// The menu widget on the real dialog engine, which needs the library's timer
// and keyboard: a private Xvfb, a 320x240 window (and a 640x480 one), and the
// keys and the mouse of each tick handed to the widget by the test.
#include "menu/menu_internal.h"
#include "menu/menu_list.h"
#include "shell/display.h"
#include "support/display.h"
#include "support/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The mouse of each tick, in display pixels. The button is down for a given
// number of ticks.
int MouseX = 5;
int MouseY = 5;
int ButtonDownReads = 0;
int UnreadPresses = 0;  // presses of the left button since the last read
int WindowX = 0;        // where the window lies on the screen: a display change moves it
int WindowY = 0;

MouseReading fake_mouse()
{
    const int down = ButtonDownReads > 0 ? 1 : 0;
    if (ButtonDownReads > 0)
        --ButtonDownReads;
    const int presses = UnreadPresses;
    UnreadPresses = 0;
    return {MouseX, MouseY, WindowX + MouseX, WindowY + MouseY, down, presses};
}

bool start_library()
{
    if (!start_private_display() || allegro_init() != 0)
        return false;
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, BACKBUFFER_W, BACKBUFFER_H, 0, 0) != 0)
        return false;
    install_keyboard();
    install_mouse();
    install_timer();
    BackBuffer = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    return BackBuffer != nullptr;
}

std::vector<int> Typed;  // the keys of the next tick

// The next tick's input: the mouse, and the keys typed since the last one.
TickInput next_tick()
{
    TickInput in = mouse_tick(fake_mouse());
    for (const int k : Typed)
        in.typed[in.typed_count++] = k;
    Typed.clear();
    return in;
}

std::vector<int> Chosen;       // indexes, in the order the actions ran
bool ActionSawSurface = true;  // every action ran with `screen` at the surface
MenuList *Current = nullptr;

void choose(MenuList *list, int index)
{
    Chosen.push_back(index);
    ActionSawSurface = ActionSawSurface && screen == list->surface;
}

class MenuListEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Started = start_library(); }

    void SetUp() override
    {
        ASSERT_TRUE(Started) << "no X display or 320x240 window for the library";
        Chosen.clear();
        ActionSawSurface = true;
        MouseX = MouseY = 5;  // above the first item
        WindowX = WindowY = 0;
        ButtonDownReads = 0;
        UnreadPresses = 0;
        Typed.clear();
        clear_keybuf();
        background_ = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
        clear_to_color(background_, makecol(0, 0, 80));
        list_ = menu_list_create();
        for (const char *label : {"Play", "Music", "Fullscreen", "Stretch", "Quit"})
            ASSERT_NE(menu_list_add(list_, label, choose), nullptr);
        list_->background = background_;
    }

    void open()
    {
        ASSERT_EQ(menu_list_open(list_), 0);
        Current = list_;
    }

    // A few ticks: the keys typed first, then a few more.
    void settle(std::vector<int> *results = nullptr)
    {
        for (int i = 0; i < 4; ++i) {
            const int r = menu_list_update(list_, next_tick());
            if (results)
                results->push_back(r);
        }
    }

    static void key(int scancode, int ascii) { Typed.push_back(keycode(scancode, ascii)); }

    // Moves the mouse to display pixel (x, y), lets the engine notice it,
    // then holds the button down for two steps.
    void click_at(int x, int y)
    {
        MouseX = x;
        MouseY = y;
        settle();
        ButtonDownReads = 2;
        settle();
    }

    int pill_at(int index) const { return getpixel(list_->surface, 160, list_->dialog[index].y - 2); }

    static bool Started;
    BITMAP *background_ = nullptr;
    MenuList *list_ = nullptr;
};

bool MenuListEngine::Started = false;

TEST_F(MenuListEngine, OpensLaidOutWithTheFocusOnTheFirstItem)
{
    open();
    ASSERT_NE(list_->surface, nullptr);
    EXPECT_EQ(list_->surface->w, BACKBUFFER_W);
    EXPECT_EQ(list_->surface->h, BACKBUFFER_H);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list_->dialog[i].y, 20 + 40 * i);
    settle();
    EXPECT_TRUE(list_->dialog[0].flags & D_GOTFOCUS);
    EXPECT_TRUE(Chosen.empty());
    EXPECT_EQ(screen, list_->saved_screen) << "the real screen is back after the update";
}

// Each way of choosing runs exactly the one action once.
TEST_F(MenuListEngine, EachWayOfChoosingRunsTheActionOnce)
{
    struct Case {
        const char *name;
        std::function<void()> input;
        std::vector<int> chosen;
    };
    const Case cases[] = {
        {"Enter on the focused item", [] { key(KEY_ENTER, '\r'); }, {0}},
        {"Space on the focused item", [] { key(KEY_SPACE, ' '); }, {0}},
        {"Down moves the focus, then Enter",
         [] {
             key(KEY_DOWN, 0);
             key(KEY_ENTER, '\r');
         },
         {1}},
        {"Down, Down, Up, then Space",
         [] {
             key(KEY_DOWN, 0);
             key(KEY_DOWN, 0);
             key(KEY_UP, 0);
             key(KEY_SPACE, ' ');
         },
         {1}},
        {"a shortcut character", [] { key(KEY_Q, 'q'); }, {3}},
        {"a shortcut in the other case", [] { key(KEY_Q, 'Q'); }, {3}},
        {"Escape as the shortcut of the last item", [] { key(KEY_ESC, 27); }, {4}},
        {"Escape with character 0 (no shortcut)", [] { key(KEY_ESC, 0); }, {}},
        {"a key that is nobody's shortcut", [] { key(KEY_A, 'a'); }, {}},
        {"a left click over the third item", [this] { click_at(160, 115); }, {2}},
        {"a left click beside the items", [this] { click_at(160, 5); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        list_->dialog[3].key = 'q';
        list_->dialog[4].key = 27;
        open();
        settle();
        c.input();
        settle();
        EXPECT_EQ(Chosen, c.chosen);
        EXPECT_TRUE(ActionSawSurface) << "an action ran with `screen` at the real screen";
        EXPECT_EQ(screen, list_->saved_screen);
    }
}

// A plain Escape that no item takes ends one step of the engine; the menu
// goes on working on the next.
TEST_F(MenuListEngine, AnUnclaimedEscapeEndsOneStepOnly)
{
    open();
    settle();
    key(KEY_ESC, 27);
    std::vector<int> results;
    settle(&results);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0], 0);
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i], 1);
    key(KEY_ENTER, '\r');
    settle();
    EXPECT_EQ(Chosen, std::vector<int>{0});
}

// The engine redraws both the item that gained the focus and the one that
// lost it, into the surface.
TEST_F(MenuListEngine, AFocusChangeRedrawsBothItemsIntoTheSurface)
{
    open();
    settle();
    const int normal = makecol(150, 150, 150);
    EXPECT_NE(pill_at(0), normal) << "the focused pill is translucent";
    EXPECT_EQ(pill_at(1), normal);
    const int focused = pill_at(0);
    key(KEY_DOWN, 0);
    settle();
    EXPECT_EQ(pill_at(0), normal);
    EXPECT_EQ(pill_at(1), focused);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(pill_at(i), normal) << "item " << i;
}

TEST_F(MenuListEngine, AfterRelayoutInTheStretchedModeTheItemsKeepTheirPlaces)
{
    open();
    settle();
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0);
    ASSERT_EQ(menu_list_relayout(list_, POINTER_UNKNOWN, POINTER_UNKNOWN), 0);
    EXPECT_EQ(list_->surface->w, BACKBUFFER_W) << "the surface is the picture's, in every mode";
    EXPECT_EQ(list_->surface->h, BACKBUFFER_H);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list_->dialog[i].y, 20 + 40 * i);
        EXPECT_EQ(list_->dialog[i].x, 0);
        EXPECT_EQ(list_->dialog[i].w, MENU_ITEM_W);
    }
    // Redrawn into the surface, and drawn from there.
    BITMAP *real = screen;
    screen = list_->surface;
    menu_list_redraw(list_);
    screen = real;
    EXPECT_EQ(pill_at(1), makecol(150, 150, 150));
    EXPECT_EQ(getpixel(list_->surface, 5, 5), makecol(0, 0, 80));
    menu_list_draw(list_);
    EXPECT_EQ(getpixel(BackBuffer, 160, list_->dialog[1].y - 2), makecol(150, 150, 150));

    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, BACKBUFFER_W, BACKBUFFER_H, 0, 0), 0);
    ASSERT_EQ(menu_list_relayout(list_, POINTER_UNKNOWN, POINTER_UNKNOWN), 0);
    EXPECT_EQ(list_->surface->w, BACKBUFFER_W);
    EXPECT_EQ(list_->surface->h, BACKBUFFER_H);
}

// A click on the middle of each pill chooses that pill, in the window and in
// the doubled window, where the mouse is read in window pixels.
TEST_F(MenuListEngine, AClickOnTheMiddleOfEachPillChoosesIt)
{
    for (int size : {1, 2}) {
        ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, BACKBUFFER_W * size, BACKBUFFER_H * size, 0, 0), 0);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE("item " + std::to_string(i) + " at scale " + std::to_string(size));
            SetUp();
            open();
            settle();
            click_at(160 * size, (40 + 40 * i) * size);
            EXPECT_EQ(Chosen, std::vector<int>{i});
        }
    }
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, BACKBUFFER_W, BACKBUFFER_H, 0, 0), 0);
}

// The engine takes a press and a release only for the item it already knows
// under the mouse: a click that comes with the move onto the item, down for
// just one reading, is still one click on that item.
TEST_F(MenuListEngine, AClickThatArrivesWithTheMoveIsNotLost)
{
    open();
    settle();
    MouseX = 160;
    MouseY = 120;
    ButtonDownReads = 1;
    settle();
    EXPECT_EQ(Chosen, std::vector<int>{2});
    EXPECT_TRUE(list_->dialog[2].flags & D_GOTFOCUS);
}

// Back from the game, whose clicks the library counted all the same: a click
// made there, or a press still held when the menu shows again, chooses
// nothing, and the focus stays where it was; the next click chooses.
TEST_F(MenuListEngine, ClicksFromAnotherSceneChooseNothingWhenTheMenuShowsAgain)
{
    struct Case {
        const char *what;
        int presses;     // counted while the game ran
        int held_reads;  // the button still down for as many reads after resuming
    };
    const Case cases[] = {
        {"a click in the game", 1, 0},
        {"several clicks in the game", 3, 0},
        {"a press held into the menu", 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        open();
        settle();
        click_at(160, 40);  // Play: the game
        ASSERT_EQ(Chosen, std::vector<int>{0});
        MouseX = 160;  // over Quit when the game goes back to the menu
        MouseY = 200;
        UnreadPresses = c.presses;
        ButtonDownReads = c.held_reads;
        ASSERT_EQ(menu_list_resume(list_), 0);
        settle();
        settle();
        EXPECT_EQ(Chosen, std::vector<int>{0}) << "a click from the game chose an item";
        EXPECT_TRUE(list_->dialog[0].flags & D_GOTFOCUS) << "the focus left Play without a move";
        click_at(160, 80);
        EXPECT_EQ(Chosen, (std::vector<int>{0, 1})) << "the next click";
    }
}

// A display change puts another part of the picture under the resting
// pointer (a new window placed under it, a full screen coming up), but the
// focus stays where the keys put it until the player moves the mouse; and the
// first move the player makes, however soon after the change, takes it.
TEST_F(MenuListEngine, ADisplayChangeByItselfNeverMovesTheFocus)
{
    MouseX = MouseY = 5;
    open();
    settle();
    key(KEY_DOWN, 0);
    key(KEY_DOWN, 0);
    key(KEY_DOWN, 0);
    settle();
    ASSERT_TRUE(list_->dialog[3].flags & D_GOTFOCUS);

    // The pointer rests at (5, 5) on the screen through the change.
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0);
    ASSERT_EQ(menu_list_relayout(list_, WindowX + MouseX, WindowY + MouseY), 0);
    MouseX = 320;  // the new window placed with its centre, the middle of item 2, under the pointer
    MouseY = 240;
    WindowX = 5 - MouseX;
    WindowY = 5 - MouseY;
    for (int i = 0; i < 100; ++i)
        menu_list_update(list_, next_tick());
    EXPECT_TRUE(list_->dialog[3].flags & D_GOTFOCUS) << "the focus followed a pointer the player did not move";
    key(KEY_ENTER, '\r');
    settle();
    EXPECT_EQ(Chosen, std::vector<int>{3}) << "Enter after the change";

    MouseX = 322;  // the player moves the mouse
    settle();
    EXPECT_TRUE(list_->dialog[2].flags & D_GOTFOCUS) << "the focus does not follow the mouse any more";

    // Back to a 320x240 window, and the player's move in the first step after it.
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, BACKBUFFER_W, BACKBUFFER_H, 0, 0), 0);
    ASSERT_EQ(menu_list_relayout(list_, WindowX + MouseX, WindowY + MouseY), 0);
    MouseX = 160;
    MouseY = 80;  // Music
    menu_list_update(list_, next_tick());
    EXPECT_TRUE(list_->dialog[1].flags & D_GOTFOCUS) << "the first move after the change was lost";
    click_at(160, 80);
    EXPECT_EQ(Chosen, (std::vector<int>{3, 1})) << "a click after the change chose another item";
}

TEST_F(MenuListEngine, NoItemsCanBeAddedOnceOpen)
{
    open();
    DIALOG *before = list_->dialog;
    EXPECT_EQ(menu_list_add(list_, "late", choose), nullptr);
    EXPECT_EQ(list_->dialog, before);
    EXPECT_EQ(menu_list_open(list_), -1) << "opened twice";
    MenuList *empty = menu_list_create();
    EXPECT_EQ(menu_list_open(empty), -1) << "a list without items";
    EXPECT_EQ(menu_list_update(empty, idle_tick()), 0);
}

}  // namespace
