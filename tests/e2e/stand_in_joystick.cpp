// Preloaded into the game by the end-to-end tests (LD_PRELOAD): a stand-in
// joystick that the library's own Linux driver opens and reads as it would
// /dev/input/js0, so the whole path from the device to the game is the
// shipped one. Test-only, never installed.
//
// With CRYSTALCORE_JOYSTICK naming a control file or fifo, opening
// /dev/input/js0 (or /dev/js0) gives the read end of a pipe while the device
// is plugged in; the device's other numbers are missing. A watch on
// /dev/input (inotify) watches the folder CRYSTALCORE_JOYSTICK.input instead,
// where a file js0 stands for the device's node: it is there while the device
// is plugged in, so the game sees it come and go as it would a real one. The driver's ioctls get a device of two axes
// (one stick) and four buttons. Every time the driver polls the device (a
// select on it, once per poll_joystick), the stand-in reads the control's
// new lines and lets the due events into the pipe, where the driver reads
// them as js_event records. Control lines:
//
//   stick X Y       both axes, each -32767..32767 (left/up negative)
//   axis N V        one axis
//   button N 0|1    one button
//   wait N          what follows goes out N polls later
//   gone            the device is unplugged: its node goes, the open device
//                   is from now on always readable and every read fails
//                   with ENODEV, and opening it fails with ENOENT
//   plug            the device is plugged in (again): its node comes back,
//                   and the next open starts a fresh device from the lines
//                   that follow, as at the first open
//   # ...           a comment
//
// Lines before the first wait that are there when the device is opened set
// its state at open, which the driver reads as the kernel's first events.
// A test can write lines to the fifo at any moment; they take effect from
// the next poll. While no device is open (or the open one is gone), the
// stand-in's own thread reads them every 16 ms instead: a wait then counts
// those steps, and the events of an unplugged device are lost. A gone before
// the first open makes the game start without a controller.
//
// Opening the device draws three numbers from rand(), as a system library
// may while the game's library starts up.
//
// With CRYSTALCORE_JOYSTICK_STATS naming a file, every poll rewrites it with
// the counts so far: "polls P reads R reads_when_gone G most_reads_in_a_poll M
// opens O closes C"; so does every open and close of the device.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <pthread.h>
// No <sys/ioctl.h>: its ioctl is declared noexcept, the definition below is plain C.
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int AXES = 2;
constexpr int BUTTONS = 4;
constexpr int QUEUE_MAX = 4096;
constexpr int LINE_MAX_BYTES = 256;

enum Kind { EVENT_AXIS, EVENT_BUTTON, WAIT, GONE, PLUG };
struct Item {
    Kind kind;
    int number;
    int value;
};

struct StandIn {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    int device = -1;      // the driver's end of the pipe
    int feed = -1;        // ours
    int control = -1;     // the control file or fifo
    bool gone = false;    // the open device was unplugged
    bool plugged = true;  // the node is there; opens succeed
    Item queue[QUEUE_MAX];
    int head = 0, tail = 0;
    int waiting = 0;  // polls until the queue moves on
    char line[LINE_MAX_BYTES];
    int line_len = 0;
    long polls = 0, reads = 0, reads_when_gone = 0;
    int reads_this_poll = 0, most_reads_in_a_poll = 0;
    unsigned clock_ms = 0;
    long opens = 0, closes = 0;
    std::string folder;  // stands in for /dev/input
};
StandIn S;

template <typename Fn>
Fn real(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char *, int, ...);
using IoctlFn = int (*)(int, unsigned long, ...);
using ReadFn = ssize_t (*)(int, void *, size_t);
using SelectFn = int (*)(int, fd_set *, fd_set *, fd_set *, timeval *);
using CloseFn = int (*)(int);

ssize_t real_read(int fd, void *buf, size_t n)
{
    static ReadFn f = real<ReadFn>("read");
    return f(fd, buf, n);
}

bool enabled()
{
    const char *c = std::getenv("CRYSTALCORE_JOYSTICK");
    return c && *c;
}

// 0 for the first joystick's names, 1..n for the others, -1 for anything else.
int joystick_number(const char *path)
{
    static const char *const prefixes[] = {"/dev/input/js", "/dev/js"};
    for (const char *p : prefixes) {
        const std::size_t n = std::strlen(p);
        if (std::strncmp(path, p, n) != 0 || path[n] == '\0')
            continue;
        char *end = nullptr;
        const long k = std::strtol(path + n, &end, 10);
        if (*end == '\0' && k >= 0)
            return static_cast<int>(k);
    }
    return -1;
}

