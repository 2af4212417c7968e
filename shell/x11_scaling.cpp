// The picture scaled by the X server, where it offers RENDER and MIT-SHM:
// the driver's screen, an image of the window's whole size that it copies to
// the server on every blit, is then left alone (see the face in x11.h).
#include "shell/x11.h"

#include "shell/x11_errors.h"

#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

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
    XErrorHandler previous = catch_x_errors();
    const char *why_not = make_server_resources(m);
    XSync(_xwin.display, False);
    if (!why_not && x_error_caught())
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

void install_redraw_hook()
{
    if (!LibraryRedrawer && _xwin_window_redrawer != redraw_window) {
        LibraryRedrawer = _xwin_window_redrawer;
        _xwin_window_redrawer = redraw_window;
    }
}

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
    XErrorHandler previous = catch_x_errors();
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
