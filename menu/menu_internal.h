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

// One reading of the real mouse: display pixels, buttons (bit 0 the left
// one), and how often the left button went down since the last reading.
struct MouseReading {
    int x;
    int y;
    int buttons;
    int presses;
};

// Where the menu widget reads the mouse, once per step of its engine: the
// library's mouse, unless a test puts its own here.
using MouseReadFn = MouseReading (*)();
extern MouseReadFn ReadMouse;
MouseReading read_library_mouse();
