// The menu widget's own rules without a display: the items it makes, their
// layout, the pill geometry, and what one item draws in each state (its
// procedure is called directly, with `screen` pointed at a memory bitmap).
#include "menu/menu_list.h"
#include "shell/display.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(MenuListLayout, ItemsAreCentredOneUnderTheOther)
{
    start_headless_allegro();
    struct Case {
        std::vector<int> heights;
        std::vector<int> ys;
    };
    const Case cases[] = {
        {{40, 40, 40, 40, 40}, {20, 60, 100, 140, 180}},
        {{40}, {100}},
        {{40, 41, 40, 40}, {39, 79, 120, 160}},                             // (240 - 161) / 2 drops the half
        {{40, 40, 40, 40, 40, 40, 41}, {-20, 20, 60, 100, 140, 180, 220}},  // -20.5 truncates to -20
        {{}, {}},
    };
    for (const Case &c : cases) {
        MenuList *list = menu_list_create();
        ASSERT_NE(list, nullptr);
        for (int h : c.heights)
            menu_list_add(list, "item", nullptr)->h = h;
        menu_list_layout(list->dialog, BACKBUFFER_H);
        for (std::size_t i = 0; i < c.ys.size(); ++i) {
            EXPECT_EQ(list->dialog[i].y, c.ys[i]) << "item " << i << " of " << c.heights.size();
            EXPECT_EQ(list->dialog[i].x, 0);
            EXPECT_EQ(list->dialog[i].w, MENU_ITEM_W);
        }
    }
}

int Calls = 0;
MenuList *CalledList = nullptr;
int CalledIndex = -1;
void record(MenuList *list, int index)
{
    ++Calls;
    CalledList = list;
    CalledIndex = index;
}

TEST(MenuListAdd, EntriesEndWithAnAllZeroEntryAndCarryTheirItem)
{
    start_headless_allegro();
    MenuList *list = menu_list_create();
    std::string label = "Play";
    for (int n = 0; n < 3; ++n) {
        DIALOG *d = menu_list_add(list, label.c_str(), record);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d, &list->dialog[n]) << "the new entry is the last item";
        const DIALOG zero = {};
        EXPECT_EQ(std::memcmp(&list->dialog[n + 1], &zero, sizeof zero), 0) << "no end entry after item " << n;
        EXPECT_EQ(d->proc, menu_item_proc);
        EXPECT_EQ(d->h, MENU_ITEM_H);
        EXPECT_EQ(d->key, 0);
        EXPECT_EQ(d->flags, 0);
        const MenuItem *item = static_cast<const MenuItem *>(d->dp2);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->list, list);
        EXPECT_EQ(item->index, n);
        EXPECT_EQ(item->action, record);
    }
    label[0] = 'X';
    EXPECT_STREQ(static_cast<const char *>(list->dialog[0].dp), "Play") << "labels are copies";
    EXPECT_EQ(menu_list_add(nullptr, "x", record), nullptr);
}

// The worked example: "Play" is 32x8 in the default font; in an item at
// x 0, y 20 it becomes a 112x28 label at (104, 20), with round ends of radius
// 17 centred on (110, 34) and (210, 34).
TEST(PillGeometry, LabelSizeAndPlaceFromTheText)
{
    struct Case {
        const char *name;
        int x, y, w, h, text_w, text_h;
        int label_w, label_h, lx, radius, cy;
    };
    const Case cases[] = {
        {"Play", 0, 20, 320, 40, 32, 8, 112, 28, 104, 17, 34},
        {"_ Fullscreen squeezed to 2/3", 0, 100, 320, 40, 96, 8, 213, 28, 53, 17, 114},
        {"a narrow item", 10, 0, 60, 40, 32, 8, 40, 28, 20, 17, 14},
        {"an odd height", 0, 0, 320, 41, 32, 8, 116, 29, 102, 17, 14},
        {"no text", 0, 0, 320, 40, 0, 8, 0, 28, 160, 17, 14},
        {"an item too low for a label", 0, 0, 320, 10, 32, 8, 0, -2, 160, 2, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PillGeometry g = pill_geometry(c.x, c.y, c.w, c.h, c.text_w, c.text_h);
        EXPECT_EQ(g.label_w, c.label_w);
        EXPECT_EQ(g.label_h, c.label_h);
        EXPECT_EQ(g.lx, c.lx);
        EXPECT_EQ(g.ly, c.y);
        EXPECT_EQ(g.radius, c.radius);
        EXPECT_EQ(g.cy, c.cy);
    }
}

// One "Play" item drawn onto a canvas of a colour the widget never uses, over
// a background of another: what the item leaves where says what it drew.
class PillDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_headless_allegro();
        garbage_ = makecol(0, 255, 0);
        backdrop_ = makecol(0, 0, 80);
        canvas_ = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
        clear_to_color(canvas_, garbage_);
        background_ = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
        clear_to_color(background_, backdrop_);
        list_ = menu_list_create();
        list_->background = background_;
        item_ = menu_list_add(list_, "Play", record);
        menu_list_layout(list_->dialog, BACKBUFFER_H);
        item_->y = 20;
        saved_screen_ = screen;
        screen = canvas_;
    }

    void TearDown() override
    {
        screen = saved_screen_;
        destroy_bitmap(canvas_);
        destroy_bitmap(background_);
    }

    int draw(int flags)
    {
        item_->flags = flags;
        return menu_item_proc(MSG_DRAW, item_, 0);
    }

    int at(int x, int y) const { return getpixel(canvas_, x, y); }

    BITMAP *canvas_ = nullptr;
    BITMAP *background_ = nullptr;
    BITMAP *saved_screen_ = nullptr;
    MenuList *list_ = nullptr;
    DIALOG *item_ = nullptr;
    int garbage_ = 0;
    int backdrop_ = 0;
};

