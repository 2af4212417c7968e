// The menu list widget: a DIALOG array driven by the library's dialog engine,
// so focus, mouse tracking, shortcuts and redraw requests come from the
// library; the item procedure draws pill-shaped items and fires their actions,
// and everything is drawn into the list's surface instead of the screen.
#include "menu/menu_list.h"

#include "menu/menu_internal.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/loop.h"
#include "shell/notes.h"
#include "shell/pad.h"

#include <cstdlib>
#include <cstring>

static constexpr int FOCUS_ALPHA = 192;
static constexpr int LABEL_MARGIN = 12;  // item height less label height
static constexpr int PILL_INSET = 6;     // round ends' centres inside the label's edges
static constexpr int PLAIN_MARGIN = 6;   // the plain look's bar inside the item's sides

// How an item looks in one state of its DIALOG flags.
struct ItemLook {
    int text;
    int pill;
    int alpha;
};

// Disabled wins over focus for the colours; the focus alone sets the alpha.
static ItemLook item_look(int flags)
{
    const int alpha = (flags & D_GOTFOCUS) ? FOCUS_ALPHA : 255;
    if (flags & D_DISABLED)
        return {makecol(100, 100, 100), makecol(100, 100, 100), alpha};
    if (flags & D_GOTFOCUS)
        return {makecol(155, 0, 0), makecol(200, 200, 200), alpha};
    return {makecol(155, 55, 55), makecol(150, 150, 150), alpha};
}

// What the engine's mouse hooks answer: the step's pointer, fixed for the
// whole step. The library's double-click watch reads the button from its
// timer thread, so this is a plain record, never a half-made one that matters.
static PointerView EngineSees = {0, 0, 0};

static int engine_mouse_x()
{
    return EngineSees.x;
}

static int engine_mouse_y()
{
    return EngineSees.y;
}

static int engine_mouse_b()
{
    return EngineSees.buttons;
}

static int count_items(const DIALOG *dialog)
{
    int n = 0;
    if (dialog)
        while (dialog[n].proc)
            ++n;
    return n;
}

MenuList *menu_list_create()
{
    return static_cast<MenuList *>(std::calloc(1, sizeof(MenuList)));
}

DIALOG *menu_list_add(MenuList *list, const char *label, MenuAction action)
{
    if (!list || list->player)
        return nullptr;
    const int n = count_items(list->dialog);
    char *text = strdup(label ? label : "");
    MenuItem *item = static_cast<MenuItem *>(std::calloc(1, sizeof(MenuItem)));
    DIALOG *grown = static_cast<DIALOG *>(std::realloc(list->dialog, (n + 2) * sizeof(DIALOG)));
    if (grown) {
        // The array must end at entry n whatever happens below.
        list->dialog = grown;
        std::memset(&grown[n], 0, 2 * sizeof(DIALOG));
    }
    if (!text || !item || !grown) {
        std::free(text);
        std::free(item);
        return nullptr;
    }

    *item = {list, n, action};
    DIALOG *d = &list->dialog[n];
    d->proc = menu_item_proc;
    d->x = 0;
    d->y = n * MENU_ITEM_H;  // replaced by the layout before anything is drawn
    d->w = MENU_ITEM_W;
    d->h = MENU_ITEM_H;
    d->fg = makecol(255, 255, 255);
    d->bg = makecol(0, 0, 0);
    d->dp = text;
    d->dp2 = item;
    return d;
}

void menu_list_layout(DIALOG *dialog, int area_h)
{
    menu_list_layout_in(dialog, 0, area_h);
}

void menu_list_layout_in(DIALOG *dialog, int area_top, int area_h)
{
    const int n = count_items(dialog);
    int total = 0;
    for (int i = 0; i < n; ++i)
        total += dialog[i].h;
    int top = area_top + (area_h - total) / 2;
    for (int i = 0; i < n; ++i) {
        dialog[i].y = top;
        top += dialog[i].h;
    }
}

// The mouse ranges over the whole display; the mapping takes it into the
// picture, where the items are.
static void lay_out(MenuList *list)
{
    if (list->area_h > 0)
        menu_list_layout_in(list->dialog, list->area_top, list->area_h);
    else
        menu_list_layout(list->dialog, BACKBUFFER_H);
    if (SCREEN_W > 0 && SCREEN_H > 0)
        set_mouse_range(0, 0, SCREEN_W - 1, SCREEN_H - 1);
}

