// The player's controls: names, defaults and the rules of changing them.
#include "store/controls.h"

#include <cstdio>
#include <cstring>

// clang-format off
static const char *const ActionFileNames[ACTION_COUNT] = {
    "turn_left", "turn_right", "walk_forward", "walk_backward", "fire", "menu", "frame_rate",
};
// Indexed by action, in the same order as ActionFileNames, so a new action needs its entry at the
// same place in both lists. The array has a fixed size, so a missing entry would still compile and
// leave a null pointer at the end.
static const char *const ActionTitles[ACTION_COUNT] = {
    "Turn left", "Turn right", "Walk forward", "Walk backward", "Fire", "Menu", "Frame rate",
};

// By scancode, in the library's order; "" where it has no key.
static const char *const KeyFileNames[] = {
    "",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "pad0", "pad1", "pad2", "pad3", "pad4", "pad5", "pad6", "pad7", "pad8", "pad9",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
    "escape", "tilde", "minus", "equals", "backspace", "tab", "openbrace", "closebrace",
    "enter", "colon", "quote", "backslash", "backslash2", "comma", "stop", "slash", "space",
    "insert", "delete", "home", "end", "pageup", "pagedown", "left", "right", "up", "down",
    "pad_slash", "pad_asterisk", "pad_minus", "pad_plus", "pad_delete", "pad_enter",
    "printscreen", "pause", "abnt_c1", "yen", "kana", "convert", "noconvert", "at",
    "circumflex", "colon2", "kanji", "pad_equals", "backquote", "semicolon", "command",
    "", "", "", "", "", "", "", "",
    "lshift", "rshift", "lcontrol", "rcontrol", "alt", "altgr", "lwin", "rwin", "menu",
    "scrolllock", "numlock", "capslock",
};

// The array takes its size from its entries, so a name left out or added would shift all the later
// scancodes. This check catches a wrong count, but not two names swapped.
static_assert(sizeof KeyFileNames / sizeof KeyFileNames[0] == SCANCODE_COUNT, "a name for every scancode");

// Indexed by pad input. The list has to be full: pad_from_name hands every entry to std::strlen,
// which can't take the null that a missing one would leave.
static const char *const PadFileNames[PAD_INPUT_COUNT] = {
    "stick_left", "stick_right", "stick_up", "stick_down",
    "dpad_left", "dpad_right", "dpad_up", "dpad_down",
    "button1", "button2", "button3", "button4", "button5", "button6",
    "button7", "button8", "button9", "button10", "button11", "button12",
};
// clang-format on

const char *action_file_name(int action)
{
    return action >= 0 && action < ACTION_COUNT ? ActionFileNames[action] : nullptr;
}

const char *action_title(int action)
{
    return action >= 0 && action < ACTION_COUNT ? ActionTitles[action] : nullptr;
}

const char *key_file_name(int scancode)
{
    // Scancode 0 stands for "no key" throughout, and entries with an empty name count as unnamed.
    // Both give null, which key_can_be_bound and format_keys rely on.
    if (scancode <= 0 || scancode >= SCANCODE_COUNT || !KeyFileNames[scancode][0])
        return nullptr;
    return KeyFileNames[scancode];
}

