// The main menu scene: five pill items over the title picture. Play enters
// the game, Quit (or the window's close button) ends the program, and three
// options switch the music, the full-screen display and the doubled 640x480
// display; an option's label shows its state in its first character.
#include "menu/menu.h"

#include "menu/menu_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/pad.h"
#include "shell/settings.h"

MenuList *MainMenu = nullptr;

static constexpr int MENU_MUSIC_VOLUME = 155;
static constexpr int ESCAPE_CHARACTER = 27;

static char *label_of(MenuList *list, int index)
{
    return static_cast<char *>(list->dialog[index].dp);
}

static int option_is_on(MenuList *list, int index)
{
    return label_of(list, index)[0] == 'X';
}

static void show_option(MenuList *list, int index, int on)
{
    label_of(list, index)[0] = on ? 'X' : '_';
}

// DisplaySettings and the two display labels from the mode really in force:
// after a failed change the shell has fallen back to an earlier mode, and even
// a mode set that succeeded may have been given a window instead. A window
// shows what Stretch is; the full screen is filled at either, so there the
// Stretch label keeps its state for the next window.
static void adopt_mode_in_force(MenuList *list)
{
    DisplaySettings.color_depth = bitmap_color_depth(screen);
    DisplaySettings.fullscreen = fullscreen_in_force();
    if (!DisplaySettings.fullscreen) {
        DisplaySettings.width = SCREEN_W;
        DisplaySettings.height = SCREEN_H;
        DisplaySettings.stretch = SCREEN_W > BACKBUFFER_W ? 1 : 0;
    }
    show_option(list, MENU_FULLSCREEN, DisplaySettings.fullscreen);
    show_option(list, MENU_STRETCH, DisplaySettings.stretch);
}

// Sets the mode from DisplaySettings. This runs inside menu_list_update, with
// `screen` at the menu's surface and the real screen in saved_screen; the mode
// set replaces the real screen, so the swaps below must stay in this order.
// Returns 0, or -1 when no mode at all could be set and the program ends.
static int change_display(MenuList *list)
{
    screen = list->saved_screen;
    reset_display_mode();
    if (!screen) {
        // Not even the previous mode came back: there is nothing to show on.
        list->saved_screen = nullptr;
        screen = list->surface;
        quit_with_failure();
        return -1;
    }
    adopt_mode_in_force(list);
    list->saved_screen = screen;
    // Drawn into the surface: on the real screen the items would land at
    // picture coordinates, outside the scaled picture.
    screen = list->surface;
    menu_list_relayout(list);
    menu_list_redraw(list);
    return 0;
}

static void on_play(MenuList *, int)
{
    switch_scene(SCENE_GAME);
}

static void on_quit(MenuList *, int)
{
    request_quit();
}

static void on_music(MenuList *list, int index)
{
    if (option_is_on(list, index)) {
        show_option(list, index, 0);
        midi_pause();
    } else {
        show_option(list, index, 1);
        resume_music();  // goes on from where the tune was paused
    }
    remember_setting(SETTING_MUSIC, option_is_on(list, index));
}

// The display options remember what their label shows once the mode is set:
// the mode really in force, if the one asked for was refused; a choice that
// left no mode at all is not remembered.
static void on_fullscreen(MenuList *list, int index)
{
    const int on = !option_is_on(list, index);
    show_option(list, index, on);
    DisplaySettings.fullscreen = on;
    if (change_display(list) == 0)
        remember_setting(SETTING_FULLSCREEN, option_is_on(list, index));
}

static void on_stretch(MenuList *list, int index)
{
    const int on = !option_is_on(list, index);
    show_option(list, index, on);
    DisplaySettings.stretch = on;
    DisplaySettings.width = on ? STRETCHED_W : BACKBUFFER_W;
    DisplaySettings.height = on ? STRETCHED_H : BACKBUFFER_H;
    if (change_display(list) == 0)
        remember_setting(SETTING_STRETCH, option_is_on(list, index));
}

struct MainMenuEntry {
    const char *label;
    MenuAction action;
};

// In the order of MainMenuItem; the options' first characters are set from
// the start-up state when the menu is built.
static const MainMenuEntry MainMenuEntries[MENU_ITEM_COUNT] = {
    // label            action
    {"Play",            on_play},
    {"X Music",         on_music},
    {"_ Fullscreen",    on_fullscreen},
    {"_ Stretch 2x",    on_stretch},
    {"Quit",            on_quit},
};

// Builds and opens the menu; MainMenu is set only once it is complete.
static int build_main_menu()
{
    MenuList *list = menu_list_create();
    if (!list)
        return -1;
    for (const MainMenuEntry &entry : MainMenuEntries)
        if (!menu_list_add(list, entry.label, entry.action))
            return -1;
    show_option(list, MENU_MUSIC, MusicAtStart != 0);
    show_option(list, MENU_FULLSCREEN, DisplaySettings.fullscreen != 0);
    show_option(list, MENU_STRETCH, DisplaySettings.stretch != 0);
    list->dialog[MENU_QUIT].key = ESCAPE_CHARACTER;
    list->background = ImageTable[IMAGE_TITLE];
    if (menu_list_open(list) != 0)
        return -1;
    MainMenu = list;
    return 0;
}

static int menu_init()
{
    if (load_assets() != 0)
        return 1;
    if (!MainMenu && build_main_menu() != 0)
        return 1;
    // The game plays the music quieter; it comes back up here.
    set_volume(-1, MENU_MUSIC_VOLUME);
    return 0;
}

static void menu_leave()
{
}

// The controller speaks to the dialog engine in the keys it already knows:
// the stick as arrow keys, repeating while held, the first button as Enter.
struct PadMenuKey {
    unsigned pad;
    int keycode;  // scan code << 8 | character
};
static constexpr PadMenuKey PadMenuKeys[] = {
    {PAD_UP, KEY_UP << 8},       {PAD_DOWN, KEY_DOWN << 8},       {PAD_LEFT, KEY_LEFT << 8},
    {PAD_RIGHT, KEY_RIGHT << 8}, {PAD_BUTTON1, KEY_ENTER << 8 | '\r'},
};

static void feed_pad_to_dialog()
{
    update_pad();
    const unsigned due = Pad.repeats | (Pad.pressed & PAD_BUTTON1);
    for (const PadMenuKey &k : PadMenuKeys) {
        if (due & k.pad)
            simulate_keypress(k.keycode);
    }
}

static void menu_update()
{
    // The window's close button closes the program here, as Quit does.
    if (take_close_request())
        request_quit();
    feed_pad_to_dialog();
    if (MainMenu)
        menu_list_update(MainMenu);
}

// The pointer is the desktop's own, over the window: nothing of it is drawn
// into the picture.
static void menu_draw()
{
    if (MainMenu)
        menu_list_draw(MainMenu);
}

const Scene MenuScene = {menu_init, menu_leave, menu_update, menu_draw};