int menu_item_at(const DIALOG *dialog, int x, int y)
{
    int found = -1;
    for (int i = 0; dialog && dialog[i].proc; ++i) {
        const DIALOG &d = dialog[i];
        if (x >= d.x && y >= d.y && x < d.x + d.w && y < d.y + d.h && !(d.flags & (D_HIDDEN | D_DISABLED)))
            found = i;
    }
    return found;
}

void hold_pointer(PointerTrack *track, int screen_x, int screen_y)
{
    track->held = 1;
    track->screen_x = screen_x;
    track->screen_y = screen_y;
    track->pending = 0;
    // The screen place comes from the server while held: the library's own
    // record of it lags behind a display change.
    want_pointer_from_server(true);
}

static void push_buttons(PointerTrack *track, int buttons)
{
    if (track->pending == POINTER_QUEUE)
        --track->pending;  // the newest state replaces the last one queued
    track->pending_buttons[track->pending++] = buttons;
}

// Queues what the engine must still see of the buttons, from the state it
// saw or is yet to see: each press, even one already let go, then the
// buttons as they are now.
static void queue_buttons(PointerTrack *track, int buttons, int presses)
{
    const int tail = track->pending ? track->pending_buttons[track->pending - 1] : track->shown.buttons;
    if (presses > 0) {
        if (tail & 1)
            push_buttons(track, buttons & ~1);  // it was let go in between
        push_buttons(track, buttons | 1);
        if (!(buttons & 1))
            push_buttons(track, buttons);
    } else if (track->pending == 0 || tail != buttons) {
        push_buttons(track, buttons);
    }
}

PointerView step_pointer(PointerTrack *track, const DIALOG *dialog, const PictureMapping &m, const MouseReading &r)
{
    const PointerView last = track->shown;
    if (track->held && track->screen_x == POINTER_UNKNOWN) {
        // The first reading after the hold began says where the pointer rests,
        // and whether a button was still down from before.
        track->screen_x = r.screen_x;
        track->screen_y = r.screen_y;
        track->swallow = r.buttons & 1;
        return last;
    }
    int buttons = r.buttons;
    int presses = r.presses;
    if (track->swallow) {
        if (!(buttons & 1))
            track->swallow = 0;
        buttons &= ~1;
        presses = 0;
    }
    if (track->held) {
        // The player acts (a button) or moves the pointer on the screen: the
        // pointer is where it is.
        const bool acted = buttons != last.buttons || presses > 0;
        const bool moved = r.screen_x != track->screen_x || r.screen_y != track->screen_y;
        if (!acted && !moved)
            return last;
        track->held = 0;
        want_pointer_from_server(false);
    }
    queue_buttons(track, buttons, presses);
    const PicturePoint p = display_to_picture(m, r.x, r.y);
    PointerView next = {p.x, p.y, track->pending_buttons[0]};
    if (next.buttons != last.buttons && menu_item_at(dialog, p.x, p.y) != menu_item_at(dialog, last.x, last.y)) {
        next.buttons = last.buttons;  // the move this step, the buttons the next
    } else {
        --track->pending;
        for (int i = 0; i < track->pending; ++i)
            track->pending_buttons[i] = track->pending_buttons[i + 1];
    }
    track->shown = next;
    return next;
}

static void paint_background(MenuList *list)
{
    if (list->background && list->surface)
        blit(list->background, list->surface, 0, 0, 0, 0, BACKBUFFER_W, BACKBUFFER_H);
}