void push(Item item)
{
    if ((S.tail + 1) % QUEUE_MAX != S.head) {
        S.queue[S.tail] = item;
        S.tail = (S.tail + 1) % QUEUE_MAX;
    }
}

// Reads up to two whole numbers after the first word of `text`; returns how
// many fields the line has that were read whole (the word counts as one).
int read_fields(const char *text, char (&word)[16], int *a, int *b)
{
    int used = 0;
    if (std::sscanf(text, "%15s%n", word, &used) != 1)
        return 0;
    const char *p = text + used;
    // The next whole number into *out, if there is one.
    auto next = [&p](int *out) {
        char *end = nullptr;
        errno = 0;
        const long n = std::strtol(p, &end, 10);
        if (end == p || errno != 0 || n < INT_MIN || n > INT_MAX)
            return false;
        *out = static_cast<int>(n);
        p = end;
        return true;
    };
    if (!next(a))
        return 1;
    return next(b) ? 3 : 2;
}

void parse_line(const char *text)
{
    char word[16] = "";
    int a = 0, b = 0;
    const int n = read_fields(text, word, &a, &b);
    if (n < 1 || word[0] == '#')
        return;
    if (std::strcmp(word, "stick") == 0 && n == 3) {
        push({EVENT_AXIS, 0, a});
        push({EVENT_AXIS, 1, b});
    } else if (std::strcmp(word, "axis") == 0 && n == 3) {
        push({EVENT_AXIS, a, b});
    } else if (std::strcmp(word, "button") == 0 && n == 3) {
        push({EVENT_BUTTON, a, b});
    } else if (std::strcmp(word, "wait") == 0 && n == 2) {
        push({WAIT, 0, a});
    } else if (std::strcmp(word, "gone") == 0) {
        push({GONE, 0, 0});
    } else if (std::strcmp(word, "plug") == 0) {
        push({PLUG, 0, 0});
    } else {
        std::fprintf(stderr, "stand-in joystick: cannot read the line '%s'\n", text);
    }
}

// Takes whatever new lines the control holds, without waiting.
void read_control()
{
    if (S.control < 0)
        return;
    char buf[512];
    ssize_t n;
    while ((n = real_read(S.control, buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                S.line[S.line_len] = '\0';
                parse_line(S.line);
                S.line_len = 0;
            } else if (S.line_len < LINE_MAX_BYTES - 1) {
                S.line[S.line_len++] = buf[i];
            }
        }
    }
}

void send_event(int type, int number, int value)
{
    js_event e;
    e.time = S.clock_ms;
    e.value = static_cast<__s16>(value < -32767 ? -32767 : value > 32767 ? 32767 : value);
    e.type = static_cast<__u8>(type);
    e.number = static_cast<__u8>(number);
    if (write(S.feed, &e, sizeof e) != static_cast<ssize_t>(sizeof e))
        std::fprintf(stderr, "stand-in joystick: the event did not fit the pipe\n");
}

std::string node_path()
{
    return S.folder + "/js0";
}

