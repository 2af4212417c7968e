// The names of controllers' buttons: a table of known controllers, the words
// that give a family away in a device's name, and each family's labels.
#include "store/pad_names.h"

#include <cstdio>
#include <cstring>

namespace {

// A controller known by its numbers; product 0 stands for every product of
// the vendor.
struct KnownPad {
    unsigned vendor;
    unsigned product;
    PadKind kind;
};

constexpr PadKind XBOX = {PAD_FAMILY_XBOX, false, false};
constexpr PadKind XBOX_BY_PLACE = {PAD_FAMILY_XBOX, true, false};
constexpr PadKind PLAYSTATION = {PAD_FAMILY_PLAYSTATION, true, false};
constexpr PadKind PLAYSTATION_5 = {PAD_FAMILY_PLAYSTATION, true, true};
constexpr PadKind NINTENDO = {PAD_FAMILY_NINTENDO, true, false};
constexpr PadKind UNKNOWN = {PAD_FAMILY_UNKNOWN, true, false};

// clang-format off
constexpr KnownPad KnownPads[] = {
    // vendor  product  kind
    {0x054c,   0x0ce6,  PLAYSTATION_5},  // DualSense
    {0x054c,   0x0df2,  PLAYSTATION_5},  // DualSense Edge
    {0x054c,   0,       PLAYSTATION},    // DualShock 3 and 4, and the rest of Sony's
    {0x045e,   0,       XBOX},           // Microsoft: the Xbox 360, One and Series pads
    {0x28de,   0x1205,  XBOX_BY_PLACE},  // Steam Deck, through its own driver
    {0x28de,   0,       XBOX},           // Valve's other controllers
    {0x046d,   0xc21d,  XBOX},           // Logitech F310
    {0x046d,   0xc21e,  XBOX},           // Logitech F510
    {0x046d,   0xc21f,  XBOX},           // Logitech F710
    {0x0b05,   0x1abe,  XBOX},           // ASUS ROG Ally
    {0x17ef,   0x6182,  XBOX},           // Lenovo Legion Go
    {0x057e,   0,       NINTENDO},       // Nintendo: Pro Controller, Joy-Con
    {0x2dc8,   0,       NINTENDO},       // 8BitDo, labelled as Nintendo's
};

// Words of a device's name, in the order they are tried.
struct NameWord {
    const char *word;
    PadKind kind;
};
constexpr NameWord NameWords[] = {
    {"dualsense", PLAYSTATION_5},
    {"playstation", PLAYSTATION},  {"dualshock", PLAYSTATION}, {"sony", PLAYSTATION},
    {"ps3", PLAYSTATION},          {"ps4", PLAYSTATION},
    {"xbox", XBOX},                {"x-box", XBOX},            {"xinput", XBOX},
    {"microsoft", XBOX},           {"steam", XBOX},
    {"nintendo", NINTENDO},        {"pro controller", NINTENDO}, {"joy-con", NINTENDO},
    {"8bitdo", NINTENDO},
};

// Each family's labels by code; a code not listed has no name there.
struct Label {
    int code;
    const char *name;
};
constexpr Label XboxLabels[] = {
    {PAD_CODE_SOUTH, "A"},     {PAD_CODE_EAST, "B"},     {PAD_CODE_NORTH, "X"},     {PAD_CODE_WEST, "Y"},
    {PAD_CODE_TL, "LB"},       {PAD_CODE_TR, "RB"},      {PAD_CODE_TL2, "LT"},      {PAD_CODE_TR2, "RT"},
    {PAD_CODE_SELECT, "View"}, {PAD_CODE_START, "Menu"}, {PAD_CODE_MODE, "Guide"},  {PAD_CODE_THUMBL, "LS"},
    {PAD_CODE_THUMBR, "RS"},
};
constexpr Label PlayStationLabels[] = {
    {PAD_CODE_SOUTH, "Cross"},  {PAD_CODE_EAST, "Circle"},   {PAD_CODE_NORTH, "Triangle"}, {PAD_CODE_WEST, "Square"},
    {PAD_CODE_TL, "L1"},        {PAD_CODE_TR, "R1"},         {PAD_CODE_TL2, "L2"},         {PAD_CODE_TR2, "R2"},
    {PAD_CODE_SELECT, "Share"}, {PAD_CODE_START, "Options"}, {PAD_CODE_MODE, "PS"},        {PAD_CODE_THUMBL, "L3"},
    {PAD_CODE_THUMBR, "R3"},
};
constexpr Label NintendoLabels[] = {
    {PAD_CODE_SOUTH, "B"},    {PAD_CODE_EAST, "A"},     {PAD_CODE_NORTH, "X"},     {PAD_CODE_WEST, "Y"},
    {PAD_CODE_TL, "L"},       {PAD_CODE_TR, "R"},       {PAD_CODE_TL2, "ZL"},      {PAD_CODE_TR2, "ZR"},
    {PAD_CODE_SELECT, "-"},   {PAD_CODE_START, "+"},    {PAD_CODE_MODE, "Home"},   {PAD_CODE_Z, "Capture"},
    {PAD_CODE_THUMBL, "LS"},  {PAD_CODE_THUMBR, "RS"},
};
constexpr Label DpadLabels[] = {
    {PAD_CODE_DPAD_UP, "D-pad up"},     {PAD_CODE_DPAD_DOWN, "D-pad down"},
    {PAD_CODE_DPAD_LEFT, "D-pad left"}, {PAD_CODE_DPAD_RIGHT, "D-pad right"},
};
// clang-format on

// Whether `word` (lower case) is in `name`, not caring for case.
bool has_word(const char *name, const char *word)
{
    const std::size_t n = std::strlen(word);
    for (const char *p = name; *p; ++p) {
        std::size_t i = 0;
        while (i < n && p[i]) {
            char c = p[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i])
                break;
            ++i;
        }
        if (i == n)
            return true;
    }
    return false;
}

