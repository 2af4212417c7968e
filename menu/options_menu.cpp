// The options scene: the player's choices that have no pill of the main
// menu, on two pages of pills built on the menu list widget. The first holds
// the volumes, the pause on a lost focus, the recording of games, the game's
// speed and the way to the second, which holds the controls. F2 or the
// controller's fourth button opens it from the menu and from the game, which
// waits under it; Escape or the second button goes back. Every change is
// saved at once.
#include "menu/menu.h"

#include "menu/menu_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/pad.h"
#include "shell/sound.h"
#include "store/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

MenuList *OptionsPage = nullptr;
MenuList *ControlsPage = nullptr;
MenuList *OptionsShown = nullptr;

namespace {

constexpr int ESCAPE_CHARACTER = 27;
constexpr int OPTIONS_ITEM_H = 30;
constexpr int CONTROLS_ITEM_H = 23;
constexpr int VOLUME_STEP = 10;
constexpr int LABEL_SIZE = 64;
constexpr int STATUS_SIZE = 48;
// The effects volume's sample: a shot, as loud as the player's own.
constexpr int PREVIEW_VOLUME = 255;
constexpr int PREVIEW_PAN = 128;
constexpr int PREVIEW_FREQUENCY = 1000;

SceneId CameFrom = SCENE_MENU;
// The controls as the controls page shows them; kept once every action has a key.
Controls Editing = DEFAULT_CONTROLS;
// The action waiting for its new key or button, or -1. While it waits the
// dialog engine is not stepped: every key and button goes to the binding.
int Waiting = -1;
char Labels[OPTIONS_ITEM_COUNT + CONTROLS_ITEM_COUNT][LABEL_SIZE];
char Status[STATUS_SIZE] = "";

char *label_of(MenuList *list, int item)
{
    return Labels[(list == ControlsPage ? OPTIONS_ITEM_COUNT : 0) + item];
}

// A key's name on the player's keyboard layout, as the library's keyboard
// driver gives it; the settings file's name without one (the tests).
const char *key_title(int scancode)
{
    if (keyboard_driver && scancode > 0 && scancode < KEY_MAX) {
        const char *name = scancode_to_name(scancode);
        if (name && name[0])
            return name;
    }
    const char *name = key_file_name(scancode);
    return name ? name : "?";
}

const char *pad_title(int input)
{
    static const char *const Titles[PAD_INPUT_COUNT] = {
        "stick left", "stick right", "stick up", "stick down", "button 1", "button 2",
        "button 3",   "button 4",    "button 5", "button 6",   "button 7", "button 8",
    };
    return input >= 0 && input < PAD_INPUT_COUNT ? Titles[input] : "no button";
}

const char *on_off(int on)
{
    return on ? "X" : "_";
}

void show_options_labels()
{
    const Settings &s = settings_in_force();
    MenuList *list = OptionsPage;
    std::snprintf(label_of(list, OPTIONS_MUSIC_VOLUME), LABEL_SIZE, "Music %d%%", s.music_volume);
    std::snprintf(label_of(list, OPTIONS_EFFECTS_VOLUME), LABEL_SIZE, "Effects %d%%", s.effects_volume);
    std::snprintf(label_of(list, OPTIONS_PAUSE), LABEL_SIZE, "%s Pause unfocused", on_off(s.pause_on_focus_loss));
    std::snprintf(label_of(list, OPTIONS_RECORD), LABEL_SIZE, "%s Record games", on_off(s.record_games));
    std::snprintf(label_of(list, OPTIONS_SPEED), LABEL_SIZE, "Speed %d%%", s.game_speed);
    std::snprintf(label_of(list, OPTIONS_CONTROLS), LABEL_SIZE, "Controls");
    std::snprintf(label_of(list, OPTIONS_BACK), LABEL_SIZE, "Back");
}

void show_controls_labels()
{
    MenuList *list = ControlsPage;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        char *label = label_of(list, a);
        if (a == Waiting) {
            std::snprintf(label, LABEL_SIZE, "%s: press a key", action_title(a));
            continue;
        }
        const int *keys = Editing.keys[a];
        if (keys[0] == 0)
            std::snprintf(label, LABEL_SIZE, "%s: NO KEY / %s", action_title(a), pad_title(Editing.pad[a]));
        else if (keys[1] == 0)
            std::snprintf(label, LABEL_SIZE, "%s: %s / %s", action_title(a), key_title(keys[0]),
                          pad_title(Editing.pad[a]));
        else
            std::snprintf(label, LABEL_SIZE, "%s: %s %s / %s", action_title(a), key_title(keys[0]), key_title(keys[1]),
                          pad_title(Editing.pad[a]));
    }
    std::snprintf(label_of(list, CONTROLS_RESET), LABEL_SIZE, "Reset controls");
    std::snprintf(label_of(list, CONTROLS_BACK), LABEL_SIZE, "Back");
}

