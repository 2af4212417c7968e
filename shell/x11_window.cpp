// The game's window on the X desktop: the window manager, the focus and the
// pointer.
//
// The library's own full screen is an override-redirect window that grabs
// the keyboard: compositors (GNOME's, KDE's) never give it the focus, so no
// key reaches it. Our full screen is the driver's ordinary window at the size
// of one monitor, which asks the window manager for EWMH full screen on that
// monitor; with no window manager it lies over that monitor and takes the
// focus itself. The pointer is the desktop's own arrow, never hidden and never
// warped: the library would otherwise move the real pointer to its own
// after every mode set.
#include "shell/x11.h"

#include "shell/x11_errors.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace {

// What the next mode set's window is to be; read by the driver's hook below
// between the unmap of the old window and the map of the new one.
bool WantFullscreen = false;
// The monitors as the last mode set found them, and the one the game's
// window belongs on (-1: none chosen).
MonitorLayout Monitors = {};
int WantMonitor = -1;
void (*LibraryWindowDefaults)() = nullptr;
Cursor Arrow = None;

// The server's atom for `name`.
Atom x_atom(const char *name)
{
    return XInternAtom(_xwin.display, name, False);
}

// The window that property `name` of `w` names, or None.
Window window_property(Window w, Atom name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(_xwin.display, w, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) !=
        Success)
        return None;
    Window named = None;
    if (type == XA_WINDOW && format == 32 && count == 1 && data)
        named = static_cast<Window>(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return named;
}

// Whether an EWMH window manager runs: the root names its check window, and
// that window names itself (one left behind by a window manager that died
// does not, or is gone).
bool ewmh_wm_runs(Window root)
{
    const Atom check = x_atom("_NET_SUPPORTING_WM_CHECK");
    const Window w = window_property(root, check);
    if (w == None)
        return false;
    // A window that is gone is an X error, which would end the program.
    XSync(_xwin.display, False);
    XErrorHandler previous = catch_x_errors();
    const Window named = window_property(w, check);
    XSync(_xwin.display, False);
    XSetErrorHandler(previous);
    return !x_error_caught() && named == w;
}

// Whether the window manager lists `wanted` in _NET_SUPPORTED.
bool wm_supports(Window root, Atom wanted)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(_xwin.display, root, x_atom("_NET_SUPPORTED"), 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &left, &data) != Success)
        return false;
    bool found = false;
    if (type == XA_ATOM && format == 32 && data) {
        const unsigned long *atoms = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == wanted;
    }
    if (data)
        XFree(data);
    return found;
}

// _NET_WM_STATE as the next map should find it. A client sets it itself only
// on a window that is not mapped; the driver unmaps its window in every mode
// set and calls this hook just before mapping it again.
void write_state_property()
{
    if (_xwin.wm_window == None)
        return;
    const Atom state = x_atom("_NET_WM_STATE");
    if (WantFullscreen) {
        const unsigned long fullscreen = x_atom("_NET_WM_STATE_FULLSCREEN");
        XChangeProperty(_xwin.display, _xwin.wm_window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&fullscreen), 1);
    } else {
        XDeleteProperty(_xwin.display, _xwin.wm_window, state);
    }
}

const MonitorRect *wanted_monitor()
{
    return WantMonitor >= 0 && WantMonitor < Monitors.count ? &Monitors.rects[WantMonitor] : nullptr;
}

// What the next map should find, set while the window is unmapped: its
// state, and a full screen's place at its monitor's corner, so that the
// window manager (or, with none, the server) shows it there from the start.
void prepare_unmapped_window()
{
    write_state_property();
    const MonitorRect *monitor = wanted_monitor();
    if (WantFullscreen && monitor && _xwin.wm_window != None)
        XMoveWindow(_xwin.display, _xwin.wm_window, monitor->x, monitor->y);
}

void window_defaults()
{
    if (LibraryWindowDefaults)
        LibraryWindowDefaults();
    prepare_unmapped_window();
}

