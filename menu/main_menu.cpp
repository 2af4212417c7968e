// The main menu scene: five pill items over the title picture. Play enters
// the game, Quit (or the window's close button) ends the program, and three
// options switch the music, the full-screen display and the doubled 640x480
// display; an option's label shows its state in its first character.
#include "menu/menu.h"

#include "menu/menu_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/idle.h"
#include "shell/input.h"
#include "shell/pad.h"
#include "shell/sound.h"
#include "store/pad_names.h"
#include "store/settings.h"

#include <cstdio>
#include <cstdlib>

MenuList *MainMenu = nullptr;

// The show when nobody plays: the ticks the menu has stood without input,
// and whether a show ran since the last input.
static IdleShow Show = nullptr;
static int IdleTicks = 0;
static int IdleLimit = 0;  // ticks; read once
static bool ShownSinceInput = false;
static PointerSpot Pointer = {};

void set_idle_show(IdleShow show)
{
    Show = show;
}

// The wait before a show: a minute, or what the tests ask for.
static int idle_limit()
{
    const char *seconds = std::getenv("CRYSTALCORE_IDLE_SECONDS");
    const long n = seconds ? std::strtol(seconds, nullptr, 10) : 0;
    return (n >= 1 && n <= 3600 ? static_cast<int>(n) : IDLE_SHOW_SECONDS) * TICKS_PER_SECOND;
}

static constexpr int ESCAPE_CHARACTER = 27;

// The options as the menu shows them: each label's first character is drawn
// from here, 'X' for on and '_' for off.
struct MenuOptions {
    bool music;
    DisplayOptions display;
};
static MenuOptions Options;
// The way to the options as the last update tells it: by the options
// button's own name after the controller was used last, else by its key.
static char OptionsPrompt[48] = "F2: options";

static void show_options(MenuList *list)
{
    const struct {
        int item;
        bool on;
    } labels[] = {
        {MENU_MUSIC, Options.music},
        {MENU_FULLSCREEN, Options.display.fullscreen},
        {MENU_STRETCH, Options.display.stretch},
    };
    for (const auto &l : labels)
        static_cast<char *>(list->dialog[l.item].dp)[0] = l.on ? 'X' : '_';
}

// Sets the display to `wanted` and shows the options really in force. This
// runs inside menu_list_update, with `screen` at the menu's surface and the
// real screen in saved_screen; the mode set replaces the real screen, so the
// swaps below must stay in this order. Returns 0, or -1 when no mode at all
// could be set and the program ends.
static int change_display(MenuList *list, const DisplayOptions &wanted)
{
    screen = list->saved_screen;
    DisplayOptions in_force;
    PointerPlace pointer;
    if (set_display_options(wanted, &in_force, &pointer) != 0) {
        // Not even the previous mode came back: there is nothing to show on.
        list->saved_screen = nullptr;
        screen = list->surface;
        quit_with_failure();
        return -1;
    }
    Options.display = in_force;
    show_options(list);
    list->saved_screen = screen;
    // Drawn into the surface: on the real screen the items would land at
    // picture coordinates, outside the scaled picture.
    screen = list->surface;
    // Fails only for a list not open, and this one runs.
    menu_list_relayout(list, pointer.screen_x, pointer.screen_y);
    menu_list_redraw(list);
    return 0;
}

static void on_play(MenuList *, int)
{
    // The game's init cannot fail once the assets are loaded, as they are here.
    if (switch_scene(SCENE_GAME) != 0)
        quit_with_failure();
}

static void on_quit(MenuList *, int)
{
    request_quit();
}

static void on_music(MenuList *list, int)
{
    // Kept, the setting turns the tune on or off (shell/choices.h).
    remember_setting(SETTING_MUSIC, !music_on());
    Options.music = music_on();
    show_options(list);
}

