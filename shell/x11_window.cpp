// The game's window on the X desktop: the window manager, the focus and the
// pointer.
//
// The library's own full screen is an override-redirect window that grabs
// the keyboard: compositors (GNOME's, KDE's) never give it the focus, so no
// key reaches it. Our full screen is the driver's ordinary window at the
// desktop's size, which asks the window manager for EWMH full screen; with no
// window manager it lies at (0, 0) over the whole screen and takes the focus
// itself. The pointer is the desktop's own arrow, never hidden and never
// warped: the library would otherwise move the real pointer to its own
// after every mode set.
#include "shell/x11.h"

#include "shell/x11_internal.h"

#include <X11/Xatom.h>

namespace {

// What the next mode set's window is to be; read by the driver's hook below
// between the unmap of the old window and the map of the new one.
bool WantFullscreen = false;
void (*LibraryWindowDefaults)() = nullptr;
Cursor Arrow = None;

bool CaughtError = false;

int note_error(Display *, XErrorEvent *)
{
    CaughtError = true;
    return 0;
}

}  // namespace

XErrorHandler catch_x_errors()
{
    CaughtError = false;
    return XSetErrorHandler(note_error);
}

bool x_error_caught()
{
    return CaughtError;
}

Atom x_atom(const char *name)
{
    return XInternAtom(_xwin.display, name, False);
}

namespace {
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

void window_defaults()
{
    if (LibraryWindowDefaults)
        LibraryWindowDefaults();
    write_state_property();
}

// A client message to the window manager about our window, as EWMH asks:
// to the root, for whoever redirects or watches its children.
void send_wm_message(Window root, const char *type, long l0, long l1, long l2, long l3)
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
    XSendEvent(_xwin.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The standard request for a mapped window's state: 1 adds full screen, 0
// removes it; the last 1 says it comes from an application.
void send_fullscreen_request(Window root, bool on)
{
    send_wm_message(root, "_NET_WM_STATE", on ? 1 : 0, static_cast<long>(x_atom("_NET_WM_STATE_FULLSCREEN")), 0, 1);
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

}  // namespace

void install_window_hooks()
{
    if (!LibraryWindowDefaults && _xwin_window_defaultor != window_defaults) {
        LibraryWindowDefaults = _xwin_window_defaultor;
        _xwin_window_defaultor = window_defaults;
    }
    install_redraw_hook();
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

void prepare_window(int fullscreen)
{
    install_window_hooks();
    // The mode set unmaps the window and remaps it at another size: the
    // driver's own repaints until the new mode's scaling is set up.
    stop_server_scaling();
    watch_visibility();
    WantFullscreen = fullscreen != 0;
    if (!_xwin.display)
        return;
    XLOCK();
    XWindowAttributes attributes;
    // Before the first mode set the window has never been mapped: no hook
    // call comes before that map.
    if (_xwin.wm_window != None && XGetWindowAttributes(_xwin.display, _xwin.wm_window, &attributes) &&
        attributes.map_state == IsUnmapped)
        write_state_property();
    XUNLOCK();
}

int settle_window(int fullscreen, int desktop)
{
    if (!_xwin.display || _xwin.wm_window == None)
        return 0;
    XLOCK();
    const Window root = XDefaultRootWindow(_xwin.display);
    int result = 0;
    if (desktop == DESKTOP_EWMH_FULLSCREEN) {
        // The window manager may have dropped the property while it let the
        // old window go: ask again now that the new one is managed. One that
        // kept the full screen over the unmap gives back the size from before
        // it when asked to end it: the window's own size is asked for after.
        send_fullscreen_request(root, fullscreen != 0);
        if (!fullscreen)
            XResizeWindow(_xwin.display, _xwin.wm_window, _xwin.window_width, _xwin.window_height);
        send_activation_request(root);
    } else if (fullscreen) {
        if (reparented()) {
            result = -1;  // framed by a window manager that knows no full screen
        } else {
            XMoveWindow(_xwin.display, _xwin.wm_window, 0, 0);
            XRaiseWindow(_xwin.display, _xwin.wm_window);
            XSetInputFocus(_xwin.display, _xwin.wm_window, RevertToPointerRoot, CurrentTime);
        }
    }
    XSync(_xwin.display, False);
    XUNLOCK();
    return result;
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
