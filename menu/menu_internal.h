// The menu as its tests see it: the main menu's items by index and the list
// they live in. The rest of the program knows only MenuScene (menu/menu.h).
#pragma once

#include "menu/menu_list.h"
#include "store/controls.h"

// The items of the main menu, in display order.
enum MainMenuItem { MENU_PLAY, MENU_MUSIC, MENU_FULLSCREEN, MENU_STRETCH, MENU_QUIT, MENU_ITEM_COUNT };

// The main menu, built by the first menu_init and kept (labels, focus and
// layout) until the program ends; null before. An option's label starts with
// 'X' when it is on and '_' when it is off.
extern MenuList *MainMenu;

// The options scene's two pages, by index: the options, then the controls
// (one item for each action of the game, in ControlAction's order).
enum OptionsItem {
    OPTIONS_MUSIC_VOLUME,
    OPTIONS_EFFECTS_VOLUME,
    OPTIONS_PAUSE,
    OPTIONS_RECORD,
    OPTIONS_SPEED,
    OPTIONS_CONTROLS,
    OPTIONS_BACK,
    OPTIONS_ITEM_COUNT
};
enum ControlsItem { CONTROLS_RESET = ACTION_COUNT, CONTROLS_BACK, CONTROLS_ITEM_COUNT };

// Built by the first options_init and kept; null before. OptionsShown is
// the one of the two on the screen.
extern MenuList *OptionsPage;
extern MenuList *ControlsPage;
extern MenuList *OptionsShown;

// A line of the game's lettering across the top of the BackBuffer, over the
// sky of the title picture: a hint or what the options just did.
void draw_menu_note(const char *text);
