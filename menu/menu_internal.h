// The menu as its tests see it: the main menu's items by index and the list
// they live in. The rest of the program knows only MenuScene (menu/menu.h).
#pragma once

#include "menu/menu_list.h"
#include "store/controls.h"

#include <cstddef>

// The items of the main menu, in display order.
enum MainMenuItem { MENU_PLAY, MENU_MUSIC, MENU_FULLSCREEN, MENU_STRETCH, MENU_QUIT, MENU_ITEM_COUNT };

// The main menu, built by the first menu_init and kept (labels, focus and
// layout) until the program ends; null before. An option's label starts with
// 'X' when it is on and '_' when it is off.
extern MenuList *MainMenu;

// The options scene's pages, by index of their items: a hub that leads to
// the others, the options, the controls (one item for each action of the
// game, in ControlAction's order, then the controller's screenshot), the
// records, the recorded games and the choices that make the game playable
// for more players.
enum HubItem { HUB_OPTIONS, HUB_CONTROLS, HUB_RECORDS, HUB_REPLAYS, HUB_ACCESS, HUB_RUNS, HUB_BACK, HUB_ITEM_COUNT };
enum OptionsItem {
    OPTIONS_MUSIC_VOLUME,
    OPTIONS_EFFECTS_VOLUME,
    OPTIONS_PAUSE,
    OPTIONS_RECORD,
    OPTIONS_SPEED,
    OPTIONS_BACK,
    OPTIONS_ITEM_COUNT
};
// The accessibility page: each a choice of two, then Back.
enum AccessItem {
    ACCESS_VIEW,
    ACCESS_MINIMAP,
    ACCESS_COLOURS,
    ACCESS_FIRE,
    ACCESS_WALK,
    ACCESS_BACK,
    ACCESS_ITEM_COUNT
};
// The runs page: which world is played (its line, the same world again, a
// seed the player enters, the world of the day), the timer, the ghost and
// the menu's show, then Back.
enum RunsItem {
    RUNS_WORLD,
    RUNS_AGAIN,
    RUNS_SEED,
    RUNS_DAILY,
    RUNS_TIMER,
    RUNS_GHOST,
    RUNS_SHOW,
    RUNS_BACK,
    RUNS_ITEM_COUNT
};
// The most digits a seed has (4294967295).
constexpr int SEED_DIGITS = 10;
enum ControlsItem { CONTROLS_SCREENSHOT = ACTION_COUNT, CONTROLS_RESET, CONTROLS_BACK, CONTROLS_ITEM_COUNT };
// The records page: its lines of text, then Back.
constexpr int RECORDS_LINES = 13;
enum RecordsItem { RECORDS_BACK = RECORDS_LINES, RECORDS_ITEM_COUNT };
// The replays page: the columns' heads, a window of rows on the list, Back.
constexpr int REPLAYS_ROWS = 8;
enum ReplaysItem {
    REPLAYS_HEAD,
    REPLAYS_FIRST_ROW,
    REPLAYS_BACK = REPLAYS_FIRST_ROW + REPLAYS_ROWS,
    REPLAYS_ITEM_COUNT
};

// Built by the first options_init and kept; null before. OptionsShown is
// the one on the screen.
extern MenuList *HubPage;
extern MenuList *OptionsPage;
extern MenuList *ControlsPage;
extern MenuList *RecordsPage;
extern MenuList *ReplaysPage;
extern MenuList *AccessPage;
extern MenuList *RunsPage;
extern MenuList *OptionsShown;

// The band of the picture the options' pages fill: above the game's name in
// the title picture, whose letters begin at line 211.
constexpr int OPTIONS_AREA_TOP = 14;
constexpr int OPTIONS_AREA_BOTTOM = 208;

// The replays page's row for a recorded game: when, the seed, the time
// played and how it ended, in columns ("Jan 02 13:45 1704067200  3:12.40
// won"), or what is wrong with the file. Returns `out`.
struct ReplayEntry;
const char *replay_row(const ReplayEntry &e, char *out, std::size_t size);

// A line of the game's lettering across the top of the BackBuffer, over the
// sky of the title picture: a hint or what the options just did.
void draw_menu_note(const char *text);