int menu_list_open(MenuList *list)
{
    // The engine asks the first item for the focus at once: it must exist.
    if (!list || list->player || count_items(list->dialog) == 0 || !screen)
        return -1;
    // Laid out and the pointer held first: the engine notes which item the
    // mouse is over when it starts, and would hand the focus to the item
    // under a resting pointer on the first update instead of leaving it on
    // the first item. It sees the pointer nowhere until the player moves it.
    lay_out(list);
    list->pointer = {};
    list->pointer.shown = {-1, -1, 0};
    hold_pointer(&list->pointer, POINTER_UNKNOWN, POINTER_UNKNOWN);
    EngineSees = list->pointer.shown;
    gui_mouse_x = engine_mouse_x;
    gui_mouse_y = engine_mouse_y;
    gui_mouse_b = engine_mouse_b;
    list->player = init_dialog(list->dialog, 0);
    if (!list->player)
        return -1;
    // The engine starts out waiting for a joystick to be let go, 40 ms of sleep
    // in its first step; it is never shown one (below), so there is none to wait for.
    list->player->joy_on = FALSE;
    list->surface = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    if (!list->surface)
        return -1;
    paint_background(list);
    return 0;
}

// The controller speaks to the dialog engine in the keys it already knows:
// the stick and the D-pad as arrow keys, repeating while held, the first
// button as Enter.
struct PadMenuKey {
    unsigned pad;
    int keycode;  // scan code << 8 | character
};
static constexpr PadMenuKey PadMenuKeys[] = {
    {PAD_UP, KEY_UP << 8},
    {PAD_DOWN, KEY_DOWN << 8},
    {PAD_LEFT, KEY_LEFT << 8},
    {PAD_RIGHT, KEY_RIGHT << 8},
    {PAD_BUTTON1, KEY_ENTER << 8 | '\r'},
};

void menu_list_press(MenuList *list, int keycode)
{
    if (list && list->queued_count < MENU_KEYS_QUEUED)
        list->queued[list->queued_count++] = keycode;
}

// The keys of this step: the typed ones in their order, the controller's,
// then those the owner pressed.
static int engine_keys(MenuList *list, const TickInput &input, int keys[], int most)
{
    int n = 0;
    for (int i = 0; i < input.typed_count && n < most; ++i)
        keys[n++] = input.typed[i];
    const unsigned due = stick_or_dpad(input.pad_repeats) | (input.pad_pressed & PAD_BUTTON1);
    for (const PadMenuKey &k : PadMenuKeys) {
        if ((due & k.pad) && n < most)
            keys[n++] = k.keycode;
    }
    for (int i = 0; i < list->queued_count && n < most; ++i)
        keys[n++] = list->queued[i];
    list->queued_count = 0;
    return n;
}

// One step of the engine, with `screen` at the surface. An action may set a
// new display mode in here; it leaves the new real screen in saved_screen and
// `screen` at the surface.
static int step_engine(MenuList *list)
{
    list->saved_screen = screen;
    screen = list->surface;
    const int result = update_dialog_without_pad(list->player);
    screen = list->saved_screen;
    return result;
}

int menu_list_update(MenuList *list, const TickInput &input)
{
    if (!list || !list->player || !list->surface)
        return 0;
    EngineSees = step_pointer(&list->pointer, list->dialog, screen_mapping(), input.mouse);
    int keys[TYPED_KEYS_MAX + MENU_KEYS_QUEUED + 8];
    const int count = engine_keys(list, input, keys, static_cast<int>(sizeof keys / sizeof keys[0]));
    // The engine takes one key a step: a step for each, in their order, until
    // one of them leaves the list's scene.
    const SceneId scene = CurrentScene;
    int result = count == 0 ? step_engine(list) : 1;
    // A key the engine does not take in its step (it waits to tell a double
    // click) stays in the library's buffer, and the door reads it again for
    // the next tick.
    for (int i = 0; i < count && CurrentScene == scene; ++i) {
        simulate_keypress(keys[i]);
        result = step_engine(list);
    }
    return result;
}

int menu_list_resume(MenuList *list)
{
    if (!list || !list->player)
        return -1;
    // The engine goes on seeing the pointer where it left it, until the
    // player moves it or clicks; a button still down from the other scene
    // is no click here, and keys pressed for the owner are forgotten.
    hold_pointer(&list->pointer, POINTER_UNKNOWN, POINTER_UNKNOWN);
    list->queued_count = 0;
    return 0;
}

int menu_list_focus(MenuList *list, int item)
{
    if (!list || !list->player || !list->surface || item < 0 || item >= count_items(list->dialog))
        return -1;
    // The items draw themselves as the focus moves: into the surface.
    BITMAP *real = screen;
    screen = list->surface;
    offer_focus(list->dialog, item, &list->player->focus_obj, TRUE);
    screen = real;
    return list->player->focus_obj == item ? 0 : -1;
}