// After a label changed length: the picture under the pills is put back first.
void redraw(MenuList *list)
{
    if (list == OptionsPage)
        show_options_labels();
    else
        show_controls_labels();
    menu_list_redraw(list);
}

void say(const char *text)
{
    std::snprintf(Status, sizeof Status, "%s", text);
}

int step_value(int value, int direction, int low, int high, bool wrap)
{
    value += direction * VOLUME_STEP;
    if (value > high)
        return wrap ? low : high;
    if (value < low)
        return wrap ? high : low;
    return value;
}

// A value item's change: Left is -1, Right +1, a click or Enter +1 and round.
void change_value(int item, int direction, bool wrap)
{
    const Settings &s = settings_in_force();
    switch (item) {
    case OPTIONS_MUSIC_VOLUME:
        remember_setting(SETTING_MUSIC_VOLUME, step_value(s.music_volume, direction, 0, VOLUME_MAX, wrap));
        break;
    case OPTIONS_EFFECTS_VOLUME:
        remember_setting(SETTING_EFFECTS_VOLUME, step_value(s.effects_volume, direction, 0, VOLUME_MAX, wrap));
        // The player hears the new level.
        play_effect(FireSample, PREVIEW_VOLUME, PREVIEW_PAN, PREVIEW_FREQUENCY);
        break;
    case OPTIONS_SPEED:
        // Left is slower: the speed goes down.
        remember_setting(SETTING_GAME_SPEED, step_value(s.game_speed, direction, GAME_SPEED_MIN, GAME_SPEED_MAX, wrap));
        break;
    default: break;
    }
}

// The value items take Left and Right (the stick comes as those keys) before
// the engine would move the focus with them.
int value_item_proc(int msg, DIALOG *d, int c)
{
    if (msg == MSG_CHAR && ((c >> 8) == KEY_LEFT || (c >> 8) == KEY_RIGHT)) {
        const MenuItem *item = static_cast<const MenuItem *>(d->dp2);
        change_value(item->index, (c >> 8) == KEY_RIGHT ? 1 : -1, false);
        redraw(item->list);
        return D_USED_CHAR;
    }
    return menu_item_proc(msg, d, c);
}

void on_value(MenuList *list, int index)
{
    change_value(index, 1, true);
    redraw(list);
}

void on_switch(MenuList *list, int index)
{
    if (index == OPTIONS_PAUSE)
        remember_setting(SETTING_PAUSE_ON_FOCUS_LOSS, !settings_in_force().pause_on_focus_loss);
    else
        remember_setting(SETTING_RECORD_GAMES, !settings_in_force().record_games);
    redraw(list);
}

void show_page(MenuList *list)
{
    OptionsShown = list;
    redraw(list);
    menu_list_resume(list);
    say(list == OptionsPage ? "Left, Right: change  Esc: back" : "Enter: a new key or button  Esc: back");
}

void on_controls(MenuList *, int)
{
    Editing = settings_in_force().controls;
    Waiting = -1;
    menu_list_focus(ControlsPage, 0);
    show_page(ControlsPage);
}