// Close enough to the library's own blend: within 2 per channel.
::testing::AssertionResult near_colour(int got, int r, int g, int b)
{
    if (std::abs(getr(got) - r) <= 2 && std::abs(getg(got) - g) <= 2 && std::abs(getb(got) - b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << getr(got) << "," << getg(got) << "," << getb(got)
                                         << ") is not about (" << r << "," << g << "," << b << ")";
}

int blend(int over, int under, int alpha)
{
    return under + (over - under) * alpha / 255;
}

TEST_F(PillDrawing, TheBackgroundIsPutBackOverThePillsAreaFirst)
{
    ASSERT_EQ(draw(0), D_O_K);
    // The erased area is x 93..228, y 17..51; its corners lie outside the pill.
    for (int x : {93, 228})
        for (int y : {17, 51})
            EXPECT_EQ(at(x, y), backdrop_) << x << "," << y;
    EXPECT_EQ(at(228, 34), backdrop_) << "one column past the right end";
    for (int x : {92, 229})
        EXPECT_EQ(at(x, 34), garbage_) << "nothing left of or right of the erased area: " << x;
    EXPECT_EQ(at(160, 16), garbage_);
    EXPECT_EQ(at(160, 52), garbage_);
}

// Rectangle x 110..210, y 17..51 and two half discs of radius 17: on a row
// clear of the label every pixel from the left end to the right end carries
// the same colour, so no pixel was blended twice, in every state. Disabled,
// the label has the pill's own colour and shows only with the focus.
TEST_F(PillDrawing, ColoursAndAlphaByState)
{
    struct State {
        const char *name;
        int flags;
        int pill;  // grey level
        int text_r, text_g, text_b;
        int alpha;
    };
    const State states[] = {
        {"normal", 0, 150, 155, 55, 55, 255},
        {"focus", D_GOTFOCUS, 200, 155, 0, 0, 192},
        {"disabled", D_DISABLED, 100, 100, 100, 100, 255},
        {"disabled with focus", D_DISABLED | D_GOTFOCUS, 100, 100, 100, 100, 192},
    };
    for (const State &s : states) {
        SCOPED_TRACE(s.name);
        clear_to_color(canvas_, garbage_);
        draw(s.flags);
        const int pr = blend(s.pill, 0, s.alpha), pg = pr, pb = blend(s.pill, 80, s.alpha);
        const int pill = at(160, 18);
        EXPECT_TRUE(near_colour(pill, pr, pg, pb));
        // Row 18 is clear of the label; the discs reach about 5 pixels past
        // the rectangle there.
        int first = 0;
        while (first < BACKBUFFER_W && at(first, 18) != pill)
            ++first;
        int last = first;
        while (last + 1 < BACKBUFFER_W && at(last + 1, 18) != backdrop_)
            ++last;
        EXPECT_TRUE(first >= 103 && first <= 106) << first;
        EXPECT_TRUE(last >= 214 && last <= 217) << last;
        for (int x = first; x <= last; ++x)
            EXPECT_EQ(at(x, 18), pill) << "x " << x;
        // The discs' widest rows, left and right of the rectangle.
        EXPECT_EQ(at(94, 34), pill);
        EXPECT_EQ(at(226, 34), pill);

        // The label (x 104..215, y 20..47): pill or text, and some of each.
        const int text_colour =
            makecol(blend(s.text_r, pr, s.alpha), blend(s.text_g, pg, s.alpha), blend(s.text_b, pb, s.alpha));
        int text_pixels = 0;
        int others = 0;
        for (int y = 20; y < 48; ++y)
            for (int x = 110; x <= 210; ++x) {
                const int c = at(x, y);
                if (c == pill)
                    continue;
                if (near_colour(c, getr(text_colour), getg(text_colour), getb(text_colour)))
                    ++text_pixels;
                else
                    ++others;
            }
        if (!near_colour(text_colour, getr(pill), getg(pill), getb(pill))) {
            EXPECT_GT(text_pixels, 400) << "the label's letters";
        }
        EXPECT_EQ(others, 0);
    }
}

TEST_F(PillDrawing, TheLabelIsScaledFromTheTextInTheFont)
{
    draw(0);
    // The label against "Play" written 1:1 and scaled up by the library.
    BITMAP *text = create_bitmap(32, 8);
    clear_to_color(text, 0);
    textout_ex(text, font, "Play", 0, 0, 1, 0);
    BITMAP *scaled = create_bitmap(112, 28);
    stretch_blit(text, scaled, 0, 0, 32, 8, 0, 0, 112, 28);
    const int pill = at(160, 18);
    int mismatches = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 112; ++x)
            mismatches += (getpixel(scaled, x, y) != 0) != (at(104 + x, 20 + y) != pill);
    EXPECT_EQ(mismatches, 0);
    destroy_bitmap(text);
    destroy_bitmap(scaled);
}

// Drawing twice with the focus gives the same picture: every draw starts
// from the bare background, so translucent pills never pile up.
TEST_F(PillDrawing, RedrawingAFocusedItemDoesNotBlendOverItself)
{
    draw(D_GOTFOCUS);
    BITMAP *first = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    blit(canvas_, first, 0, 0, 0, 0, BACKBUFFER_W, BACKBUFFER_H);
    draw(D_GOTFOCUS);
    int differing = 0;
    for (int y = 0; y < BACKBUFFER_H; ++y)
        for (int x = 0; x < BACKBUFFER_W; ++x)
            differing += getpixel(first, x, y) != at(x, y);
    EXPECT_EQ(differing, 0);
    destroy_bitmap(first);
}

// When its temporary bitmaps cannot be made, the item is not drawn at all.
TEST_F(PillDrawing, AnItemWithoutBitmapsIsSkipped)
{
    const int depth = get_color_depth();
    set_color_depth(13);  // no bitmaps of this depth exist
    const int r = draw(D_GOTFOCUS);
    set_color_depth(depth);
    EXPECT_EQ(r, D_O_K);
    for (int y = 0; y < BACKBUFFER_H; y += 3)
        for (int x = 0; x < BACKBUFFER_W; x += 3)
            ASSERT_EQ(at(x, y), garbage_) << x << "," << y;
}

TEST_F(PillDrawing, DegenerateItemsDrawNothingAndDoNotCrash)
{
    struct Case {
        const char *label;
        int h;
    };
    const Case cases[] = {{"", MENU_ITEM_H}, {"Play", 12}, {"Play", 0}, {"Play", -40}};
    for (const Case &c : cases) {
        std::string label = c.label;
        item_->dp = label.data();
        item_->h = c.h;
        clear_to_color(canvas_, garbage_);
        EXPECT_EQ(draw(0), D_O_K);
        EXPECT_EQ(at(160, 30), garbage_) << "\"" << c.label << "\" h " << c.h;
    }
    item_->dp = nullptr;
    EXPECT_EQ(draw(0), D_O_K);
}

// The item's action runs once on its key message (shortcut, Enter, Space)
// and on a left-button release, and every item is then redrawn; other
// messages go to the library's button, which never runs the action.
TEST_F(PillDrawing, ActionsRunOnKeyAndReleaseOnly)
{
    struct Case {
        int msg;
        int calls;
        int result;
    };
    const Case cases[] = {
        {MSG_KEY, 1, D_REDRAW},   {MSG_LRELEASE, 1, D_REDRAW}, {MSG_WANTFOCUS, 0, D_WANTFOCUS},
        {MSG_GOTFOCUS, 0, D_O_K}, {MSG_LPRESS, 0, D_O_K},      {MSG_IDLE, 0, D_O_K},
    };
    for (const Case &c : cases) {
        Calls = 0;
        CalledList = nullptr;
        CalledIndex = -1;
        EXPECT_EQ(menu_item_proc(c.msg, item_, 0), c.result) << "message " << c.msg;
        EXPECT_EQ(Calls, c.calls) << "message " << c.msg;
        if (c.calls) {
            EXPECT_EQ(CalledList, list_);
            EXPECT_EQ(CalledIndex, 0);
        }
    }
}

}  // namespace