template <std::size_t N>
const char *label_of(const Label (&labels)[N], int code)
{
    for (const Label &l : labels)
        if (l.code == code)
            return l.name;
    return nullptr;
}

}  // namespace

PadKind pad_kind(unsigned vendor, unsigned product, const char *name)
{
    for (const KnownPad &k : KnownPads)
        if (vendor != 0 && k.vendor == vendor && (k.product == 0 || k.product == product))
            return k.kind;
    if (name)
        for (const NameWord &w : NameWords)
            if (has_word(name, w.word))
                return w.kind;
    return UNKNOWN;
}

const char *pad_family_title(PadFamily family)
{
    switch (family) {
    case PAD_FAMILY_XBOX: return "Xbox";
    case PAD_FAMILY_PLAYSTATION: return "PlayStation";
    case PAD_FAMILY_NINTENDO: return "Nintendo";
    default: return "controller";
    }
}

const char *pad_button_name(const PadKind &kind, int code)
{
    if (const char *dpad = label_of(DpadLabels, code))
        return dpad;
    switch (kind.family) {
    case PAD_FAMILY_XBOX:
        // The Xbox pad's own driver reports X and Y by their letters, which
        // are the codes of the top and the left place: X sits left.
        if (kind.faces_by_place && code == PAD_CODE_NORTH)
            return "Y";
        if (kind.faces_by_place && code == PAD_CODE_WEST)
            return "X";
        return label_of(XboxLabels, code);
    case PAD_FAMILY_PLAYSTATION:
        if (kind.create_button && code == PAD_CODE_SELECT)
            return "Create";
        return label_of(PlayStationLabels, code);
    case PAD_FAMILY_NINTENDO: return label_of(NintendoLabels, code);
    default: return nullptr;
    }
}

const char *pad_button_title(const PadKind &kind, int code, int number, char *out, std::size_t size)
{
    const char *name = pad_button_name(kind, code);
    if (name)
        std::snprintf(out, size, "%s", name);
    else
        std::snprintf(out, size, "button %d", number);
    return out;
}

const char *pad_input_title(const PadLabels &labels, int input, char *out, std::size_t size)
{
    static const char *const Directions[PAD_INPUT_BUTTON1] = {
        "stick left", "stick right", "stick up", "stick down", "D-pad left", "D-pad right", "D-pad up", "D-pad down",
    };
    if (input >= 0 && input < PAD_INPUT_BUTTON1)
        std::snprintf(out, size, "%s", Directions[input]);
    else if (input >= PAD_INPUT_BUTTON1 && input < PAD_INPUT_COUNT)
        pad_button_title(labels.kind, labels.codes[input - PAD_INPUT_BUTTON1], input - PAD_INPUT_BUTTON1 + 1, out,
                         size);
    else
        std::snprintf(out, size, "no button");
    return out;
}
