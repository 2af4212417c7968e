// The game's window on the X desktop, beside the library's X11 driver, which
// owns the window and the connection.
//
// The library's own full screen is an override-redirect window that grabs
// the keyboard: compositors (GNOME's, KDE's) never give it the focus, so no
// key reaches it. Our full screen is the driver's ordinary window at the
// desktop's size, which asks the window manager for EWMH full screen; with no
// window manager it lies at (0, 0) over the whole screen and takes the focus
// itself. The pointer is the desktop's own arrow, never hidden and never
// warped: the library would otherwise move the real pointer to its own
// after every mode set.
//
// Where the server offers RENDER and MIT-SHM, it also scales the picture:
// the driver's screen, an image of the window's whole size that it copies to
// the server on every blit, is then left alone (see the face in
// shell_internal.h).
#include "shell/shell_internal.h"

#include <allegro.h>
#include <xalleg.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

Atom atom(const char *name)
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
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    const Window w = window_property(root, check);
    if (w == None)
        return false;
    // A window that is gone is an X error, which would end the program.
    XSync(_xwin.display, False);
    CaughtError = false;
    XErrorHandler previous = XSetErrorHandler(note_error);
    const Window named = window_property(w, check);
    XSync(_xwin.display, False);
    XSetErrorHandler(previous);
    return !CaughtError && named == w;
}

