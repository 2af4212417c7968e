// The game's window on the X desktop, beside the library's X11 driver, which
// owns the window and the connection: the window manager, the focus and the
// pointer (x11_window.cpp), and the picture scaled by the server
// (x11_scaling.cpp). The display and the presenting use it, and the tests.
#pragma once

#include "shell/display.h"

// What runs on the display:
enum DesktopKind {
    DESKTOP_NO_X,             // no X display open
    DESKTOP_BARE,             // no window manager that speaks EWMH
    DESKTOP_EWMH_FULLSCREEN,  // one that offers full screen to a window it manages
    DESKTOP_OTHER_WM          // one that does not
};
int desktop_window_manager();

// A monitor of the X screen: its rectangle in the screen's pixels.
struct MonitorRect {
    int x;
    int y;
    int w;
    int h;
};
constexpr int MAX_MONITORS = 16;

// The monitors the X server reports, in its order.
struct MonitorLayout {
    int count;    // 1..MAX_MONITORS once queried
    int primary;  // the one the desktop names primary, or -1
    MonitorRect rects[MAX_MONITORS];
    // Each one's number among the Xinerama screens, which is how EWMH names
    // a monitor to the window manager; -1 where there is none.
    int xinerama[MAX_MONITORS];
};

// A point of the X screen, or none.
struct ScreenSpot {
    bool known;
    int x;
    int y;
};

// The monitor the game belongs on, an index into `layout` (0 for an empty
// one). With a window (`window` non-null and of some size): the monitor
// that holds its centre, else the one it overlaps most. Without one, or
// with a window on no monitor at all (the first start, or a monitor gone):
// the primary where the desktop names one, else the one under `pointer`,
// else the first. No side effects.
int choose_monitor(const MonitorLayout &layout, const MonitorRect *window, ScreenSpot pointer);

// Asks the X server for its monitors: RandR 1.5's where offered, else
// Xinerama's screens, else the whole screen as one monitor. Returns 0, or
// -1 without an X display (`layout` then holds no monitor).
int query_monitors(MonitorLayout *layout);

// The monitor the game's window is on now, by choose_monitor over the
// server's monitors, the window (while mapped) and the pointer. Returns its
// index in `*layout`, or -1 without an X display.
int current_monitor(MonitorLayout *layout);

// Starts listening, once, for the X server's word that its monitors changed:
// RandR's notices, and the root window's ConfigureNotify, which alone tells
// of a monitor defined or deleted. Call after allegro_init; nothing without
// an X display.
void watch_monitors();

// Whether the X server said its monitors changed since the last call (all it
// said is taken). Main thread only.
bool monitors_changed();

// Whether the monitor prepare_window named is still one of the server's, at
// the same place and size. True where there is no display to ask, or no
// monitor was named.
bool mode_monitor_still_there();

// Hooks the driver's window set-up, so that the window it maps next carries
// the state prepare_window chose. Call before allegro_init; safe to repeat.
void install_window_hooks();

// Before a mode set of the windowed driver: whether the window it maps is
// to be full screen (1) or a plain window (0), and the monitor of `layout`
// it belongs on (`monitor`; -1 for none): a full screen is mapped at that
// monitor's corner.
void prepare_window(int fullscreen, const MonitorLayout &layout, int monitor);

// After a mode set of the windowed driver on a desktop of `desktop` kind:
// asks a window manager again for full screen or none, a full screen on the
// monitor prepare_window named (_NET_WM_FULLSCREEN_MONITORS, where the window
// manager offers it); with none running, a full screen is moved onto that
// monitor, raised and given the focus. A window that the window manager put
// on another monitor than that one is moved to its middle. Returns 0, or -1
// when a window manager framed a full screen it cannot make full screen.
int settle_window(int fullscreen, int desktop);

// After a mode set of the library's own full-screen driver (whose black
// window covers the whole X screen): the picture's window moved onto the
// monitor prepare_window named.
void place_library_fullscreen();

// Whether the keyboard focus is on the game's window (or inside it, or on the
// frame a window manager put around it): 1 or 0, asked of the X server; -1
// without a display.
int x_focus_is_ours();

// The desktop's own arrow over the game's window, and the library kept from
// ever warping the real pointer; its idea of where the pointer is starts
// where the real one is. Call after every mode set and after install_mouse.
void use_desktop_pointer();

// The picture scaled by the X server (x11_scaling.cpp), where it offers RENDER and
// MIT-SHM: each frame goes to the server once, through shared memory, into a
// pixmap of the picture's size, and the server composites that into the window
// at the mapping's whole scale with the nearest filter (the first line of
// each block only, the rest copied down within the window, while nothing lies
// over it). The window is then never drawn through `screen`, and a repaint
// after an expose is one more composite of the pixmap the server holds. The environment variable
// CRYSTALCORE_PRESENT=blit keeps the game's own scaling, and with any value
// the game says at each mode set which way it presents (for tests and bug
// reports).

// After a mode set, once the window is mapped and settled: the server scales
// the picture from now on by `m` where it can. Scale 1 needs no scaling and
// keeps the plain blit. Where CRYSTALCORE_PRESENT is set, prints on standard
// output which way the picture is presented ("Presenting: 4x, scaled by the X
// server"). Returns 0 when the server scales, or -1 when frames are to be drawn
// into `screen` as before: scale 1, no X display, no RENDER or MIT-SHM, a
// scale the server cannot show exactly (server_scale_exact), a picture whose
// pixels are not the window's own format, anything the server refused, or
// CRYSTALCORE_PRESENT=blit.
int start_server_scaling(const PictureMapping &m);

// Ends the server's scaling and frees what it holds; the driver repaints the
// window itself again. Before every mode set: the mode set unmaps the window
// and maps it again at another size, and until the new mode's scaling is set
// up the driver repaints it.
void stop_server_scaling();

// Hooks the driver's repaint of its window, so that the server repaints it
// from what it holds while it scales. Call before allegro_init; safe to repeat.
void install_redraw_hook();

// Starts the watcher of what lies over the window, once: before every mode
// set, so that the map's visibility is heard.
void watch_visibility();

// Whether the server scales the picture now.
bool server_scaling();

// Sends `picture` (the BackBuffer, 320x240 at the screen's depth) to the
// server and has it shown scaled, with a black border around it first when
// `border`. Returns 0, or -1 when the server does not scale now (nothing sent).
int present_by_server(BITMAP *picture, bool border);

// How the server showed the last frame: true when each block's first line
// was composited and the others copied down from it within the window (which
// costs the server little more than filling them), false when the whole
// picture was composited (with the border, and while anything lies over the
// window, whose lines a copy would take as black).
bool server_copied_last_frame();

// Whether the server's nearest sampling through a step of 1/scale in its
// 16.16 fixed point shows every display pixel as the picture pixel whose
// scale x scale block holds it, with room to spare, wherever a composite
// starts (the server draws a partly covered window box by box).
bool server_scale_exact(int scale);
