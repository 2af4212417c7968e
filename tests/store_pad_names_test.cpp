// The names players read: a controller told by its numbers and its name,
// its buttons named as its maker prints them (numbers for one the game does
// not know), the controls' inputs, and keys as keyboards print them.
#include "store/controls.h"
#include "store/pad_names.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <string>

namespace {

// Each button's name on a controller: the four faces, a shoulder, the two in
// the middle, and one its family does not have.
struct NamedPad {
    const char *what;
    unsigned vendor, product;
    const char *name;
    PadFamily family;
    const char *south, *east, *north, *west, *left_shoulder, *select, *start, *z;
};

TEST(PadNames, AControllerIsToldByItsNumbersElseItsNameAndNamesItsButtons)
{
    const NamedPad cases[] = {
        // The Xbox pad's driver reports its X and Y as the codes of the top and
        // the left place: X is BTN_NORTH there.
        {"Xbox 360 pad (xpad)", 0x045e, 0x028e, "Microsoft X-Box 360 pad", PAD_FAMILY_XBOX, "A", "B", "X", "Y", "LB",
         "View", "Menu", nullptr},
        {"Steam Deck, by place", 0x28de, 0x1205, "Steam Deck", PAD_FAMILY_XBOX, "A", "B", "Y", "X", "LB", "View",
         "Menu", nullptr},
        {"DualShock 4", 0x054c, 0x09cc, "Wireless Controller", PAD_FAMILY_PLAYSTATION, "Cross", "Circle", "Triangle",
         "Square", "L1", "Share", "Options", nullptr},
        {"DualSense", 0x054c, 0x0ce6, "DualSense Wireless Controller", PAD_FAMILY_PLAYSTATION, "Cross", "Circle",
         "Triangle", "Square", "L1", "Create", "Options", nullptr},
        {"Switch Pro Controller", 0x057e, 0x2009, "Nintendo Switch Pro Controller", PAD_FAMILY_NINTENDO, "B", "A", "X",
         "Y", "L", "-", "+", "Capture"},
        {"a PlayStation pad known only by its name", 0, 0, "Sony PLAYSTATION(R)3 Controller", PAD_FAMILY_PLAYSTATION,
         "Cross", "Circle", "Triangle", "Square", "L1", "Share", "Options", nullptr},
        {"an Xbox-like pad of another maker, by its name", 0x0e6f, 0x02a1, "PDP Xbox One Controller", PAD_FAMILY_XBOX,
         "A", "B", "X", "Y", "LB", "View", "Menu", nullptr},
        {"a maker's number wins over words", 0x057e, 0x2009, "Xbox-style pad", PAD_FAMILY_NINTENDO, "B", "A", "X", "Y",
         "L", "-", "+", "Capture"},
        {"an unknown pad", 0x0079, 0x0006, "USB Gamepad", PAD_FAMILY_UNKNOWN, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr},
        {"no name at all", 0, 0, nullptr, PAD_FAMILY_UNKNOWN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr},
    };
    auto same = [](const char *got, const char *want) {
        return (!got && !want) || (got && want && std::string(got) == want);
    };
    for (const NamedPad &c : cases) {
        const PadKind kind = pad_kind(c.vendor, c.product, c.name);
        EXPECT_EQ(kind.family, c.family) << c.what;
        const struct {
            int code;
            const char *want;
        } buttons[] = {{BTN_SOUTH, c.south},      {BTN_EAST, c.east},     {BTN_NORTH, c.north}, {BTN_WEST, c.west},
                       {BTN_TL, c.left_shoulder}, {BTN_SELECT, c.select}, {BTN_START, c.start}, {BTN_Z, c.z}};
        for (const auto &b : buttons) {
            const char *got = pad_button_name(kind, b.code);
            EXPECT_TRUE(same(got, b.want)) << c.what << ", code 0x" << std::hex << b.code << ": "
                                           << (got ? got : "(none)") << " against " << (b.want ? b.want : "(none)");
        }
    }
}

// The controls' inputs as the controls page and the prompts show them: the
// directions by name, a button by its own name or its number.
TEST(PadNames, TheControlsInputsReadAsThePlayerSeesThem)
{
    PadLabels xbox = {pad_kind(0x045e, 0x028e, ""),
                      {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START}};
    PadLabels unknown = {pad_kind(0, 0, "USB Gamepad"), {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP}};
    PadLabels none = {};
    struct Case {
        const PadLabels &labels;
        int input;
        const char *want;
    };
    const Case cases[] = {
        {xbox, PAD_INPUT_LEFT, "stick left"},     {xbox, PAD_INPUT_DPAD_DOWN, "D-pad down"},
        {xbox, PAD_INPUT_BUTTON1, "A"},           {xbox, PAD_INPUT_OPTIONS, "Y"},
        {xbox, PAD_INPUT_BUTTON8, "Menu"},        {xbox, PAD_INPUT_BUTTON12, "button 12"},  // the pad has no twelfth
        {unknown, PAD_INPUT_BUTTON1, "button 1"}, {unknown, PAD_INPUT_OPTIONS, "button 4"},
        {none, PAD_INPUT_BUTTON2, "button 2"},    {xbox, PAD_INPUT_NONE, "no button"},
        {xbox, PAD_INPUT_COUNT, "no button"},
    };
    for (const Case &c : cases) {
        char out[32];
        EXPECT_STREQ(pad_input_title(c.labels, c.input, out, sizeof out), c.want) << c.input;
    }
}

// Keys as keyboards print them, from the layout's keysym names, or from the
// settings file's names where no layout was asked.
TEST(PadNames, KeysReadAsKeyboardsPrintThem)
{
    const struct {
        const char *name;
        const char *printed;
    } cases[] = {
        {"Control_L", "Left Ctrl"},
        {"Control_R", "Right Ctrl"},
        {"f", "F"},
        {"F12", "F12"},
        {"Prior", "Page Up"},
        {"KP_Home", "Num 7"},
        {"KP_7", "Num 7"},
        {"space", "Space"},
        {"Escape", "Esc"},
        {"lcontrol", "Left Ctrl"},
        {"pad3", "Num 3"},
        {"semicolon", ";"},
        {"Home", "Home"},
        {"", "?"},
        {nullptr, "?"},
    };
    for (const auto &c : cases) {
        char out[32];
        EXPECT_STREQ(printed_key_name(c.name, out, sizeof out), c.printed) << (c.name ? c.name : "(null)");
    }
    char small[4];
    EXPECT_STREQ(printed_key_name("Control_L", small, sizeof small), "Lef") << "cut to its room";
}

}  // namespace