// A client message to the window manager about our window, as EWMH asks:
// to the root, for whoever redirects or watches its children.
void send_wm_message(Window root, const char *type, long l0, long l1, long l2, long l3, long l4 = 0)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = _xwin.wm_window;
    event.xclient.message_type = x_atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(_xwin.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The standard request for a mapped window's state: 1 adds full screen, 0
// removes it; the last 1 says it comes from an application.
void send_fullscreen_request(Window root, bool on)
{
    send_wm_message(root, "_NET_WM_STATE", on ? 1 : 0, static_cast<long>(x_atom("_NET_WM_STATE_FULLSCREEN")), 0, 1);
}

// The monitor that a full screen is to cover, for a window manager that
// would otherwise pick one itself: the same Xinerama screen for the top,
// bottom, left and right edges (the last 1: from an application).
void send_fullscreen_monitor(Window root, int xinerama)
{
    send_wm_message(root, "_NET_WM_FULLSCREEN_MONITORS", xinerama, xinerama, xinerama, xinerama, 1);
}

// The standard request to make the window the active one, with the keyboard
// focus (1: from an application). A window manager still starting up may
// frame a window mapped then and leave the focus on none of them.
void send_activation_request(Window root)
{
    send_wm_message(root, "_NET_ACTIVE_WINDOW", 1, CurrentTime, None, 0);
}

// Whether something other than the root holds the window: a window manager
// that framed it.
bool reparented()
{
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(_xwin.display, _xwin.wm_window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return parent != root;
}

// The game's picture window on the X screen while it is mapped: true with
// its rectangle in `*rect`. Needs the display lock taken.
bool mapped_window_rect(MonitorRect *rect)
{
    if (_xwin.window == None)
        return false;
    // Viewable: mapped, and so is what holds it (the managed window, or the
    // library's own full-screen one).
    XWindowAttributes inner;
    if (!XGetWindowAttributes(_xwin.display, _xwin.window, &inner) || inner.map_state != IsViewable)
        return false;
    Window child = None;
    int x = 0;
    int y = 0;
    if (!XTranslateCoordinates(_xwin.display, _xwin.window, XDefaultRootWindow(_xwin.display), 0, 0, &x, &y, &child))
        return false;
    *rect = {x, y, inner.width, inner.height};
    return true;
}

// Where the pointer is on the screen, when it is on ours. Needs the lock.
ScreenSpot pointer_spot()
{
    Window root = None;
    Window child = None;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(_xwin.display, XDefaultRootWindow(_xwin.display), &root, &child, &x, &y, &wx, &wy, &buttons))
        return {false, 0, 0};
    return {true, x, y};
}

void add_monitor(MonitorLayout *layout, int x, int y, int w, int h, bool primary)
{
    if (layout->count >= MAX_MONITORS || w <= 0 || h <= 0)
        return;
    if (primary)
        layout->primary = layout->count;
    layout->rects[layout->count] = {x, y, w, h};
    layout->xinerama[layout->count] = -1;
    ++layout->count;
}

// RandR 1.5's monitors (what the desktop's own settings show, primary
// included), or false where the server has no such list.
bool randr_monitors(MonitorLayout *layout, Window root)
{
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(_xwin.display, &event_base, &error_base) ||
        !XRRQueryVersion(_xwin.display, &major, &minor) || major < 1 || (major == 1 && minor < 5))
        return false;
    int n = 0;
    XRRMonitorInfo *info = XRRGetMonitors(_xwin.display, root, True, &n);
    if (!info)
        return false;
    for (int i = 0; i < n; ++i)
        add_monitor(layout, info[i].x, info[i].y, info[i].width, info[i].height, info[i].primary != 0);
    XRRFreeMonitors(info);
    return layout->count > 0;
}

// Xinerama's screens: the monitors where RandR 1.5 is missing, and, where it
// is there, how EWMH numbers its monitors (the same rectangle).
void xinerama_screens(MonitorLayout *layout)
{
    int event_base = 0;
    int error_base = 0;
    if (!XineramaQueryExtension(_xwin.display, &event_base, &error_base) || !XineramaIsActive(_xwin.display))
        return;
    int n = 0;
    XineramaScreenInfo *screens = XineramaQueryScreens(_xwin.display, &n);
    if (!screens)
        return;
    if (layout->count == 0)
        for (int i = 0; i < n; ++i)
            add_monitor(layout, screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height, false);
    for (int m = 0; m < layout->count; ++m) {
        const MonitorRect &r = layout->rects[m];
        for (int i = 0; i < n && layout->xinerama[m] < 0; ++i)
            if (screens[i].x_org == r.x && screens[i].y_org == r.y && screens[i].width == r.w &&
                screens[i].height == r.h)
                layout->xinerama[m] = screens[i].screen_number;
    }
    XFree(screens);
}

}  // namespace

