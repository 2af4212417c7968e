// Preloaded into the game by the end-to-end tests (LD_PRELOAD): a stand-in
// joystick that the library's own Linux driver opens and reads as it would
// /dev/input/js0, so the whole path from the device to the game is the
// shipped one. Test-only, never installed.
//
// With CRYSTALCORE_JOYSTICK naming a control file or fifo, each open of
// /dev/input/js0 (or /dev/js0) gives the read end of a pipe of its own while
// the device is plugged in (the library opens it, and so does the game, to
// ask what it is); the device's other numbers are missing. A folder
// CRYSTALCORE_JOYSTICK.dev stands for /dev, and its folder input for
// /dev/input: a watch on either (inotify) watches those instead, where a
// file js0 stands for the device's node, there while the device is plugged
// in, so the game sees it come and go as it would a real one; access() to
// the node answers the same. Every time the driver polls the device (a
// select on it, once per poll_joystick), the stand-in reads the control's
// new lines and lets the due events into every open pipe, where the driver
// reads them as js_event records. Control lines:
//
//   stick X Y       the first stick's axes, each -32767..32767 (left/up negative)
//   dpad X Y        the D-pad, each -1, 0 or 1, the way the profile's driver
//                   reports it: as two axes (a hat) or as four buttons
//   axis N V        one axis
//   button N 0|1    one button
//   wait N          what follows goes out N polls later
//   gone            the device is unplugged: its node goes, every open pipe
//                   hangs up, every read fails with ENODEV, and opening it
//                   fails with ENOENT
//   broken          every read of the open device fails with EIO from now
//                   on, its node staying: a device that fails under the game
//   plug            the device is plugged in (again): its node comes back,
//                   and the next open starts a fresh device from the lines
//                   that follow, as at the first open
//   # ...           a comment
//
// Lines before the first wait that are there when the device is opened set
// its state at open, which the driver reads as the kernel's first events; a
// later open while it is open gets the state as it stands. A test can write
// lines to the fifo at any moment; they take effect from the next poll.
// While no device is open (or the open one is gone), the stand-in's own
// thread reads them every 16 ms instead: a wait then counts those steps, and
// the events of an unplugged device are lost. A gone before the first open
// makes the game start without a controller.
//
// CRYSTALCORE_JOYSTICK_PROFILE says what the device is, as its driver tells
// it (JSIOCGNAME, JSIOCGAXMAP, JSIOCGBTNMAP and the vendor and product files
// of /sys/class/input/js0/device/id):
//
//   (none)        two axes and four buttons, no name, no maps, no numbers
//   xbox          an Xbox 360 pad (xpad): two sticks, triggers resting at one
//                 end, the D-pad a hat, eleven buttons
//   playstation   a DualSense (hid-playstation): the same axes, thirteen buttons
//   nintendo      a Switch Pro Controller (hid-nintendo): two sticks, the
//                 D-pad four buttons after fourteen others
//   unknown       a generic USB pad: a stick, a throttle, a hat, twelve
//                 buttons of the old joystick codes, made by no one the game knows
//
// CRYSTALCORE_JOYSTICK_NODE=N makes the device js N instead of js0, as the
// second controller plugged in is when the first goes (the game's library
// looks no further than the first number that is missing).
//
// CRYSTALCORE_JOYSTICK_NO_INOTIFY=1 refuses inotify (EMFILE, the per-user
// limit reached); CRYSTALCORE_JOYSTICK_NO_DEV_INPUT=1 starts with no folder
// for /dev/input and no device, until the first plug makes both.
//
// Opening the device draws three numbers from rand(), as a system library
// may while the game's library starts up.
//
// With CRYSTALCORE_JOYSTICK_STATS naming a file, every poll rewrites it with
// the counts so far: "polls P reads R reads_when_gone G most_reads_in_a_poll M
// opens O closes C" (the reads are the polled device's, the library's); so
// does every open and close of the device.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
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

constexpr int MOST_AXES = 16;
constexpr int MOST_BUTTONS = 32;
constexpr int MOST_OPENS = 4;
constexpr int QUEUE_MAX = 4096;
constexpr int LINE_MAX_BYTES = 256;
constexpr int AXIS_MAX = 32767;