void menu_list_draw(MenuList *list)
{
    if (list && list->surface && BackBuffer)
        blit(list->surface, BackBuffer, 0, 0, 0, 0, BACKBUFFER_W, BACKBUFFER_H);
}

int menu_list_relayout(MenuList *list, int screen_x, int screen_y)
{
    if (!list || !list->player)
        return -1;
    lay_out(list);
    hold_pointer(&list->pointer, screen_x, screen_y);
    return 0;
}

void menu_list_redraw(MenuList *list)
{
    if (!list || !list->player || !list->surface)
        return;
    paint_background(list);
    // Into the surface, wherever `screen` points now, and only this list's
    // items: the engine's broadcast would go to the list opened last.
    BITMAP *real = screen;
    screen = list->surface;
    for (int i = 0; list->dialog[i].proc; ++i)
        if (!(list->dialog[i].flags & D_HIDDEN))
            object_message(&list->dialog[i], MSG_DRAW, 0);
    screen = real;
}

PillGeometry pill_geometry(int x, int y, int w, int h, int text_w, int text_h)
{
    PillGeometry g = {};
    g.label_h = h - LABEL_MARGIN;
    if (text_w > 0 && text_h > 0 && g.label_h > 0) {
        g.label_w = g.label_h * text_w / text_h;
        const int widest = (2 * w) / 3;
        if (g.label_w > widest)
            g.label_w = widest;
    }
    g.lx = x + (w - g.label_w) / 2;
    g.ly = y;
    g.radius = g.label_h / 2 + 3;
    g.cy = g.ly + g.label_h / 2;
    return g;
}

// The plain look's colours: a dark pill with a pale label, the focused one a
// bright pill with a dark label, both opaque; a line of text on a band of
// its own.
struct PlainLook {
    int pill;
    int text;
};
static PlainLook plain_look(int flags, bool text_line)
{
    if (text_line)
        return {makecol(16, 12, 28), makecol(235, 225, 200)};
    if (flags & D_DISABLED)
        return {makecol(60, 60, 64), makecol(150, 150, 150)};
    if (flags & D_GOTFOCUS)
        return {makecol(255, 205, 80), makecol(30, 16, 0)};
    return {makecol(40, 34, 64), makecol(225, 225, 235)};
}

// The plain look's pill: a rounded bar across the item with its label
// centred, at the largest whole scale of the font that the item's height
// holds (two at most), squeezed across only when it is wider than the bar.
static void draw_plain_item(const DIALOG *d, int flags, bool text_line)
{
    const char *label = static_cast<const char *>(d->dp);
    const PlainLook look = plain_look(flags, text_line);
    const int left = d->x + PLAIN_MARGIN;
    const int right = d->x + d->w - 1 - PLAIN_MARGIN;
    const int top = d->y + 1;
    const int bottom = d->y + d->h - 2;
    const int radius = text_line ? 0 : (bottom - top) / 2 < 5 ? (bottom - top) / 2 : 5;
    rectfill(screen, left + radius, top, right - radius, bottom, look.pill);
    rectfill(screen, left, top + radius, right, bottom - radius, look.pill);
    if (radius > 0) {
        circlefill(screen, left + radius, top + radius, radius, look.pill);
        circlefill(screen, right - radius, top + radius, radius, look.pill);
        circlefill(screen, left + radius, bottom - radius, radius, look.pill);
        circlefill(screen, right - radius, bottom - radius, radius, look.pill);
    }
    if (!label || !label[0])
        return;
    const int text_w = text_length(font, label);
    const int text_h = text_height(font);
    int scale = (bottom - top + 1 - 4) / text_h;
    scale = scale < 1 ? 1 : scale > 2 ? 2 : scale;
    const int room = right - left + 1 - 8;
    const int w = text_w * scale < room ? text_w * scale : room;
    const int h = text_h * scale;
    const int x = left + (right - left + 1 - w) / 2;
    const int y = top + (bottom - top + 1 - h) / 2;
    if (scale == 1 && w == text_w) {
        textout_ex(screen, font, label, x, y, look.text, -1);
        return;
    }
    BITMAP *text = create_bitmap(text_w, text_h);
    if (!text)
        return;
    clear_to_color(text, bitmap_mask_color(text));
    textout_ex(text, font, label, 0, 0, look.text, -1);
    masked_stretch_blit(text, screen, 0, 0, text_w, text_h, x, y, w, h);
    destroy_bitmap(text);
}