int query_monitors(MonitorLayout *layout)
{
    *layout = {};
    layout->primary = -1;
    if (!_xwin.display)
        return -1;
    XLOCK();
    const Window root = XDefaultRootWindow(_xwin.display);
    // Extension requests a server may refuse must not end the program.
    XSync(_xwin.display, False);
    XErrorHandler previous = catch_x_errors();
    if (!randr_monitors(layout, root)) {
        *layout = {};
        layout->primary = -1;
    }
    XSync(_xwin.display, False);
    xinerama_screens(layout);
    XSync(_xwin.display, False);
    XSetErrorHandler(previous);
    if (layout->count == 0)
        add_monitor(layout, 0, 0, DisplayWidth(_xwin.display, _xwin.screen), DisplayHeight(_xwin.display, _xwin.screen),
                    false);
    XUNLOCK();
    return 0;
}

int current_monitor(MonitorLayout *layout)
{
    if (query_monitors(layout) != 0)
        return -1;
    XLOCK();
    MonitorRect window = {};
    const bool mapped = mapped_window_rect(&window);
    const ScreenSpot pointer = pointer_spot();
    XUNLOCK();
    return choose_monitor(*layout, mapped ? &window : nullptr, pointer);
}

namespace {
// A connection of the game's own that hears the monitors change. The
// library's handler takes every event off its connection and drops those it
// does not know; here they wait until the main thread reads them.
Display *MonitorWatch = nullptr;
}  // namespace

void watch_monitors()
{
    if (MonitorWatch || !_xwin.display)
        return;
    MonitorWatch = XOpenDisplay(DisplayString(_xwin.display));
    if (!MonitorWatch)
        return;  // a full screen then stays where it is when its monitor goes
    const Window root = XDefaultRootWindow(MonitorWatch);
    XSelectInput(MonitorWatch, root, StructureNotifyMask);
    // The error handler is the whole program's: the library's thread waits
    // meanwhile.
    XLOCK();
    XSync(MonitorWatch, False);
    XErrorHandler previous = catch_x_errors();
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (XRRQueryExtension(MonitorWatch, &event_base, &error_base) && XRRQueryVersion(MonitorWatch, &major, &minor)) {
        int mask = RRScreenChangeNotifyMask;
        if (major > 1 || minor >= 2)
            mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
        XRRSelectInput(MonitorWatch, root, mask);
    }
    XSync(MonitorWatch, False);
    XSetErrorHandler(previous);
    XUNLOCK();
}

bool monitors_changed()
{
    bool changed = false;
    while (MonitorWatch && XPending(MonitorWatch) > 0) {
        XEvent event;
        XNextEvent(MonitorWatch, &event);
        changed = true;  // only the root's notices come here
        if (event.type == ConfigureNotify && _xwin.display) {
            // The library's connection never hears the screen's new size:
            // it is told here, as RandR updates a display that heard it.
            event.xany.display = _xwin.display;
            XLOCK();
            XRRUpdateConfiguration(&event);
            XUNLOCK();
        }
    }
    return changed;
}

bool mode_monitor_still_there()
{
    const MonitorRect *monitor = wanted_monitor();
    MonitorLayout now;
    if (!monitor || query_monitors(&now) != 0)
        return true;
    for (int i = 0; i < now.count; ++i) {
        const MonitorRect &r = now.rects[i];
        if (r.x == monitor->x && r.y == monitor->y && r.w == monitor->w && r.h == monitor->h)
            return true;
    }
    return false;
}

void install_window_hooks()
{
    if (!LibraryWindowDefaults && _xwin_window_defaultor != window_defaults) {
        LibraryWindowDefaults = _xwin_window_defaultor;
        _xwin_window_defaultor = window_defaults;
    }
}