void leave_options()
{
    // The scene that opened the options was built on the way here; its init
    // fails only when it cannot be made, and then there is no program to go on with.
    if (switch_scene(CameFrom) != 0)
        quit_with_failure();
}

void on_back(MenuList *, int)
{
    leave_options();
}

// Back from the controls, only with a key for every action.
void on_controls_back(MenuList *, int)
{
    const int unbound = action_without_key(Editing);
    if (unbound >= 0) {
        char text[STATUS_SIZE];
        std::snprintf(text, sizeof text, "%s has no key: give it one", action_title(unbound));
        say(text);
        return;
    }
    show_page(OptionsPage);
}

void keep_controls()
{
    if (remember_controls(Editing) == 0)
        return;
    const int unbound = action_without_key(Editing);
    char text[STATUS_SIZE];
    std::snprintf(text, sizeof text, "%s has no key now", action_title(unbound));
    say(text);
}

void on_reset(MenuList *list, int)
{
    Editing = DEFAULT_CONTROLS;
    keep_controls();
    say("The controls are as they first were");
    redraw(list);
}

void on_action(MenuList *list, int index)
{
    // Only keys pressed from the next tick on answer: the press that chose
    // the action came in this one.
    Waiting = index;
    char text[STATUS_SIZE];
    std::snprintf(text, sizeof text, "A key or button for %s", action_title(index));
    say(text);
    redraw(list);
}

// The end of a wait: what it says and the labels. Keys that came after the
// one taken stay for the engine.
void end_wait(const char *text)
{
    Waiting = -1;
    say(text);
    redraw(ControlsPage);
    menu_list_resume(ControlsPage);
}

void say_moved(const char *what, int robbed)
{
    char text[STATUS_SIZE];
    if (robbed >= 0)
        std::snprintf(text, sizeof text, "%s: taken from %s", what, action_title(robbed));
    else
        std::snprintf(text, sizeof text, "%s: kept", what);
    end_wait(text);
}

// One key pressed while an action waits: Escape cancels, a key the game
// keeps is refused, any other becomes the action's. Returns whether the
// wait is over.
bool take_key(int scancode)
{
    if (scancode == KEY_ESC) {
        end_wait("Nothing changed");
        return true;
    }
    if (!key_can_be_bound(scancode)) {
        say(scancode == KEY_F12  ? "F12 is kept for screenshots"
            : scancode == KEY_F2 ? "F2 is kept for the options"
                                 : "That key cannot be used");
        return false;
    }
    int robbed;
    bind_key(&Editing, Waiting, scancode, &robbed);
    keep_controls();
    say_moved(key_title(scancode), robbed);
    return true;
}

// While an action waits: the first key pressed (in scancode order, when
// several came in one tick), or the first button or stick direction pressed,
// becomes its own; Escape and the options' button cancel.
void step_wait(const TickInput &input)
{
    if (key_pressed(input, KEY_ESC) || (input.pad_pressed & (1u << PAD_INPUT_OPTIONS))) {
        end_wait("Nothing changed");
        return;
    }
    for (int k = 1; k < KEY_MAX; ++k)
        if (key_pressed(input, k) && take_key(k))
            return;
    for (int input_bit = 0; input_bit < PAD_INPUT_COUNT; ++input_bit) {
        if (!(input.pad_pressed & (1u << input_bit)) || !pad_can_be_bound(input_bit))
            continue;
        int robbed;
        bind_pad(&Editing, Waiting, input_bit, &robbed);
        keep_controls();
        say_moved(pad_title(input_bit), robbed);
        return;
    }
}

struct PageEntry {
    MenuAction action;
    int h;
    bool value;  // takes Left and Right
};

MenuList *build_page(const PageEntry *entries, int count, int escape_item)
{
    MenuList *list = menu_list_create();
    if (!list)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        DIALOG *d = menu_list_add(list, "", entries[i].action);
        if (!d)
            return nullptr;
        d->h = entries[i].h;
        if (entries[i].value)
            d->proc = value_item_proc;
    }
    list->dialog[escape_item].key = ESCAPE_CHARACTER;
    list->background = ImageTable[IMAGE_TITLE];
    return list;
}

