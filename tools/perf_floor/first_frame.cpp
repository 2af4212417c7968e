// first_frame: starts a program and reports how long it takes until its
// 320x240 window on the X display shows a frame, that is more than one colour.
//
//   first_frame PROGRAM [ARGS...]
//
// Prints "pid N" as soon as the program runs, then "first_frame_ms T" (or
// "first_frame_ms none" after 30 s), then waits, idle, until the program
// ends. The program's own output goes to /dev/null. Windows of that size
// already on the display are not taken for the program's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int WIDTH = 320, HEIGHT = 240;
constexpr double GIVE_UP_MS = 30000.0;

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
}

// Windows of the program's size that were there before it started: another
// program's, or one the server has not yet removed.
constexpr int OLD_WINDOWS_MAX = 64;
Window OldWindows[OLD_WINDOWS_MAX];
int OldWindowCount = 0;

bool is_old(Window w)
{
    for (int i = 0; i < OldWindowCount; ++i) {
        if (OldWindows[i] == w)
            return true;
    }
    return false;
}

// A new viewable window of the program's size under `parent`, or 0. The
// library may put it inside a screen-sized window of its own, so the search
// goes down the whole tree. With `remember`, every one found is noted as old
// and the search goes on.
Window find_window(Display *display, Window parent, bool remember)
{
    Window root_return, parent_return, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (a.width == WIDTH && a.height == HEIGHT) {
            if (remember && OldWindowCount < OLD_WINDOWS_MAX)
                OldWindows[OldWindowCount++] = children[i];
            else if (!remember && !is_old(children[i]))
                found = children[i];
        } else {
            found = find_window(display, children[i], remember);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Whether the window shows more than one colour.
bool shows_a_frame(Display *display, Window window)
{
    XImage *image = XGetImage(display, window, 0, 0, WIDTH, HEIGHT, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool varied = false;
    for (int y = 0; y < HEIGHT && !varied; y += 3)
        for (int x = 0; x < WIDTH && !varied; x += 3)
            varied = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return varied;
}

int ignore_x_errors(Display *, XErrorEvent *)
{
    return 0;  // the window may vanish or not be ready between two calls
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_frame PROGRAM [ARGS...]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_errors);
    find_window(display, DefaultRootWindow(display), true);

    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    std::printf("pid %d\n", static_cast<int>(pid));
    std::fflush(stdout);

    // Poll every two milliseconds: fine enough, and light on the display.
    while (now_ms() - start < GIVE_UP_MS) {
        const Window window = find_window(display, DefaultRootWindow(display), false);
        if (window && shows_a_frame(display, window)) {
            std::printf("first_frame_ms %.1f\n", now_ms() - start);
            std::fflush(stdout);
            // Stay until the program ends, so that it is not left unreaped.
            XCloseDisplay(display);
            int status = 0;
            waitpid(pid, &status, 0);
            return 0;
        }
        usleep(2000);
    }
    std::printf("first_frame_ms none\n");
    return 1;
}