struct Profile {
    const char *key;           // CRYSTALCORE_JOYSTICK_PROFILE's value
    const char *name;          // JSIOCGNAME; null: refused, as a driver without names
    unsigned vendor, product;  // 0: no sysfs numbers
    bool maps;                 // answers JSIOCGAXMAP and JSIOCGBTNMAP
    int axes;
    unsigned char axis_codes[MOST_AXES];
    int axis_rest[MOST_AXES];
    int buttons;
    unsigned short button_codes[MOST_BUTTONS];
};

// clang-format off
const Profile Profiles[] = {
    {"", nullptr, 0, 0, false, 2, {ABS_X, ABS_Y}, {0, 0}, 4, {}},
    {"xbox", "Microsoft X-Box 360 pad", 0x045e, 0x028e, true,
     8, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y},
     {0, 0, -AXIS_MAX, 0, 0, -AXIS_MAX, 0, 0},
     11, {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR}},
    {"playstation", "Sony Interactive Entertainment DualSense Wireless Controller", 0x054c, 0x0ce6, true,
     8, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y},
     {0, 0, -AXIS_MAX, 0, 0, -AXIS_MAX, 0, 0},
     13, {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_TL2, BTN_TR2, BTN_SELECT, BTN_START,
          BTN_MODE, BTN_THUMBL, BTN_THUMBR}},
    {"nintendo", "Nintendo Switch Pro Controller", 0x057e, 0x2009, true,
     4, {ABS_X, ABS_Y, ABS_RX, ABS_RY}, {0, 0, 0, 0},
     18, {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_Z, BTN_TL, BTN_TR, BTN_TL2, BTN_TR2, BTN_SELECT, BTN_START,
          BTN_MODE, BTN_THUMBL, BTN_THUMBR, BTN_DPAD_UP, BTN_DPAD_DOWN, BTN_DPAD_LEFT, BTN_DPAD_RIGHT}},
    {"unknown", "USB Gamepad", 0x0079, 0x0006, true,
     5, {ABS_X, ABS_Y, ABS_HAT0X, ABS_HAT0Y, ABS_THROTTLE}, {0, 0, 0, 0, 0},
     12, {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP, BTN_TOP2, BTN_PINKIE, BTN_BASE, BTN_BASE2, BTN_BASE3,
          BTN_BASE4, BTN_BASE5, BTN_BASE6}},
};
// clang-format on

enum Kind { EVENT_AXIS, EVENT_BUTTON, WAIT, GONE, BROKEN, PLUG };
struct Item {
    Kind kind;
    int number;
    int value;
};

// One open of the device: the read end the opener got, and ours.
struct Open {
    int device = -1;
    int feed = -1;
};