int menu_text_proc(int msg, DIALOG *d, int c)
{
    (void)c;
    if (msg == MSG_DRAW && !(d->flags & D_HIDDEN) && screen)
        draw_plain_item(d, d->flags, true);
    return D_O_K;
}

// Draws one item onto `screen`: the background put back over the pill's area,
// the pill as a rectangle and two clipped half discs (no pixel blended twice),
// and the scaled label over it, all with the item's alpha. An item whose
// temporary bitmaps cannot be made is simply not drawn this time.
static void draw_item(const DIALOG *d)
{
    const char *label = static_cast<const char *>(d->dp);
    const MenuItem *item = static_cast<const MenuItem *>(d->dp2);
    if (!screen || !label || (d->flags & D_HIDDEN))
        return;
    if (item && item->list && item->list->look == MENU_LOOK_PLAIN) {
        draw_plain_item(d, d->flags, false);
        return;
    }
    const int text_w = text_length(font, label);
    const int text_h = text_height(font);
    const PillGeometry g = pill_geometry(d->x, d->y, d->w, d->h, text_w, text_h);
    if (g.label_w < 1 || g.label_h < 1)
        return;

    const ItemLook look = item_look(d->flags);
    BITMAP *text = create_bitmap(text_w, text_h);
    BITMAP *scaled = text ? create_bitmap(g.label_w, g.label_h) : nullptr;
    if (!scaled) {
        if (text)
            destroy_bitmap(text);
        return;
    }
    textout_ex(text, font, label, 0, 0, look.text, bitmap_mask_color(text));
    stretch_blit(text, scaled, 0, 0, text_w, text_h, 0, 0, g.label_w, g.label_h);
    destroy_bitmap(text);

    // Start from the bare picture, so a translucent pill never blends over its
    // previous self (the area reaches one column past the right end).
    const int r = g.radius;
    BITMAP *background = item && item->list ? item->list->background : nullptr;
    if (background)
        blit(background, screen, g.lx - r + PILL_INSET, g.ly - 3, g.lx - r + PILL_INSET, g.ly - 3,
             g.label_w + 2 * r - 10, d->h - 5);

    set_trans_blender(0, 0, 0, look.alpha);
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    const int left = g.lx + PILL_INSET;
    const int right = g.lx + g.label_w - PILL_INSET;
    rectfill(screen, left, g.ly - 3, right, g.ly + g.label_h + 3, look.pill);
    set_clip_rect(screen, 0, 0, left - 1, screen->h - 1);
    circlefill(screen, left, g.cy, r, look.pill);
    set_clip_rect(screen, right + 1, 0, screen->w - 1, screen->h - 1);
    circlefill(screen, right, g.cy, r, look.pill);
    set_clip_rect(screen, 0, 0, screen->w - 1, screen->h - 1);
    draw_trans_sprite(screen, scaled, g.lx, g.ly);
    destroy_bitmap(scaled);
    solid_mode();
}

int menu_item_proc(int msg, DIALOG *d, int c)
{
    switch (msg) {
    case MSG_KEY:  // its shortcut, or Enter or Space while it has the focus
    case MSG_LRELEASE: {
        const MenuItem *item = static_cast<const MenuItem *>(d->dp2);
        if (item && item->action)
            item->action(item->list, item->index);
        // Every item is redrawn, with the labels as the action left them.
        return D_REDRAW;
    }
    case MSG_DRAW: draw_item(d); return D_O_K;
    case MSG_CLICK:
        // d_button_proc would follow the mouse here until the button goes up,
        // with the game standing still and the pointer of this step frozen;
        // the release comes as MSG_LRELEASE in a later step instead.
        return D_O_K;
    default:
        // Its wish for the focus.
        return d_button_proc(msg, d, c);
    }
}

void draw_menu_note(const char *text)
{
    draw_note(text, NOTE_TOP_Y);
}
