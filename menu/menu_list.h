// The menu list widget: a vertical list of pill-shaped items on the
// library's GUI dialog engine, drawn off-screen. The main menu is built on it.
//
// The dialog engine draws to the library's global `screen`; while it runs,
// menu_list_update points `screen` at the list's own memory bitmap (the
// surface), and the owner copies that surface into the BackBuffer every frame.
// Item coordinates are BackBuffer coordinates whatever the screen mode. The
// engine reads the mouse through the library's GUI hooks, which the widget
// answers with the tick's pointer mapped into the picture, and the keys from
// the library's buffer, into which the widget puts the tick's keys.
#pragma once

#include "shell/display.h"
#include "shell/input.h"

#include <allegro.h>

struct MenuList;

// What the dialog engine is shown of the mouse for one step: the pointer in
// picture coordinates and the buttons (bit 0 the left one).
struct PointerView {
    int x;
    int y;
    int buttons;
};

// The pointer between steps. After a display change the engine goes on
// seeing the pointer where it was (`held`) until the player moves it on the
// screen or presses a button: the engine hands the focus to whatever lies
// under the pointer, and a new window or a full screen comes to lie under a
// resting pointer without the player's doing. The change moves the window,
// never the pointer's place on the screen, so the first move the player
// makes is followed at once.
constexpr int POINTER_QUEUE = 4;
// A hold whose screen place the next reading gives.
constexpr int POINTER_UNKNOWN = POINTER_PLACE_UNKNOWN;
struct PointerTrack {
    PointerView shown;  // what the engine saw at its last step
    int held;
    int screen_x;  // where the pointer was on the screen when the hold began
    int screen_y;
    int pending;  // button states still to show, one a step, oldest first
    int pending_buttons[POINTER_QUEUE];
    int swallow;  // the left button went down outside the menu: no click until it is up
};

// The most keys the owner may press for the next step (menu_list_press).
constexpr int MENU_KEYS_QUEUED = 4;

// What an item does when chosen, called with its list and its index from
// inside menu_list_update.
typedef void (*MenuAction)(MenuList *list, int index);

// How a list's items look. The main menu's pills are pale and translucent
// over the title picture, the focused one paler still; the options' pages
// have opaque dark pills and a bright one for the focus, which a player who
// moves only the focus (a controller's) sees at a glance, with their labels
// at whole scales of the font.
enum MenuLook { MENU_LOOK_TITLE, MENU_LOOK_PLAIN };

// One menu. It owns its dialog array, the label copies, the MenuItems, the
// player and the surface; nothing of it is ever freed.
struct MenuList {
    int look;                      // a MenuLook; MENU_LOOK_TITLE as created
    int area_top;                  // the items are laid out in this band of the
    int area_h;                    // picture; 0 high: the whole picture
    DIALOG *dialog;                // the items in display order, then one all-zero entry
    DIALOG_PLAYER *player;         // the dialog engine's state, from menu_list_open
    BITMAP *background;            // behind the items; set by the caller, not owned
    BITMAP *surface;               // the items are drawn here; 320x240
    BITMAP *saved_screen;          // the real screen while `screen` points at surface
    PointerTrack pointer;          // what the engine sees of the mouse
    int queued[MENU_KEYS_QUEUED];  // keys the owner pressed for the next step
    int queued_count;
};

// Hung on an item's DIALOG entry (its dp2); the entry's dp is the label.
struct MenuItem {
    MenuList *list;
    int index;  // position in list->dialog, from 0
    MenuAction action;
};

constexpr int MENU_ITEM_W = 320;
constexpr int MENU_ITEM_H = 40;

// A new, empty list (all fields null), or null when out of memory.
MenuList *menu_list_create();

// Appends an item with a copy of `label`; the caller may then set its shortcut
// `key` and change label characters in place. Returns the new DIALOG entry,
// or null (the list unchanged) when out of memory or the list is already open:
// the dialog engine keeps a pointer to the array, which realloc may move.
DIALOG *menu_list_add(MenuList *list, const char *label, MenuAction action);

// Lays the items out, starts the dialog engine with the focus on the first
// item (and the mouse hooks on the widget's pointer), makes the 320x240
// surface and copies the background into it. Needs `background` set and
// `screen` being the real screen. Returns 0, or -1 when the engine or the
// surface could not be made.
int menu_list_open(MenuList *list);