struct StandIn {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    const Profile *profile = &Profiles[0];
    Open opens[MOST_OPENS];
    int polled = -1;      // the device the driver polls (select): the library's
    int control = -1;     // the control file or fifo
    bool gone = false;    // the open device was unplugged
    bool broken = false;  // its reads fail
    bool plugged = true;  // the node is there; opens succeed
    bool fresh = true;    // the next open starts the device from the lines
    int axis[MOST_AXES] = {};
    int button[MOST_BUTTONS] = {};
    Item queue[QUEUE_MAX];
    int head = 0, tail = 0;
    int waiting = 0;  // polls until the queue moves on
    char line[LINE_MAX_BYTES];
    int line_len = 0;
    long polls = 0, reads = 0, reads_when_gone = 0;
    int reads_this_poll = 0, most_reads_in_a_poll = 0;
    unsigned clock_ms = 0;
    long opens_counted = 0, closes = 0;
    int node = 0;        // the device is js<node>
    std::string dev;     // stands in for /dev
    std::string folder;  // for /dev/input, in it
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
using AccessFn = int (*)(const char *, int);

ssize_t real_read(int fd, void *buf, size_t n)
{
    static ReadFn f = real<ReadFn>("read");
    return f(fd, buf, n);
}

int real_close(int fd)
{
    static CloseFn f = real<CloseFn>("close");
    return f(fd);
}

int real_open(const char *path, int flags, mode_t mode = 0)
{
    static OpenFn f = real<OpenFn>("open");
    return f(path, flags, mode);
}

bool enabled()
{
    const char *c = std::getenv("CRYSTALCORE_JOYSTICK");
    return c && *c;
}

bool env_set(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

// The number of a joystick's node (0 for js0), -1 for anything else.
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

Open *open_of(int fd)
{
    if (fd < 0)
        return nullptr;
    for (Open &o : S.opens)
        if (o.device == fd)
            return &o;
    return nullptr;
}

int open_count()
{
    int n = 0;
    for (const Open &o : S.opens)
        n += o.device >= 0;
    return n;
}

int axis_of(int code)
{
    for (int a = 0; a < S.profile->axes; ++a)
        if (S.profile->axis_codes[a] == code)
            return a;
    return -1;
}

int button_of(int code)
{
    if (!S.profile->maps)
        return -1;
    for (int b = 0; b < S.profile->buttons; ++b)
        if (S.profile->button_codes[b] == code)
            return b;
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

// The D-pad's one direction on one of its two lines, as the profile's
// driver reports it.
void push_dpad(int value, int hat_code, int minus_code, int plus_code)
{
    const int hat = axis_of(hat_code);
    if (hat >= 0 && S.profile->maps) {
        push({EVENT_AXIS, hat, value < 0 ? -AXIS_MAX : value > 0 ? AXIS_MAX : 0});
        return;
    }
    const int minus = button_of(minus_code), plus = button_of(plus_code);
    if (minus < 0 || plus < 0) {
        std::fprintf(stderr, "stand-in joystick: this device has no D-pad\n");
        return;
    }
    push({EVENT_BUTTON, minus, value < 0 ? 1 : 0});
    push({EVENT_BUTTON, plus, value > 0 ? 1 : 0});
}

void parse_line(const char *text)
{
    char word[16] = "";
    int a = 0, b = 0;
    const int n = read_fields(text, word, &a, &b);
    if (n < 1 || word[0] == '#')
        return;
    if (std::strcmp(word, "stick") == 0 && n == 3) {
        push({EVENT_AXIS, axis_of(ABS_X), a});
        push({EVENT_AXIS, axis_of(ABS_Y), b});
    } else if (std::strcmp(word, "dpad") == 0 && n == 3) {
        push_dpad(a, ABS_HAT0X, BTN_DPAD_LEFT, BTN_DPAD_RIGHT);
        push_dpad(b, ABS_HAT0Y, BTN_DPAD_UP, BTN_DPAD_DOWN);
    } else if (std::strcmp(word, "axis") == 0 && n == 3) {
        push({EVENT_AXIS, a, b});
    } else if (std::strcmp(word, "button") == 0 && n == 3) {
        push({EVENT_BUTTON, a, b});
    } else if (std::strcmp(word, "wait") == 0 && n == 2) {
        push({WAIT, 0, a});
    } else if (std::strcmp(word, "gone") == 0) {
        push({GONE, 0, 0});
    } else if (std::strcmp(word, "broken") == 0) {
        push({BROKEN, 0, 0});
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

void send_to(const Open &o, int type, int number, int value)
{
    if (o.feed < 0)
        return;
    js_event e;
    e.time = S.clock_ms;
    e.value = static_cast<__s16>(value < -AXIS_MAX ? -AXIS_MAX : value > AXIS_MAX ? AXIS_MAX : value);
    e.type = static_cast<__u8>(type);
    e.number = static_cast<__u8>(number);
    // The game's own open reads nothing but its hang-up: what does not fit
    // there is dropped, as the kernel drops what a reader leaves unread.
    if (write(o.feed, &e, sizeof e) != static_cast<ssize_t>(sizeof e) && o.device == S.polled)
        std::fprintf(stderr, "stand-in joystick: the event did not fit the pipe\n");
}

void send_event(int type, int number, int value)
{
    if (type == JS_EVENT_AXIS && number >= 0 && number < MOST_AXES)
        S.axis[number] = value;
    if (type == JS_EVENT_BUTTON && number >= 0 && number < MOST_BUTTONS)
        S.button[number] = value;
    for (const Open &o : S.opens)
        send_to(o, type, number, value);
}

// The kernel's first events for a new open: every axis and button as it stands.
void send_state(const Open &o)
{
    for (int i = 0; i < S.profile->axes; ++i)
        send_to(o, JS_EVENT_AXIS | JS_EVENT_INIT, i, S.axis[i]);
    for (int i = 0; i < S.profile->buttons; ++i)
        send_to(o, JS_EVENT_BUTTON | JS_EVENT_INIT, i, S.button[i]);
}

std::string node_path()
{
    return S.folder + "/js" + std::to_string(S.node);
}

// The device's node appears in the watched folder (and the folder with it,
// when it was missing), or goes from it.
void plug_in()
{
    S.plugged = true;
    S.fresh = true;
    if (mkdir(S.folder.c_str(), 0755) != 0 && errno != EEXIST)
        std::fprintf(stderr, "stand-in joystick: cannot make %s\n", S.folder.c_str());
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

// Every open device is hung up on, as an unplugged one is.
void hang_up()
{
    S.gone = true;
    for (Open &o : S.opens) {
        if (o.feed >= 0)
            real_close(o.feed);
        o.feed = -1;
    }
}

// Lets out what is due; with `at_open`, only the state the device starts from.
void release_due(bool at_open)
{
    if (S.waiting > 0)
        --S.waiting;
    while (S.waiting == 0 && S.head != S.tail && !S.gone) {
        const Item item = S.queue[S.head];
        S.head = (S.head + 1) % QUEUE_MAX;
        switch (item.kind) {
        case WAIT: S.waiting = item.value; break;
        case GONE:
            hang_up();
            unplug();
            break;
        case BROKEN:
            // Readable, as a device in error is: one byte in each pipe.
            S.broken = true;
            for (const Open &o : S.opens)
                if (o.feed >= 0 && write(o.feed, "", 1) != 1)
                    std::fprintf(stderr, "stand-in joystick: cannot break the device\n");
            break;
        case PLUG: break;  // plugged in already
        case EVENT_AXIS:
            if (at_open && item.number >= 0 && item.number < MOST_AXES)
                S.axis[item.number] = item.value;
            else
                send_event(JS_EVENT_AXIS, item.number, item.value);
            break;
        case EVENT_BUTTON:
            if (at_open && item.number >= 0 && item.number < MOST_BUTTONS)
                S.button[item.number] = item.value;
            else
                send_event(JS_EVENT_BUTTON, item.number, item.value);
            break;
        }
        if (at_open && S.waiting > 0)
            break;
    }
}

void write_stats()
{
    const char *path = std::getenv("CRYSTALCORE_JOYSTICK_STATS");
    if (!path || !*path)
        return;
    char text[160];
    const int n = std::snprintf(
        text, sizeof text, "polls %ld reads %ld reads_when_gone %ld most_reads_in_a_poll %d opens %ld closes %ld\n",
        S.polls, S.reads, S.reads_when_gone, S.most_reads_in_a_poll, S.opens_counted, S.closes);
    // Renamed into place, so that a reader never sees the file half-written.
    char temp[4096];
    if (std::snprintf(temp, sizeof temp, "%s.new", path) >= static_cast<int>(sizeof temp))
        return;
    const int fd = real_open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = write(fd, text, static_cast<std::size_t>(n)) == n;
    real_close(fd);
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
        if (open_count() == 0 || S.gone) {
            read_control();
            step_closed();
        }
        pthread_mutex_unlock(&S.lock);
    }
    return nullptr;
}

// The profile, the control, the folders with the node in them, and the
// thread; once.
void start_stand_in()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    if (const char *node = std::getenv("CRYSTALCORE_JOYSTICK_NODE"))
        S.node = static_cast<int>(std::strtol(node, nullptr, 10));
    const char *key = std::getenv("CRYSTALCORE_JOYSTICK_PROFILE");
    for (const Profile &p : Profiles)
        if (key && std::strcmp(key, p.key) == 0)
            S.profile = &p;
    if (key && *key && S.profile == &Profiles[0])
        std::fprintf(stderr, "stand-in joystick: no profile %s\n", key);
    S.control = real_open(std::getenv("CRYSTALCORE_JOYSTICK"), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (S.control < 0)
        std::fprintf(stderr, "stand-in joystick: cannot open %s\n", std::getenv("CRYSTALCORE_JOYSTICK"));
    S.dev = std::string(std::getenv("CRYSTALCORE_JOYSTICK")) + ".dev";
    S.folder = S.dev + "/input";
    if (mkdir(S.dev.c_str(), 0755) != 0 && errno != EEXIST)
        std::fprintf(stderr, "stand-in joystick: cannot make %s\n", S.dev.c_str());
    if (env_set("CRYSTALCORE_JOYSTICK_NO_DEV_INPUT")) {
        unlink(node_path().c_str());
        rmdir(S.folder.c_str());
        S.plugged = false;
    } else {
        plug_in();
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, stand_in_thread, nullptr) == 0)
        pthread_detach(thread);
}

int open_stand_in()
{
    start_stand_in();
    Open *slot = open_of(-1);
    for (Open &o : S.opens)
        if (o.device < 0 && !slot)
            slot = &o;
    if (!slot) {
        errno = EBUSY;
        return -1;
    }
    if (open_count() == 0 || S.gone) {
        read_control();
        step_closed();
        S.broken = false;  // opened afresh, a device in error works again
    }
    if (!S.plugged) {
        errno = ENOENT;
        return -1;
    }
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    slot->device = ends[0];
    slot->feed = ends[1];
    ++S.opens_counted;
    // Draws from rand() while the library starts, as some system libraries
    // do (PulseAudio's ALSA hook, for one): a seed's world must not depend on it.
    for (int i = 0; i < 3; ++i)
        std::rand();
    if (S.fresh || S.gone) {
        // A device plugged in: it rests, then the lines before a wait set it.
        S.fresh = false;
        S.gone = false;
        S.broken = false;
        S.waiting = 0;
        for (int i = 0; i < MOST_AXES; ++i)
            S.axis[i] = i < S.profile->axes ? S.profile->axis_rest[i] : 0;
        for (int &b : S.button)
            b = 0;
        release_due(true);
    }
    send_state(*slot);
    write_stats();
    return slot->device;
}

// The sysfs file of the device's maker's numbers, as a pipe holding them.
int open_sysfs(const char *path)
{
    static const char prefix[] = "/sys/class/input/js";
    if (std::strncmp(path, prefix, sizeof prefix - 1) != 0)
        return -2;
    char *rest = nullptr;
    const long number = std::strtol(path + sizeof prefix - 1, &rest, 10);
    unsigned value = 0;
    if (number == S.node && std::strcmp(rest, "/device/id/vendor") == 0)
        value = S.profile->vendor;
    else if (number == S.node && std::strcmp(rest, "/device/id/product") == 0)
        value = S.profile->product;
    if (value == 0 || !S.plugged) {
        errno = ENOENT;
        return -1;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%04x\n", value);
    if (write(ends[1], text, static_cast<std::size_t>(n)) != n)
        std::fprintf(stderr, "stand-in joystick: cannot write %s\n", path);
    real_close(ends[1]);
    return ends[0];
}

int open_path(const char *path, int flags, mode_t mode, const char *which)
{
    if (path && enabled()) {
        pthread_mutex_lock(&S.lock);
        start_stand_in();
        const int number = joystick_number(path);
        int fd = -2;
        if (number == S.node) {
            fd = open_stand_in();
        } else if (number >= 0) {
            errno = ENOENT;  // one joystick, whatever this machine has
            fd = -1;
        } else {
            fd = open_sysfs(path);
        }
        pthread_mutex_unlock(&S.lock);
        if (fd != -2)
            return fd;
    }
    static OpenFn real_open64 = real<OpenFn>("open64");
    return std::strcmp(which, "open64") == 0 ? real_open64(path, flags, mode) : real_open(path, flags, mode);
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

extern "C" int access(const char *__name, int __type)
{
    if (enabled()) {
        const int number = joystick_number(__name);
        if (number >= 0) {
            pthread_mutex_lock(&S.lock);
            start_stand_in();
            const bool there = number == S.node && S.plugged;
            pthread_mutex_unlock(&S.lock);
            if (there)
                return 0;
            errno = ENOENT;
            return -1;
        }
    }
    static AccessFn real_access = real<AccessFn>("access");
    return real_access(__name, __type);
}

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    pthread_mutex_lock(&S.lock);
    const bool ours = open_of(fd) != nullptr;
    pthread_mutex_unlock(&S.lock);
    if (ours) {
        const Profile &p = *S.profile;
        const unsigned long size = _IOC_SIZE(request);
        const unsigned long sized = request & ~(static_cast<unsigned long>(_IOC_SIZEMASK) << _IOC_SIZESHIFT);
        if (request == JSIOCGVERSION) {
            *static_cast<__u32 *>(arg) = JS_VERSION;
            return 0;
        }
        if (request == JSIOCGAXES) {
            *static_cast<__u8 *>(arg) = static_cast<__u8>(p.axes);
            return 0;
        }
        if (request == JSIOCGBUTTONS) {
            *static_cast<__u8 *>(arg) = static_cast<__u8>(p.buttons);
            return 0;
        }
        if (sized == (JSIOCGNAME(0) & ~(static_cast<unsigned long>(_IOC_SIZEMASK) << _IOC_SIZESHIFT)) && p.name) {
            const int n = std::snprintf(static_cast<char *>(arg), size, "%s", p.name);
            return n < static_cast<int>(size) ? n + 1 : static_cast<int>(size);
        }
        if (sized == (JSIOCGAXMAP & ~(static_cast<unsigned long>(_IOC_SIZEMASK) << _IOC_SIZESHIFT)) && p.maps) {
            std::memset(arg, 0, size);
            std::memcpy(arg, p.axis_codes, size < sizeof p.axis_codes ? size : sizeof p.axis_codes);
            return 0;
        }
        if (sized == (JSIOCGBTNMAP & ~(static_cast<unsigned long>(_IOC_SIZEMASK) << _IOC_SIZESHIFT)) && p.maps) {
            std::memset(arg, 0, size);
            std::memcpy(arg, p.button_codes, size < sizeof p.button_codes ? size : sizeof p.button_codes);
            return 0;
        }
        errno = EINVAL;
        return -1;
    }
    static IoctlFn real_ioctl = real<IoctlFn>("ioctl");
    return real_ioctl(fd, request, arg);
}

extern "C" int select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, timeval *timeout)
{
    pthread_mutex_lock(&S.lock);
    int device = -1;
    for (const Open &o : S.opens)
        if (o.device >= 0 && readfds && o.device < nfds && FD_ISSET(o.device, readfds))
            device = o.device;
    if (device >= 0) {
        S.polled = device;
        ++S.polls;
        S.clock_ms += 16;
        S.reads_this_poll = 0;
        read_control();
        release_due(false);
        write_stats();
    }
    pthread_mutex_unlock(&S.lock);
    static SelectFn real_select = real<SelectFn>("select");
    return real_select(nfds, readfds, writefds, exceptfds, timeout);
}

extern "C" ssize_t read(int fd, void *buf, size_t n)  // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    if (fd >= 0) {
        pthread_mutex_lock(&S.lock);
        const bool ours = open_of(fd) != nullptr;
        const bool gone = S.gone, broken = S.broken;
        if (ours && fd == S.polled) {
            ++S.reads;
            if (++S.reads_this_poll > S.most_reads_in_a_poll)
                S.most_reads_in_a_poll = S.reads_this_poll;
            if (gone)
                ++S.reads_when_gone;
        }
        pthread_mutex_unlock(&S.lock);
        if (ours && (gone || broken)) {
            errno = gone ? ENODEV : EIO;
            return -1;
        }
    }
    return real_read(fd, buf, n);
}

extern "C" int close(int fd)
{
    if (fd >= 0) {
        pthread_mutex_lock(&S.lock);
        if (Open *o = open_of(fd)) {
            if (o->feed >= 0)
                real_close(o->feed);
            *o = Open{};
            if (S.polled == fd)
                S.polled = -1;
            ++S.closes;
            write_stats();
        }
        pthread_mutex_unlock(&S.lock);
    }
    return real_close(fd);
}

extern "C" int inotify_init1(int flags)
{
    if (enabled() && env_set("CRYSTALCORE_JOYSTICK_NO_INOTIFY")) {
        errno = EMFILE;
        return -1;
    }
    using InitFn = int (*)(int);
    static InitFn real_init = real<InitFn>("inotify_init1");
    return real_init(flags);
}

extern "C" int inotify_add_watch(int fd, const char *name, std::uint32_t mask)
{
    using WatchFn = int (*)(int, const char *, std::uint32_t);
    static WatchFn real_watch = real<WatchFn>("inotify_add_watch");
    if (name && enabled()) {
        const bool input = std::strcmp(name, "/dev/input") == 0 || std::strcmp(name, "/dev/input/") == 0;
        const bool dev = std::strcmp(name, "/dev") == 0 || std::strcmp(name, "/dev/") == 0;
        if (input || dev) {
            pthread_mutex_lock(&S.lock);
            start_stand_in();
            const std::string folder = input ? S.folder : S.dev;
            pthread_mutex_unlock(&S.lock);
            return real_watch(fd, folder.c_str(), mask);
        }
    }
    return real_watch(fd, name, mask);
}