int desktop_window_manager()
{
    if (!_xwin.display)
        return DESKTOP_NO_X;
    XLOCK();
    const Window root = XDefaultRootWindow(_xwin.display);
    int found = DESKTOP_BARE;
    if (ewmh_wm_runs(root))
        found = wm_supports(root, x_atom("_NET_WM_STATE_FULLSCREEN")) ? DESKTOP_EWMH_FULLSCREEN : DESKTOP_OTHER_WM;
    XUNLOCK();
    return found;
}

void prepare_window(int fullscreen, const MonitorLayout &layout, int monitor)
{
    Monitors = layout;
    WantMonitor = monitor;
    install_window_hooks();
    WantFullscreen = fullscreen != 0;
    if (!_xwin.display)
        return;
    XLOCK();
    XWindowAttributes attributes;
    // Before the first mode set the window has never been mapped: no hook
    // call comes before that map.
    if (_xwin.wm_window != None && XGetWindowAttributes(_xwin.display, _xwin.wm_window, &attributes) &&
        attributes.map_state == IsUnmapped)
        prepare_unmapped_window();
    XUNLOCK();
}

// The driver gives its window one fixed size, and mutter makes no window
// of a fixed size full screen unless that size covers the whole X screen,
// which one monitor of several never does: the full screen's window takes
// any size. Needs the lock.
static void allow_any_size()
{
    XSizeHints *hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = PBaseSize;
    hints->base_width = _xwin.window_width;
    hints->base_height = _xwin.window_height;
    XSetWMNormalHints(_xwin.display, _xwin.wm_window, hints);
    XFree(hints);
}

// A window that its window manager put on another monitor than the one it
// belongs on moves to that one's middle; one on it stays where it was put.
// Needs the lock.
static void keep_window_on_monitor()
{
    const MonitorRect *monitor = wanted_monitor();
    MonitorRect window = {};
    if (!monitor || !mapped_window_rect(&window) || choose_monitor(Monitors, &window, {false, 0, 0}) == WantMonitor)
        return;
    const int x = monitor->x + (monitor->w - _xwin.window_width) / 2;
    const int y = monitor->y + (monitor->h - _xwin.window_height) / 2;
    XMoveWindow(_xwin.display, _xwin.wm_window, x > monitor->x ? x : monitor->x, y > monitor->y ? y : monitor->y);
}

int settle_window(int fullscreen, int desktop)
{
    if (!_xwin.display || _xwin.wm_window == None)
        return 0;
    XLOCK();
    const Window root = XDefaultRootWindow(_xwin.display);
    const MonitorRect *monitor = wanted_monitor();
    int result = 0;
    if (desktop == DESKTOP_EWMH_FULLSCREEN) {
        // Without a word on the monitor, a window manager may spread a full
        // screen over all of them or take the one the pointer is on.
        const int xinerama = monitor ? Monitors.xinerama[WantMonitor] : -1;
        if (fullscreen)
            allow_any_size();
        if (fullscreen && Monitors.count > 1 && xinerama >= 0 &&
            wm_supports(root, x_atom("_NET_WM_FULLSCREEN_MONITORS")))
            send_fullscreen_monitor(root, xinerama);
        // The window manager may have dropped the property while it let the
        // old window go: ask again now that the new one is managed. One that
        // kept the full screen over the unmap gives back the size from before
        // it when asked to end it: the window's own size is asked for after.
        send_fullscreen_request(root, fullscreen != 0);
        if (!fullscreen) {
            XResizeWindow(_xwin.display, _xwin.wm_window, _xwin.window_width, _xwin.window_height);
            keep_window_on_monitor();
        }
        send_activation_request(root);
    } else if (fullscreen) {
        if (reparented()) {
            result = -1;  // framed by a window manager that knows no full screen
        } else {
            XMoveWindow(_xwin.display, _xwin.wm_window, monitor ? monitor->x : 0, monitor ? monitor->y : 0);
            XRaiseWindow(_xwin.display, _xwin.wm_window);
            XSetInputFocus(_xwin.display, _xwin.wm_window, RevertToPointerRoot, CurrentTime);
        }
    } else {
        keep_window_on_monitor();
    }
    XSync(_xwin.display, False);
    XUNLOCK();
    return result;
}