// The labels live here, changed in place as the options change.
void point_labels(MenuList *list, int count)
{
    for (int i = 0; i < count; ++i) {
        std::free(list->dialog[i].dp);  // the widget's copy of the empty label
        list->dialog[i].dp = label_of(list, i);
    }
}

int build_pages()
{
    // clang-format off
    static const PageEntry OptionsEntries[OPTIONS_ITEM_COUNT] = {
        // action         height           Left/Right
        {on_value,        OPTIONS_ITEM_H,  true},   // music volume
        {on_value,        OPTIONS_ITEM_H,  true},   // effects volume
        {on_switch,       OPTIONS_ITEM_H,  false},  // pause on a lost focus
        {on_switch,       OPTIONS_ITEM_H,  false},  // record games
        {on_value,        OPTIONS_ITEM_H,  true},   // speed
        {on_controls,     OPTIONS_ITEM_H,  false},
        {on_back,         OPTIONS_ITEM_H,  false},
    };
    // clang-format on
    PageEntry controls[CONTROLS_ITEM_COUNT];
    for (int a = 0; a < ACTION_COUNT; ++a)
        controls[a] = {on_action, CONTROLS_ITEM_H, false};
    controls[CONTROLS_RESET] = {on_reset, CONTROLS_ITEM_H, false};
    controls[CONTROLS_BACK] = {on_controls_back, CONTROLS_ITEM_H, false};

    MenuList *options = build_page(OptionsEntries, OPTIONS_ITEM_COUNT, OPTIONS_BACK);
    MenuList *keys = options ? build_page(controls, CONTROLS_ITEM_COUNT, CONTROLS_BACK) : nullptr;
    if (!keys)
        return -1;
    OptionsPage = options;
    ControlsPage = keys;
    point_labels(options, OPTIONS_ITEM_COUNT);
    point_labels(keys, CONTROLS_ITEM_COUNT);
    show_options_labels();
    Editing = settings_in_force().controls;
    show_controls_labels();
    if (menu_list_open(options) != 0 || menu_list_open(keys) != 0) {
        OptionsPage = ControlsPage = nullptr;
        return -1;
    }
    return 0;
}

int options_init()
{
    if (load_assets() != 0)
        return -1;
    if (!OptionsPage && build_pages() != 0)
        return -1;
    // Back to where the player came from; never to the options themselves.
    if (PreviousScene != SCENE_OPTIONS)
        CameFrom = PreviousScene;
    Waiting = -1;
    hold_back_pad_buttons();  // the button that opened the options chooses nothing here
    menu_list_focus(OptionsPage, 0);
    show_page(OptionsPage);
    return 0;
}

void options_leave()
{
    Waiting = -1;
}

void options_update(const TickInput &input)
{
    // The window's close button closes the program here, as in the menu.
    if (input.close)
        request_quit();
    if (Waiting >= 0) {
        step_wait(input);
        return;
    }
    // The menu's command and the options' own go back, as Escape does: the
    // page's Back item takes it. A typed Escape reaches it by itself.
    bool escape_typed = false;
    for (int i = 0; i < input.typed_count; ++i)
        escape_typed = escape_typed || (input.typed[i] & 0xff) == ESCAPE_CHARACTER;
    if ((input.commands & (COMMAND_MENU | COMMAND_OPTIONS)) && !escape_typed)
        menu_list_press(OptionsShown, KEY_ESC << 8 | ESCAPE_CHARACTER);
    if (OptionsShown)
        menu_list_update(OptionsShown, input);
}

void options_draw()
{
    if (!OptionsShown)
        return;
    menu_list_draw(OptionsShown);
    draw_menu_note(Status);
}

}  // namespace

const Scene OptionsScene = {options_init, options_leave, options_update, options_draw};