// The device's node appears in the watched folder, or goes from it.
void plug_in()
{
    S.plugged = true;
    static OpenFn real_open = real<OpenFn>("open");
    static CloseFn real_close = real<CloseFn>("close");
    const int fd = real_open(node_path().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        real_close(fd);
    else
        std::fprintf(stderr, "stand-in joystick: cannot make %s\n", node_path().c_str());
}

void unplug()
{
    S.plugged = false;
    unlink(node_path().c_str());
}

// Lets out what is due; with `at_open`, the events the state starts from.
void release_due(bool at_open)
{
    if (S.waiting > 0)
        --S.waiting;
    int axis[AXES] = {0, 0}, button[BUTTONS] = {0, 0, 0, 0};
    while (S.waiting == 0 && S.head != S.tail && !S.gone) {
        const Item item = S.queue[S.head];
        S.head = (S.head + 1) % QUEUE_MAX;
        switch (item.kind) {
        case WAIT: S.waiting = item.value; break;
        case GONE:
            // Always readable from now on, as an unplugged device is.
            S.gone = true;
            close(S.feed);
            S.feed = -1;
            unplug();
            break;
        case PLUG: break;  // plugged in already
        case EVENT_AXIS:
            if (at_open && item.number >= 0 && item.number < AXES)
                axis[item.number] = item.value;
            else
                send_event(JS_EVENT_AXIS, item.number, item.value);
            break;
        case EVENT_BUTTON:
            if (at_open && item.number >= 0 && item.number < BUTTONS)
                button[item.number] = item.value;
            else
                send_event(JS_EVENT_BUTTON, item.number, item.value);
            break;
        }
        if (at_open && S.waiting > 0)
            break;
    }
    if (!at_open)
        return;
    // The kernel's first events: every axis and button as it stands.
    for (int i = 0; i < AXES; ++i)
        send_event(JS_EVENT_AXIS | JS_EVENT_INIT, i, axis[i]);
    for (int i = 0; i < BUTTONS; ++i)
        send_event(JS_EVENT_BUTTON | JS_EVENT_INIT, i, button[i]);
}

void write_stats()
{
    const char *path = std::getenv("CRYSTALCORE_JOYSTICK_STATS");
    if (!path || !*path)
        return;
    char text[160];
    const int n = std::snprintf(
        text, sizeof text, "polls %ld reads %ld reads_when_gone %ld most_reads_in_a_poll %d opens %ld closes %ld\n",
        S.polls, S.reads, S.reads_when_gone, S.most_reads_in_a_poll, S.opens, S.closes);
    // Renamed into place, so that a reader never sees the file half-written.
    char temp[4096];
    if (std::snprintf(temp, sizeof temp, "%s.new", path) >= static_cast<int>(sizeof temp))
        return;
    static OpenFn real_open = real<OpenFn>("open");
    const int fd = real_open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = write(fd, text, static_cast<std::size_t>(n)) == n;
    close(fd);
    if (!written || rename(temp, path) != 0)
        std::fprintf(stderr, "stand-in joystick: cannot write %s\n", path);
}

// While no device is open, or the open one is gone: unplugging, plugging
// in, and the waits and lost events of an unplugged device. What follows a
// plug waits for the next open.
void step_closed()
{
    if (S.waiting > 0) {
        --S.waiting;
        return;
    }
    while (S.head != S.tail) {
        const Item item = S.queue[S.head];
        if (S.plugged && item.kind != GONE)
            return;
        S.head = (S.head + 1) % QUEUE_MAX;
        if (item.kind == GONE) {
            unplug();
        } else if (item.kind == PLUG) {
            plug_in();
            return;
        } else if (item.kind == WAIT) {
            S.waiting = item.value;
            return;
        }
    }
}

void *stand_in_thread(void *)
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        const timespec step = {0, 16000000};
        nanosleep(&step, nullptr);
        pthread_mutex_lock(&S.lock);
        if (S.device < 0 || S.gone) {
            read_control();
            step_closed();
        }
        pthread_mutex_unlock(&S.lock);
    }
    return nullptr;
}

// The control, the watched folder with the node in it, and the thread; once.
void start_stand_in()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static OpenFn real_open = real<OpenFn>("open");
    S.control = real_open(std::getenv("CRYSTALCORE_JOYSTICK"), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (S.control < 0)
        std::fprintf(stderr, "stand-in joystick: cannot open %s\n", std::getenv("CRYSTALCORE_JOYSTICK"));
    S.folder = std::string(std::getenv("CRYSTALCORE_JOYSTICK")) + ".input";
    if (mkdir(S.folder.c_str(), 0755) != 0 && errno != EEXIST)
        std::fprintf(stderr, "stand-in joystick: cannot make %s\n", S.folder.c_str());
    plug_in();
    pthread_t thread;
    if (pthread_create(&thread, nullptr, stand_in_thread, nullptr) == 0)
        pthread_detach(thread);
}

int open_stand_in()
{
    start_stand_in();
    if (S.device >= 0) {
        errno = EBUSY;
        return -1;
    }
    read_control();
    step_closed();
    if (!S.plugged) {
        errno = ENOENT;
        return -1;
    }
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    S.device = ends[0];
    S.feed = ends[1];
    S.gone = false;
    S.waiting = 0;
    ++S.opens;
    // Draws from rand() while the library starts, as some system libraries
    // do (PulseAudio's ALSA hook, for one): a seed's world must not depend on it.
    for (int i = 0; i < 3; ++i)
        std::rand();
    release_due(true);
    write_stats();
    return S.device;
}