// Whether `length` bytes at `name` are `word`, not caring for case.
static bool same_name(const char *name, std::size_t length, const char *word)
{
    // Comparing lengths first keeps the loop inside both strings and lets `name` be a slice
    // without a terminator.
    if (std::strlen(word) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = name[i];
        // Only `name` is folded, so `word` must already be in lower case, as the tables are. The
        // folding covers A to Z and doesn't depend on the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

int key_from_name(const char *name, std::size_t length)
{
    // Starts at 1 because 0 is the answer for an unknown name.
    for (int sc = 1; sc < SCANCODE_COUNT; ++sc)
        if (KeyFileNames[sc][0] && same_name(name, length, KeyFileNames[sc]))
            return sc;
    return 0;
}

const char *pad_file_name(int input)
{
    return input >= 0 && input < PAD_INPUT_COUNT ? PadFileNames[input] : nullptr;
}

int pad_from_name(const char *name, std::size_t length)
{
    // "none" is a valid setting and not a mistake, so it gets its own result, apart from the -2
    // for an unknown name.
    if (same_name(name, length, "none"))
        return PAD_INPUT_NONE;
    for (int i = 0; i < PAD_INPUT_COUNT; ++i)
        if (same_name(name, length, PadFileNames[i]))
            return i;
    return -2;
}

bool key_can_be_bound(int scancode)
{
    // A key that belongs to a fixed command can't be given to an action. For the rest, having a
    // file name decides, since a key without one couldn't be written to the settings.
    for (const FixedCommand &f : FIXED_COMMANDS)
        if (f.scancode == scancode)
            return false;
    return key_file_name(scancode) != nullptr;
}

bool pad_can_be_bound(int input)
{
    for (const FixedCommand &f : FIXED_COMMANDS)
        if (f.pad_input == input)
            return false;
    return input >= 0 && input < PAD_INPUT_COUNT;
}

bool pad_can_be_screenshot_partner(int input)
{
    // Leaves out the stick and the directional pad, which come before the buttons in the order of
    // inputs, as well as buttons held by fixed commands.
    return input >= PAD_INPUT_BUTTON1 && pad_can_be_bound(input);
}

int bind_screenshot_pad(Controls *c, int input)
{
    // A refused input leaves the old partner in place. Unlike bind_pad, this doesn't look at the
    // actions' inputs or take one away.
    if (!pad_can_be_screenshot_partner(input))
        return -1;
    c->screenshot_pad = input;
    return 0;
}

int action_of_key(const Controls &c, int scancode)
{
    // Empty slots hold 0, so a search for 0 would wrongly find the first action with a free slot.
    if (scancode <= 0)
        return -1;
    for (int a = 0; a < ACTION_COUNT; ++a)
        for (int k : c.keys[a])
            if (k == scancode)
                return a;
    return -1;
}

int key_count(const Controls &c, int action)
{
    int n = 0;
    // Counts the used slots. The action isn't checked here, so it must be in range.
    for (int k : c.keys[action])
        n += k != 0;
    return n;
}

// Takes `scancode` from `action`'s keys, the others moving up.
static void drop_key(Controls *c, int action, int scancode)
{
    int *keys = c->keys[action];
    int kept = 0;
    // Packs the list in place: `kept` never passes `i`, so no slot is overwritten before it is
    // read. With 5 and 9 in the first two slots, dropping 5 moves 9 to the first, and the loop
    // below clears the rest.
    for (int i = 0; i < KEYS_PER_ACTION; ++i)
        if (keys[i] != scancode && keys[i] != 0)
            keys[kept++] = keys[i];
    while (kept < KEYS_PER_ACTION)
        keys[kept++] = 0;
}

void release_key(Controls *c, int scancode)
{
    // A key that no action holds gives -1 and changes nothing. Releasing an action's last key
    // leaves it with none, which action_without_key can then report.
    const int holder = action_of_key(*c, scancode);
    if (holder >= 0)
        drop_key(c, holder, scancode);
}

int bind_key(Controls *c, int action, int scancode, int *robbed)
{
    *robbed = -1;
    // All checks come before the first change, so on failure the controls stay as they were and
    // `robbed` is -1.
    if (action < 0 || action >= ACTION_COUNT || !key_can_be_bound(scancode))
        return -1;
    const int holder = action_of_key(*c, scancode);
    // A key serves one action at a time, so another holder loses it and is reported through
    // `robbed`. If the action itself holds the key, nothing needs dropping, as its slots are
    // rewritten below.
    if (holder >= 0 && holder != action) {
        drop_key(c, holder, scancode);
        *robbed = holder;
    }
    // The new key replaces the action's whole list; it isn't added to it.
    c->keys[action][0] = scancode;
    for (int i = 1; i < KEYS_PER_ACTION; ++i)
        c->keys[action][i] = 0;
    return 0;
}

int bind_pad(Controls *c, int action, int input, int *robbed)
{
    *robbed = -1;
    if (action < 0 || action >= ACTION_COUNT || !pad_can_be_bound(input))
        return -1;
    // Goes through all the actions without stopping at the first match, so the input ends up on
    // this action alone. Should several others hold it, `robbed` names the last.
    for (int a = 0; a < ACTION_COUNT; ++a) {
        if (a != action && c->pad[a] == input) {
            c->pad[a] = PAD_INPUT_NONE;
            *robbed = a;
        }
    }
    c->pad[action] = input;
    return 0;
}

int action_without_key(const Controls &c)
{
    // Gives the lowest such action, or -1 when each has at least one key.
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (key_count(c, a) == 0)
            return a;
    return -1;
}

// Writes the key names with single spaces between them, a form parse_keys can read back. Returns
// the length without the terminator, or 0 if there are no keys or too little room; use `out` only
// after a nonzero result.
std::size_t format_keys(const Controls &c, int action, char *out, std::size_t size)
{
    std::size_t n = 0;
    for (int k : c.keys[action]) {
        const char *name = key_file_name(k);
        if (!name)
            continue;
        const std::size_t len = std::strlen(name);
        // Counts the separator, the name and the terminator before writing. For "up down", n is 2
        // at the second name and 2 + 1 + 4 + 1 = 8, so 8 bytes are enough and 7 are not.
        if (n + (n ? 1 : 0) + len + 1 > size)
            return 0;
        if (n)
            out[n++] = ' ';
        std::memcpy(out + n, name, len);
        n += len;
    }
    // Can only fail when no name was written and `size` is 0, since the check in the loop has
    // already kept room for the terminator.
    if (n + 1 > size)
        return 0;
    out[n] = '\0';
    return n;
}

int parse_keys(const unsigned char *text, std::size_t length, int keys[KEYS_PER_ACTION])
{
    // Keys are gathered here and copied out only at the end, so text that fails leaves the
    // caller's `keys` untouched.
    int found[KEYS_PER_ACTION] = {};
    int count = 0;
    std::size_t i = 0;
    while (i < length) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < length && text[end] != ' ' && text[end] != '\t')
            ++end;
        const int sc = key_from_name(reinterpret_cast<const char *>(text + i), end - i);
        // An unknown name comes back as 0, which key_can_be_bound refuses, so this covers it too.
        // The count is tested before the store below, so one name too many fails instead of
        // running past `found`.
        if (count == KEYS_PER_ACTION || !key_can_be_bound(sc))
            return -1;
        // Compares scancodes and not spelling, so "a A" is refused as a repeat.
        for (int j = 0; j < count; ++j)
            if (found[j] == sc)
                return -1;
        found[count++] = sc;
        i = end;
    }
    // Empty or blank text is an error, not a way to leave an action without keys.
    if (count == 0)
        return -1;
    for (int j = 0; j < KEYS_PER_ACTION; ++j)
        keys[j] = found[j];
    return 0;
}