// Whether the window manager lists `wanted` in _NET_SUPPORTED.
bool wm_supports(Window root, Atom wanted)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(_xwin.display, root, atom("_NET_SUPPORTED"), 0, 4096, False, XA_ATOM, &type, &format, &count,
                           &left, &data) != Success)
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
    const Atom state = atom("_NET_WM_STATE");
    if (WantFullscreen) {
        const unsigned long fullscreen = atom("_NET_WM_STATE_FULLSCREEN");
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
    event.xclient.message_type = atom(type);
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
    send_wm_message(root, "_NET_WM_STATE", on ? 1 : 0, static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN")), 0, 1);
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

// --- The picture scaled by the server -------------------------------------

// At most log2(MAX_PICTURE_SCALE) doublings fill a block from its first line.
constexpr int MAX_COPY_STEPS = 5;

// Segments in flight. The server reads a segment when it handles the put,
// some time after the call returns, so a segment is written again only once
// the server is known to be done with its last put. Any reply or event read
// tells that; where none came, asking is a round trip, whose reply also
// wakes the background thread: with eight segments (2.4 MB), about seven a
// second in a scene that draws every frame and reads no input.
constexpr int UPLOADS = 8;

struct Upload {
    XImage *image;
    XShmSegmentInfo segment;  // shmaddr null while not mapped here
    bool removable;           // segment.shmid is ours and not yet marked for removal
    bool attached;            // the server was asked to attach it
    unsigned long sent;       // the serial of its last put, 0 before any
};

struct ServerScalingRecord {
    bool on;  // read by the driver's repaints on the background thread, under its lock
    PictureMapping m;
    int window_w;  // the window's size at the mode set
    int window_h;
    int depth;  // the picture's colour depth, which is the screen's
    int bytes_per_pixel;
    Upload uploads[UPLOADS];
    int next;       // the upload the next frame goes through
    Pixmap pixmap;  // the last frame, on the server
    GC gc;
    Picture source;  // the pixmap, scaled and sampled by the nearest pixel
    Picture target;  // the window
    bool held;       // the pixmap holds a frame
    // A frame by copies: the first line of every block composited (through
    // first_lines, the window clipped to those lines), and the block's other
    // lines copied down within the window, doubling the lines done at each
    // step: copy_shift[i] lines down, through copies[i], clipped to the
    // lines that step fills.
    Picture first_lines;
    GC copies[MAX_COPY_STEPS];
    int copy_shift[MAX_COPY_STEPS];
    int copy_steps;
    bool copied_last;  // the last frame was shown by copies
};
ServerScalingRecord Server = {};

// A connection of the game's own to the same display, which hears whether
// anything lies over the window. A copy within the window takes the lines
// the window shows: from under another window it would copy black.
Display *Watcher = nullptr;
Window Watched = None;
bool WindowUnobscured = false;  // as the window's last visibility change said
void (*LibraryRedrawer)(int, int, int, int) = nullptr;

// A rectangle from (x0, y0) up to (x1, y1), those excluded.
struct Box {
    int x0, y0, x1, y1;
};

Box intersect(const Box &a, const Box &b)
{
    return {a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1, a.y1 < b.y1 ? a.y1 : b.y1};
}

bool empty(const Box &b)
{
    return b.x1 <= b.x0 || b.y1 <= b.y0;
}

void fill_black(const Box &b)
{
    if (empty(b))
        return;
    const XRenderColor black = {0, 0, 0, 0xffff};
    XRenderFillRectangle(_xwin.display, PictOpSrc, Server.target, &black, b.x0, b.y0,
                         static_cast<unsigned>(b.x1 - b.x0), static_cast<unsigned>(b.y1 - b.y0));
}

// Shows `area` of the window from what the server holds: the border black,
// the picture from the pixmap (black until it holds a frame). Call with the
// driver's lock held.
void repaint_from_server(const Box &area)
{
    const PictureMapping &m = Server.m;
    const Box window = {0, 0, Server.window_w, Server.window_h};
    const Box wanted = intersect(area, window);
    if (empty(wanted))
        return;
    const Box picture = {m.x, m.y, m.x + BACKBUFFER_W * m.scale, m.y + BACKBUFFER_H * m.scale};
    fill_black(intersect(wanted, {0, 0, window.x1, picture.y0}));
    fill_black(intersect(wanted, {0, picture.y1, window.x1, window.y1}));
    fill_black(intersect(wanted, {0, picture.y0, picture.x0, picture.y1}));
    fill_black(intersect(wanted, {picture.x1, picture.y0, window.x1, picture.y1}));
    const Box shown = intersect(wanted, picture);
    if (empty(shown))
        return;
    if (!Server.held) {
        fill_black(shown);
        return;
    }
    // The source's coordinates are the display's, relative to the picture's
    // corner, before the transform takes them into the picture.
    XRenderComposite(_xwin.display, PictOpSrc, Server.source, None, Server.target, shown.x0 - m.x, shown.y0 - m.y, 0, 0,
                     shown.x0, shown.y0, static_cast<unsigned>(shown.x1 - shown.x0),
                     static_cast<unsigned>(shown.y1 - shown.y0));
}

// The driver's repaint of a part of its window, after an expose or a drawing
// into `screen`; called with its lock held, on the background thread for an
// expose. While the server scales, the window is repainted from the pixmap
// and the driver's image of the whole screen, which nothing draws into then,
// is never put.
void redraw_window(int x, int y, int w, int h)
{
    if (Server.on)
        repaint_from_server({x, y, x + w, y + h});
    else if (LibraryRedrawer)
        LibraryRedrawer(x, y, w, h);
}

// Shows the whole picture from the pixmap, by copies where nothing lies over
// the window, else by one composite. Call with the driver's lock held.
void show_picture()
{
    const PictureMapping &m = Server.m;
    const int w = BACKBUFFER_W * m.scale;
    const int h = BACKBUFFER_H * m.scale;
    // Visibility changes come on the watcher's connection, read here only.
    while (Watcher && XPending(Watcher) > 0) {
        XEvent event;
        XNextEvent(Watcher, &event);
        if (event.type == VisibilityNotify && event.xvisibility.window == Watched)
            WindowUnobscured = event.xvisibility.state == VisibilityUnobscured;
    }
    Server.copied_last = WindowUnobscured && Server.copy_steps > 0;
    if (!Server.copied_last) {
        repaint_from_server({m.x, m.y, m.x + w, m.y + h});
        return;
    }
    // A ninth of the pixels through the scaling; the rest are lines copied
    // whole, which costs the server about what filling them would.
    XRenderComposite(_xwin.display, PictOpSrc, Server.source, None, Server.first_lines, 0, 0, 0, 0, m.x, m.y,
                     static_cast<unsigned>(w), static_cast<unsigned>(h));
    for (int i = 0; i < Server.copy_steps; ++i)
        XCopyArea(_xwin.display, _xwin.window, _xwin.window, Server.copies[i], m.x, m.y, static_cast<unsigned>(w),
                  static_cast<unsigned>(h - Server.copy_shift[i]), m.x, m.y + Server.copy_shift[i]);
}

// Frees whatever the server's scaling holds, on both sides. Call with the
// driver's lock held and X errors caught: a part may be half made.
void release_server_resources()
{
    Display *display = _xwin.display;
    for (int i = 0; i < Server.copy_steps; ++i)
        XFreeGC(display, Server.copies[i]);
    if (Server.first_lines != None)
        XRenderFreePicture(display, Server.first_lines);
    if (Server.target != None)
        XRenderFreePicture(display, Server.target);
    if (Server.source != None)
        XRenderFreePicture(display, Server.source);
    if (Server.gc)
        XFreeGC(display, Server.gc);
    if (Server.pixmap != None)
        XFreePixmap(display, Server.pixmap);
    for (Upload &u : Server.uploads) {
        // The server handles the detach after any put still waiting, and keeps
        // its own mapping until then.
        if (u.attached)
            XShmDetach(display, &u.segment);
        if (u.segment.shmaddr)
            shmdt(u.segment.shmaddr);
        if (u.removable)
            shmctl(u.segment.shmid, IPC_RMID, nullptr);
        if (u.image) {
            u.image->data = nullptr;  // the segment's, not the image's to free
            XDestroyImage(u.image);
        }
    }
    Server = {};
}

// Makes the segments, the pixmap and the pictures for mapping `m` at the
// screen's depth. Returns null once made, else why not (what was made is for
// the caller to release). Call with the driver's lock held and X errors caught.
const char *make_server_resources(const PictureMapping &m)
{
    Display *display = _xwin.display;
    int event_base = 0;
    int error_base = 0;
    if (!XRenderQueryExtension(display, &event_base, &error_base))
        return "the X server has no RENDER";
    // The driver's own screen image is in shared memory only where the
    // server offers MIT-SHM on a local connection.
    if (!XShmQueryExtension(display) || !_xwin.use_shm)
        return "the X server has no MIT-SHM here";
    // The driver found the screen's pixels (and so the BackBuffer's) laid out
    // as the window's: rows are copied as they are.
    if (!_xwin.matching_formats)
        return "the picture's pixels are not in the window's format";
    XRenderPictFormat *format = XRenderFindVisualFormat(display, _xwin.visual);
    if (!format)
        return "no RENDER format for the window";

    Server.m = m;
    Server.window_w = _xwin.screen_width;
    Server.window_h = _xwin.screen_height;
    Server.depth = _xwin.screen_depth;
    Server.bytes_per_pixel = (Server.depth + 7) / 8;
    for (Upload &u : Server.uploads) {
        u.image = XShmCreateImage(display, _xwin.visual, static_cast<unsigned>(_xwin.window_depth), ZPixmap, nullptr,
                                  &u.segment, BACKBUFFER_W, BACKBUFFER_H);
        if (!u.image || u.image->bits_per_pixel != 8 * Server.bytes_per_pixel)
            return "no shared image in the picture's format";
        u.segment.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(u.image->bytes_per_line) * BACKBUFFER_H, IPC_CREAT | 0600);
        if (u.segment.shmid < 0)
            return "no shared memory segment";
        u.removable = true;
        void *at = shmat(u.segment.shmid, nullptr, 0);
        if (reinterpret_cast<std::intptr_t>(at) == -1)  // shmat's failure, (void *) -1
            return "no shared memory segment";
        u.segment.shmaddr = static_cast<char *>(at);
        u.image->data = u.segment.shmaddr;
        u.segment.readOnly = True;
        u.attached = XShmAttach(display, &u.segment) != 0;
        if (!u.attached)
            return "the X server did not attach the shared memory";
    }
    Server.pixmap =
        XCreatePixmap(display, _xwin.window, BACKBUFFER_W, BACKBUFFER_H, static_cast<unsigned>(_xwin.window_depth));
    XGCValues values = {};
    values.graphics_exposures = False;
    Server.gc = XCreateGC(display, Server.pixmap, GCGraphicsExposures, &values);
    XRenderPictureAttributes attributes = {};
    attributes.graphics_exposures = False;
    Server.source = XRenderCreatePicture(display, Server.pixmap, format, CPGraphicsExposure, &attributes);
    Server.target = XRenderCreatePicture(display, _xwin.window, format, CPGraphicsExposure, &attributes);
    XRenderSetPictureFilter(display, Server.source, FilterNearest, nullptr, 0);
    const XFixed one = XDoubleToFixed(1);
    const XFixed step = (one + m.scale / 2) / m.scale;
    XTransform transform = {{{step, 0, 0}, {0, step, 0}, {0, 0, one}}};
    XRenderSetPictureTransform(display, Server.source, &transform);

    // The lines each step of a frame by copies fills, for every block: the
    // first, then 1, 2, 4, ... more, copied from the lines done.
    XRectangle lines[BACKBUFFER_H];
    const auto set_lines = [&lines, &m](int first, int count) {
        for (int r = 0; r < BACKBUFFER_H; ++r)
            lines[r] = {static_cast<short>(m.x), static_cast<short>(m.y + r * m.scale + first),
                        static_cast<unsigned short>(BACKBUFFER_W * m.scale), static_cast<unsigned short>(count)};
    };
    Server.first_lines = XRenderCreatePicture(display, _xwin.window, format, CPGraphicsExposure, &attributes);
    set_lines(0, 1);
    XRenderSetPictureClipRectangles(display, Server.first_lines, 0, 0, lines, BACKBUFFER_H);
    for (int done = 1; done < m.scale && Server.copy_steps < MAX_COPY_STEPS; ++Server.copy_steps) {
        const int count = done < m.scale - done ? done : m.scale - done;
        GC copy = XCreateGC(display, _xwin.window, GCGraphicsExposures, &values);
        set_lines(done, count);
        XSetClipRectangles(display, copy, 0, 0, lines, BACKBUFFER_H, YXBanded);
        Server.copies[Server.copy_steps] = copy;
        Server.copy_shift[Server.copy_steps] = done;
        done += count;
    }
    return nullptr;
}

// Starts the watcher on the window, once: before the mode set maps it, so
// that the map's visibility is heard.
void watch_visibility()
{
    WindowUnobscured = false;  // until the map says
    if (!_xwin.display || _xwin.window == None || Watched == _xwin.window)
        return;
    if (!Watcher)
        Watcher = XOpenDisplay(DisplayString(_xwin.display));
    if (!Watcher)
        return;  // no copies, only composites
    XSelectInput(Watcher, _xwin.window, VisibilityChangeMask);
    XFlush(Watcher);
    Watched = _xwin.window;
}

// Sets up the server's scaling for `m`. Returns null once it is on, else why
// it is not (and nothing is held).
const char *set_up_server_scaling(const PictureMapping &m)
{
    if (m.scale < 2)
        return "no scaling needed";
    const char *forced = std::getenv("CRYSTALCORE_PRESENT");
    if (forced && std::strcmp(forced, "blit") == 0)
        return "CRYSTALCORE_PRESENT=blit";
    // The library's DGA full screen draws straight into the video memory.
    if (!_xwin.display || _xwin.window == None || _xwin.in_dga_mode)
        return "no X window of the driver's own";
    if (!server_scale_exact(m.scale))
        return "the X server cannot show this scale exactly";

    XLOCK();
    // Xlib's own handler would end the program on an error; one here means
    // only that the server will not scale.
    XSync(_xwin.display, False);
    CaughtError = false;
    XErrorHandler previous = XSetErrorHandler(note_error);
    const char *why_not = make_server_resources(m);
    XSync(_xwin.display, False);
    if (!why_not && CaughtError)
        why_not = "the X server refused a part of it";
    // Attached on both sides now (or never to be): the segments go when
    // the last one lets go, however the program ends.
    for (Upload &u : Server.uploads) {
        if (u.removable)
            shmctl(u.segment.shmid, IPC_RMID, nullptr);
        u.removable = false;
    }
    if (why_not) {
        release_server_resources();
        XSync(_xwin.display, False);
    } else {
        Server.on = true;
    }
    XSetErrorHandler(previous);
    XUNLOCK();
    return why_not;
}

}  // namespace