int open_path(const char *path, int flags, mode_t mode, const char *which)
{
    if (path && enabled()) {
        const int number = joystick_number(path);
        if (number == 0) {
            pthread_mutex_lock(&S.lock);
            const int fd = open_stand_in();
            pthread_mutex_unlock(&S.lock);
            return fd;
        }
        if (number > 0) {
            errno = ENOENT;  // one joystick, whatever this machine has
            return -1;
        }
    }
    static OpenFn real_open = real<OpenFn>("open");
    static OpenFn real_open64 = real<OpenFn>("open64");
    return (std::strcmp(which, "open64") == 0 ? real_open64 : real_open)(path, flags, mode);
}

}  // namespace

// open's third argument is there only when the call may create a file.
static mode_t creation_mode(int flags, va_list ap)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// The C library's own parameter names, which clang-tidy holds the
// definitions to.
extern "C" int open(const char *__file, int __oflag, ...)
{
    va_list ap;
    va_start(ap, __oflag);
    const mode_t mode = creation_mode(__oflag, ap);
    va_end(ap);
    return open_path(__file, __oflag, mode, "open");
}

extern "C" int open64(const char *__file, int __oflag, ...)
{
    va_list ap;
    va_start(ap, __oflag);
    const mode_t mode = creation_mode(__oflag, ap);
    va_end(ap);
    return open_path(__file, __oflag, mode, "open64");
}

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (fd >= 0 && fd == S.device) {
        switch (request) {
        case JSIOCGVERSION: *static_cast<__u32 *>(arg) = JS_VERSION; return 0;
        case JSIOCGAXES: *static_cast<__u8 *>(arg) = AXES; return 0;
        case JSIOCGBUTTONS: *static_cast<__u8 *>(arg) = BUTTONS; return 0;
        default: errno = EINVAL; return -1;
        }
    }
    static IoctlFn real_ioctl = real<IoctlFn>("ioctl");
    return real_ioctl(fd, request, arg);
}

extern "C" int select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, timeval *timeout)
{
    const int device = S.device;
    if (device >= 0 && readfds && device < nfds && FD_ISSET(device, readfds)) {
        pthread_mutex_lock(&S.lock);
        ++S.polls;
        S.clock_ms += 16;
        S.reads_this_poll = 0;
        read_control();
        release_due(false);
        write_stats();
        pthread_mutex_unlock(&S.lock);
    }
    static SelectFn real_select = real<SelectFn>("select");
    return real_select(nfds, readfds, writefds, exceptfds, timeout);
}

extern "C" ssize_t read(int fd, void *buf, size_t n)  // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    if (fd >= 0 && fd == S.device) {
        pthread_mutex_lock(&S.lock);
        ++S.reads;
        if (++S.reads_this_poll > S.most_reads_in_a_poll)
            S.most_reads_in_a_poll = S.reads_this_poll;
        const bool gone = S.gone;
        if (gone)
            ++S.reads_when_gone;
        pthread_mutex_unlock(&S.lock);
        if (gone) {
            errno = ENODEV;
            return -1;
        }
    }
    return real_read(fd, buf, n);
}

extern "C" int close(int fd)
{
    if (fd >= 0 && fd == S.device) {
        pthread_mutex_lock(&S.lock);
        if (S.feed >= 0) {
            static CloseFn real_close = real<CloseFn>("close");
            real_close(S.feed);
        }
        S.feed = -1;
        S.device = -1;
        ++S.closes;
        write_stats();
        pthread_mutex_unlock(&S.lock);
    }
    static CloseFn real_close = real<CloseFn>("close");
    return real_close(fd);
}

extern "C" int inotify_add_watch(int fd, const char *name, std::uint32_t mask)
{
    using WatchFn = int (*)(int, const char *, std::uint32_t);
    static WatchFn real_watch = real<WatchFn>("inotify_add_watch");
    if (name && enabled() && (std::strcmp(name, "/dev/input") == 0 || std::strcmp(name, "/dev/input/") == 0)) {
        pthread_mutex_lock(&S.lock);
        start_stand_in();
        const std::string folder = S.folder;
        pthread_mutex_unlock(&S.lock);
        return real_watch(fd, folder.c_str(), mask);
    }
    return real_watch(fd, name, mask);
}