// The display options remember what their label shows once the mode is set:
// the mode really in force, if the one asked for was refused; a choice that
// left no mode at all is not remembered.
static void on_fullscreen(MenuList *list, int)
{
    DisplayOptions wanted = Options.display;
    wanted.fullscreen = !wanted.fullscreen;
    if (change_display(list, wanted) == 0)
        remember_setting(SETTING_FULLSCREEN, Options.display.fullscreen);
}

static void on_stretch(MenuList *list, int)
{
    DisplayOptions wanted = Options.display;
    wanted.stretch = !wanted.stretch;
    if (change_display(list, wanted) == 0)
        remember_setting(SETTING_STRETCH, Options.display.stretch);
}

struct MainMenuEntry {
    const char *label;
    MenuAction action;
};

// In the order of MainMenuItem; the options' first characters are set from
// the start-up state when the menu is built.
// clang-format off
static const MainMenuEntry MainMenuEntries[MENU_ITEM_COUNT] = {
    // label            action
    {"Play",            on_play},
    {"X Music",         on_music},
    {"_ Fullscreen",    on_fullscreen},
    {"_ Stretch 2x",    on_stretch},
    {"Quit",            on_quit},
};
// clang-format on

// Builds and opens the menu; MainMenu is set only once it is complete.
static int build_main_menu()
{
    MenuList *list = menu_list_create();
    if (!list)
        return -1;
    for (const MainMenuEntry &entry : MainMenuEntries)
        if (!menu_list_add(list, entry.label, entry.action))
            return -1;
    Options = {music_on(), display_options()};
    show_options(list);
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
        return -1;
    if (MainMenu) {
        // Back from the game: a click made there is not a choice here.
        menu_list_resume(MainMenu);
    } else if (build_main_menu() != 0) {
        return -1;
    }
    // A button still held from the scene before (the intro's, the game's)
    // gives nothing here when it is let go: the options button would open
    // the options.
    hold_back_pad_buttons();
    // The game plays the music quieter; it comes back up here.
    set_music_level(MUSIC_FULL);
    if (IdleLimit == 0)
        IdleLimit = idle_limit();
    IdleTicks = 0;
    Pointer.known = false;
    return 0;
}

// Counts the ticks without input; at the limit the show starts, once.
static void wait_for_player(const TickInput &input)
{
    if (player_was_here(input, &Pointer)) {
        IdleTicks = 0;
        ShownSinceInput = false;
        return;
    }
    if (IdleTicks < IdleLimit)
        ++IdleTicks;
    if (IdleTicks < IdleLimit || ShownSinceInput || !Show || !settings_in_force().attract)
        return;
    ShownSinceInput = true;
    IdleTicks = 0;
    Show();
}

static void menu_leave() {}

static void menu_update(const TickInput &input)
{
    if (input.controller_last) {
        char name[32];
        std::snprintf(OptionsPrompt, sizeof OptionsPrompt, "%s: options",
                      pad_input_title(input.pad_labels, PAD_INPUT_OPTIONS, name, sizeof name));
    } else {
        std::snprintf(OptionsPrompt, sizeof OptionsPrompt, "F2: options");
    }
    // The window's close button closes the program here, as Quit does.
    if (input.close)
        request_quit();
    if (input.commands & COMMAND_OPTIONS) {
        // The options are built on first use; without them there is no program to go on with.
        if (switch_scene(SCENE_OPTIONS) != 0)
            quit_with_failure();
        return;
    }
    if (MainMenu)
        menu_list_update(MainMenu, input);
    // A choice above may have left the menu: the show waits for the next visit.
    if (CurrentScene == SCENE_MENU)
        wait_for_player(input);
}

// The pointer is the desktop's own, over the window: nothing of it is drawn
// into the picture.
static void menu_draw()
{
    if (!MainMenu)
        return;
    menu_list_draw(MainMenu);
    // The way to the options, where a first-time player sees it.
    draw_menu_note(OptionsPrompt);
}

const Scene MenuScene = {menu_init, menu_leave, menu_update, menu_draw};