// The steps of the dialog engine for one tick, with `screen` pointing at the
// surface: the tick's pointer, then one step for each key typed, each
// controller input (the stick as arrow keys, repeating while held, the first
// button as Enter) and each key pressed with menu_list_press, in that order,
// until one of them leaves the current scene; one step when there are none.
// An action may replace the real screen meanwhile (see menu_list_relayout).
// The engine sees no joystick of its own. Returns what the last
// update_dialog returned; 0 when not open.
int menu_list_update(MenuList *list, const TickInput &input);

// Presses `keycode` (scan code << 8 | character) for the list's next update,
// after the keys of its tick: the owner's way to give the engine a key the
// player gave another way. At most MENU_KEYS_QUEUED wait; more are dropped.
void menu_list_press(MenuList *list, int keycode);

// When the list is shown again after another scene: a button still held
// from there is no click on the items, and the focus stays until the player
// moves the pointer or clicks. Returns 0, or -1 when the list is not open.
int menu_list_resume(MenuList *list);

// Gives the focus to `item`, drawn as such into the surface. Returns 0, or -1
// when the list is not open or the item cannot take it.
int menu_list_focus(MenuList *list, int item);

// Copies the surface into the BackBuffer.
void menu_list_draw(MenuList *list);

// After a change of display mode: the items laid out again, the mouse range
// set to the new display, and the pointer held where the engine last saw it
// (PointerTrack) until it moves from (screen_x, screen_y), its place on the
// screen at the change (POINTER_UNKNOWN: from where the next tick finds it).
// Returns 0, or -1 when the list is not open.
int menu_list_relayout(MenuList *list, int screen_x, int screen_y);

// Copies the background into the surface again and has every item of the
// list draw itself into it (a hidden one not), wherever `screen` points.
void menu_list_redraw(MenuList *list);

// The DIALOG procedure of every item: draws the pill, runs the action on its
// shortcut, Enter, Space or a left-button release, takes a press without
// waiting for its release (the next steps see that), and leaves its wish for
// the focus to d_button_proc.
int menu_item_proc(int msg, DIALOG *d, int c);

// The item the engine finds under picture point (x, y), as it finds it: the
// last one whose rectangle holds it and that is neither hidden nor disabled;
// -1 for none.
int menu_item_at(const DIALOG *dialog, int x, int y);

// Starts holding the pointer where the engine last saw it, the real one now
// at (screen_x, screen_y) on the screen (POINTER_UNKNOWN: where the next
// reading finds it, and a button down then is no click): after a display
// change. The readings ask the X server for the pointer while it is held.
void hold_pointer(PointerTrack *track, int screen_x, int screen_y);

// What the engine is shown for the next step, from reading `r` of the real
// pointer under mapping `m`. While held, the last position (see
// PointerTrack). Every press is shown, one button state a step: a press and
// release that both came between two steps are a press in this one and a
// release in the next. A button change together with a move onto another item
// is shown in two steps, the move first and the change next: the engine sends
// the press and the release only to the item it already knows under the
// pointer, and would lose a click that arrives with the move.
PointerView step_pointer(PointerTrack *track, const DIALOG *dialog, const PictureMapping &m, const MouseReading &r);

// Centres the items of `dialog` vertically in a picture `area_h` high, one
// under the other, by their heights; menu_list_layout_in in the band of
// `area_h` from `top`.
void menu_list_layout(DIALOG *dialog, int area_h);
void menu_list_layout_in(DIALOG *dialog, int top, int area_h);

// The DIALOG procedure of a line of text among the items (the records, a
// list's head): drawn as the plain look's rows are, never focused or chosen.
int menu_text_proc(int msg, DIALOG *d, int c);

// Where an item's pill and label go, from the item's rectangle and the size of
// its text in the font. The label is scaled to the item's height less 12,
// keeping the text's proportions but never wider than two thirds of the item.
struct PillGeometry {
    int label_w;  // the scaled label
    int label_h;
    int lx;  // the label's top-left corner
    int ly;
    int radius;  // of the two round ends
    int cy;      // their centres' y; the centres' x are lx + 6 and lx + label_w - 6
};
PillGeometry pill_geometry(int x, int y, int w, int h, int text_w, int text_h);
