// The menu as its tests see it: the main menu's items by index and the list
// they live in, and where the widget reads the mouse. The rest of the program
// knows only MenuScene (menu/menu.h).
#pragma once

#include "menu/menu_list.h"

// The items of the main menu, in display order.
enum MainMenuItem { MENU_PLAY, MENU_MUSIC, MENU_FULLSCREEN, MENU_STRETCH, MENU_QUIT, MENU_ITEM_COUNT };

// The main menu, built by the first menu_init and kept (labels, focus and
// layout) until the program ends; null before. An option's label starts with
// 'X' when it is on and '_' when it is off.
extern MenuList *MainMenu;

// Where the menu widget reads the mouse, once per step of its engine: the
// library's mouse, unless a test puts its own here. With `ask_server`, the
// pointer's place is asked of the X server (a round trip), which a display
// change leaves the library's record behind; without, the library's record,
// and the screen place is left at the display place.
using MouseReadFn = MouseReading (*)(bool ask_server);
extern MouseReadFn ReadMouse;
MouseReading read_library_mouse(bool ask_server);