// Keysym names, and the settings file's names, that keyboards print otherwise.
struct PrintedName {
    // Matched exactly, case included, which is why both "Escape" and "escape" have entries.
    const char *name;
    const char *printed;
};
// clang-format off
static constexpr PrintedName PrintedNames[] = {
    {"Control_L", "Left Ctrl"},   {"Control_R", "Right Ctrl"},  {"Shift_L", "Left Shift"},
    {"Shift_R", "Right Shift"},   {"Alt_L", "Left Alt"},        {"Alt_R", "Right Alt"},
    {"ISO_Level3_Shift", "AltGr"}, {"Super_L", "Left Super"},   {"Super_R", "Right Super"},
    {"Meta_L", "Left Meta"},      {"Meta_R", "Right Meta"},     {"Caps_Lock", "Caps Lock"},
    {"Num_Lock", "Num Lock"},     {"Scroll_Lock", "Scroll Lock"}, {"Return", "Enter"},
    {"Escape", "Esc"},            {"BackSpace", "Backspace"},   {"space", "Space"},
    {"Prior", "Page Up"},         {"Next", "Page Down"},        {"Print", "Print Screen"},
    {"KP_Enter", "Num Enter"},    {"KP_Add", "Num +"},          {"KP_Subtract", "Num -"},
    {"KP_Multiply", "Num *"},     {"KP_Divide", "Num /"},       {"KP_Decimal", "Num ."},
    {"KP_Separator", "Num ."},    {"KP_Delete", "Num ."},       {"KP_Equal", "Num ="},
    {"KP_Insert", "Num 0"},       {"KP_End", "Num 1"},          {"KP_Down", "Num 2"},
    {"KP_Next", "Num 3"},         {"KP_Left", "Num 4"},         {"KP_Begin", "Num 5"},
    {"KP_Right", "Num 6"},        {"KP_Home", "Num 7"},         {"KP_Up", "Num 8"},
    {"KP_Prior", "Num 9"},        {"minus", "-"},               {"equal", "="},
    {"bracketleft", "["},         {"bracketright", "]"},        {"semicolon", ";"},
    {"apostrophe", "'"},          {"grave", "`"},               {"backslash", "\\"},
    {"comma", ","},               {"period", "."},              {"slash", "/"},
    {"less", "<"},                {"numbersign", "#"},          {"dead_circumflex", "^"},
    {"dead_acute", "'"},          {"dead_grave", "`"},          {"ssharp", "ss"},
    // The settings file's own names, for a keyboard without a layout to ask.
    {"lcontrol", "Left Ctrl"},    {"rcontrol", "Right Ctrl"},   {"lshift", "Left Shift"},
    {"rshift", "Right Shift"},    {"alt", "Left Alt"},          {"altgr", "AltGr"},
    {"lwin", "Left Super"},       {"rwin", "Right Super"},      {"escape", "Esc"},
    {"enter", "Enter"},           {"backspace", "Backspace"},   {"pageup", "Page Up"},
    {"pagedown", "Page Down"},    {"capslock", "Caps Lock"},    {"numlock", "Num Lock"},
    {"scrolllock", "Scroll Lock"}, {"printscreen", "Print Screen"}, {"pad_enter", "Num Enter"},
    {"pad_plus", "Num +"},        {"pad_minus", "Num -"},       {"pad_asterisk", "Num *"},
    {"pad_slash", "Num /"},       {"pad_delete", "Num ."},      {"pad_equals", "Num ="},
    {"stop", "."},                {"openbrace", "["},           {"closebrace", "]"},
    {"colon", ";"},               {"quote", "'"},               {"tilde", "`"},
    {"equals", "="},              {"backslash2", "\\"},
};
// clang-format on