void place_library_fullscreen()
{
    const MonitorRect *monitor = wanted_monitor();
    if (!_xwin.display || !monitor || _xwin.fs_window == None || _xwin.window == None)
        return;
    XLOCK();
    // The driver centres the picture's window on the whole screen.
    XMoveWindow(_xwin.display, _xwin.window, monitor->x, monitor->y);
    XSync(_xwin.display, False);
    XUNLOCK();
}

// Whether `a` is `b` or holds it, below the root.
static bool holds(Window a, Window b)
{
    Window w = b;
    for (int depth = 0; w != None && depth < 64; ++depth) {
        if (w == a)
            return true;
        Window root = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(_xwin.display, w, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root)
            return false;
        w = parent;
    }
    return false;
}

int x_focus_is_ours()
{
    if (!_xwin.display || _xwin.wm_window == None)
        return -1;
    XLOCK();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(_xwin.display, &focus, &revert);
    bool ours = false;
    if (focus == PointerRoot) {
        // The focus follows the pointer: ours while the pointer is over us.
        Window root = None;
        Window child = None;
        int root_x = 0;
        int root_y = 0;
        int x = -1;
        int y = -1;
        unsigned int buttons = 0;
        XWindowAttributes attributes;
        ours = XQueryPointer(_xwin.display, _xwin.wm_window, &root, &child, &root_x, &root_y, &x, &y, &buttons) &&
               XGetWindowAttributes(_xwin.display, _xwin.wm_window, &attributes) &&
               attributes.map_state == IsViewable && x >= 0 && y >= 0 && x < attributes.width && y < attributes.height;
    } else if (focus != None) {
        // On our window or inside it, or on the frame around it.
        ours = holds(_xwin.wm_window, focus) || holds(focus, _xwin.wm_window);
    }
    XUNLOCK();
    return ours ? 1 : 0;
}

// Asks the server where the pointer is, and puts the library's record of it
// there. The driver keeps its record from motion and crossing events, and a
// window moved or resized under a resting pointer sends neither. Needs the
// display lock taken.
static bool query_pointer(PointerPlace *place)
{
    Window root = None;
    Window child = None;
    unsigned int buttons = 0;
    PointerPlace p = {};
    if (!XQueryPointer(_xwin.display, _xwin.window, &root, &child, &p.screen_x, &p.screen_y, &p.x, &p.y, &buttons))
        return false;  // on another screen of the display
    *place = p;
    return true;
}

// The library's record of the pointer to `place`, without the warp of the
// real pointer it would count down to.
static void adopt_pointer(const PointerPlace &place)
{
    if (!mouse_driver)
        return;
    // Without a hardware cursor the driver moves only its own record, then
    // counts down to a warp again: stopped once more.
    position_mouse(place.x, place.y);
    XLOCK();
    _xwin.mouse_warped = 0;
    XUNLOCK();
}

void use_desktop_pointer()
{
    if (!_xwin.display || _xwin.window == None)
        return;
    XLOCK();
    // XC_left_ptr through Xlib's cursor hook comes from the desktop's theme,
    // at its size, where libXcursor is there.
    if (Arrow == None)
        Arrow = XCreateFontCursor(_xwin.display, XC_left_ptr);
    if (Arrow != None)
        XDefineCursor(_xwin.display, _xwin.window, Arrow);
    // The library counts down to a warp of the real pointer onto its own after
    // every mode set and mouse install: stopped, so the pointer stays the
    // player's.
    _xwin.mouse_warped = 0;
    // Its own idea of where the pointer is starts at the window's centre;
    // where the real one is, instead.
    PointerPlace place;
    const bool known = query_pointer(&place);
    XUNLOCK();
    if (known)
        adopt_pointer(place);
}

int pointer_from_server(PointerPlace *place)
{
    if (!_xwin.display || _xwin.window == None)
        return -1;
    XLOCK();
    const bool known = query_pointer(place);
    XUNLOCK();
    if (!known)
        return -1;
    adopt_pointer(*place);
    return 0;
}