void install_window_hooks()
{
    if (!LibraryWindowDefaults && _xwin_window_defaultor != window_defaults) {
        LibraryWindowDefaults = _xwin_window_defaultor;
        _xwin_window_defaultor = window_defaults;
    }
    if (!LibraryRedrawer && _xwin_window_redrawer != redraw_window) {
        LibraryRedrawer = _xwin_window_redrawer;
        _xwin_window_redrawer = redraw_window;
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
        found = wm_supports(root, atom("_NET_WM_STATE_FULLSCREEN")) ? DESKTOP_EWMH_FULLSCREEN : DESKTOP_OTHER_WM;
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

bool server_scale_exact(int scale)
{
    if (scale < 1 || scale > MAX_PICTURE_SCALE)
        return false;
    // The step is 1/scale rounded to 16.16. A display pixel's centre, d + 1/2,
    // lands at step * (d + 1/2) in the picture; the server may start a box a
    // unit either side of that (pixman rounds the start, then steps back by
    // one unit), and a GPU's float arithmetic strays too: every sample is to
    // stay 1/1024 of a pixel (64 units) inside its block.
    constexpr long long ONE = 65536;
    constexpr long long SLACK = 64;
    const long long step = (ONE + scale / 2) / scale;
    for (long long d = 0; d < static_cast<long long>(BACKBUFFER_W) * scale; ++d) {
        const long long twice = step * (2 * d + 1);  // in half units
        const long long block = d / scale;
        if (twice - 2 * SLACK < 2 * ONE * block || twice + 2 * SLACK >= 2 * ONE * (block + 1))
            return false;
    }
    return true;
}

int start_server_scaling(const PictureMapping &m)
{
    stop_server_scaling();
    const char *why_not = set_up_server_scaling(m);
    // Said only where CRYSTALCORE_PRESENT is set (to anything): standard
    // output is otherwise the data path's line alone.
    if (std::getenv("CRYSTALCORE_PRESENT")) {
        if (why_not)
            std::printf("Presenting: %dx, scaled by the game (%s)\n", m.scale, why_not);
        else
            std::printf("Presenting: %dx, scaled by the X server\n", m.scale);
        std::fflush(stdout);
    }
    return why_not ? -1 : 0;
}

void stop_server_scaling()
{
    if (!Server.on)
        return;
    XLOCK();
    Server.on = false;
    XSync(_xwin.display, False);
    CaughtError = false;
    XErrorHandler previous = XSetErrorHandler(note_error);
    release_server_resources();
    XSync(_xwin.display, False);
    XSetErrorHandler(previous);
    XUNLOCK();
}

bool server_scaling()
{
    return Server.on;
}

int present_by_server(BITMAP *picture, bool border)
{
    if (!Server.on || !picture || picture->w != BACKBUFFER_W || picture->h != BACKBUFFER_H ||
        bitmap_color_depth(picture) != Server.depth)
        return -1;
    XLOCK();
    Display *display = _xwin.display;
    Upload &u = Server.uploads[Server.next];
    Server.next = (Server.next + 1) % UPLOADS;
    // The server may not yet have read this segment for its last put: a
    // round trip waits until it has (it has long since, at 60 frames a second).
    if (u.sent != 0 && static_cast<long>(XLastKnownRequestProcessed(display) - u.sent) < 0)
        XSync(display, False);
    const std::size_t row = static_cast<std::size_t>(BACKBUFFER_W) * Server.bytes_per_pixel;
    for (int y = 0; y < BACKBUFFER_H; ++y)
        std::memcpy(u.image->data + static_cast<std::size_t>(y) * u.image->bytes_per_line, picture->line[y], row);
    u.sent = NextRequest(display);
    XShmPutImage(display, Server.pixmap, Server.gc, u.image, 0, 0, 0, 0, BACKBUFFER_W, BACKBUFFER_H, False);
    Server.held = true;
    if (border) {
        repaint_from_server({0, 0, Server.window_w, Server.window_h});
        Server.copied_last = false;
    } else {
        show_picture();
    }
    XUNLOCK();
    return 0;
}

bool server_copied_last_frame()
{
    return Server.on && Server.copied_last;
}