const char *printed_key_name(const char *keysym, char *out, std::size_t size)
{
    if (!out || size == 0)
        return out;
    if (!keysym || !keysym[0]) {
        std::snprintf(out, size, "?");
        return out;
    }
    // The table goes first, so its entries win over the general rules below: "pageup" becomes
    // "Page Up" here, where the last rule would only make it "Pageup".
    for (const PrintedName &p : PrintedNames)
        if (std::strcmp(p.name, keysym) == 0) {
            std::snprintf(out, size, "%s", p.printed);
            return out;
        }
    // "pad7" and "KP_7": the number pad's keys.
    const char *digit = std::strncmp(keysym, "KP_", 3) == 0   ? keysym + 3
                        : std::strncmp(keysym, "pad", 3) == 0 ? keysym + 3
                                                              : nullptr;
    // Takes exactly one digit after the prefix. "pad7" gives "Num 7", while a name such as "pad_x"
    // falls through to the last rule.
    if (digit && digit[0] >= '0' && digit[0] <= '9' && !digit[1]) {
        std::snprintf(out, size, "Num %c", digit[0]);
        return out;
    }
    // Letters as printed on the keys, and "f1" as "F1"; any other name with
    // its first letter up ("Home", "Insert", "Up").
    std::snprintf(out, size, "%s", keysym);
    // With a `size` of 1 the text is cut to nothing and out[0] is the terminator, which this test
    // leaves alone.
    if (out[0] >= 'a' && out[0] <= 'z')
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}
