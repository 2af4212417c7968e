// The first game controller: found, told apart, watched for coming and
// going, and read once per update as held directions and button presses with
// edges and repeats.
#include "shell/pad.h"

#include "shell/background.h"
#include "shell/display.h"

#include <allegro.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <linux/joystick.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

PadState Pad;
PadDevice Device;
bool PadInstalled = false;

// The device nodes looked at, /dev/input/js0 .. js31: the first one that can
// be read is the controller in use.
constexpr int JOYSTICK_NODES = 32;
constexpr int PATH_SIZE = 64;
char InUse[PATH_SIZE] = "";
// The library's [joystick] section answers from here: only the node in use,
// so that the library opens it whatever number it has, and no other.
char LibraryDevice[PATH_SIZE] = "";

// The watch. The background thread reads it (on_watch) and flags a change
// for the next update; the main thread opens and closes the device. Lock
// keeps the two apart around the descriptors.
pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;
int Epoll = -1;  // the inotify watch and the device, for the background thread
int Inotify = -1;
int InputWatch = -1;  // /dev/input
int DevWatch = -1;    // /dev, while /dev/input is missing
int OwnDevice = -1;   // the game's own open of the node in use
std::atomic<bool> ControllersChanged{false};
std::atomic<bool> DeviceGone{false};

// Without inotify the nodes are looked at, and without the background
// thread's watch the device is checked, this often on the main thread.
constexpr long long LOOK_EVERY_MS = 1000;
long long LastLookMs = 0;
unsigned LastNodes = 0;

long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void node_path(int n, char *out)
{
    std::snprintf(out, PATH_SIZE, "/dev/input/js%d", n);
}

// The nodes there now that this user may read, one bit each.
unsigned readable_nodes()
{
    unsigned nodes = 0;
    for (int n = 0; n < JOYSTICK_NODES; ++n) {
        char path[PATH_SIZE];
        node_path(n, path);
        if (access(path, R_OK) == 0)
            nodes |= 1u << n;
    }
    return nodes;
}

int first_node(unsigned nodes)
{
    for (int n = 0; n < JOYSTICK_NODES; ++n)
        if (nodes & (1u << n))
            return n;
    return -1;
}

// The library's joystick settings: the node in use as its first device, and
// nothing after it (an empty name opens nothing, and its search ends there).
const char *joystick_setting(const char *name, const char *fallback)
{
    if (std::strcmp(name, "joystick_device_0") == 0)
        return LibraryDevice;
    if (std::strncmp(name, "joystick_device", 15) == 0)
        return "";
    return fallback;
}

int joystick_number_setting(const char *name, int fallback)
{
    (void)name;
    return fallback;
}

void ignore_setting(const char *, const char *) {}

unsigned directions_of(int x, int y, int zone)
{
    unsigned d = 0;
    if (x < -zone)
        d |= PAD_LEFT;
    if (x > zone)
        d |= PAD_RIGHT;
    if (y < -zone)
        d |= PAD_UP;
    if (y > zone)
        d |= PAD_DOWN;
    return d;
}

unsigned buttons_of(const PadReading &r)
{
    constexpr unsigned named = (1u << PAD_NAMED_BUTTONS) - 1;
    unsigned b = (r.buttons & named) << PAD_FIRST_BUTTON_BIT;
    if (r.buttons & ~named)
        b |= PAD_OTHER_BUTTON;
    return b;
}

// The options button and its partner, after the update's presses are known.
void step_options(PadState *pad)
{
    pad->commands = 0;
    if (pad->pressed & PAD_OPTIONS_BUTTON) {
        pad->options_down = true;
        pad->options_paired = false;
    }
    if (!pad->options_down)
        return;
    if ((pad->held & PAD_OPTIONS_BUTTON) && (pad->pressed & pad->partner)) {
        pad->commands |= COMMAND_SCREENSHOT;
        pad->options_paired = true;
        pad->held_back |= pad->partner;
        pad->held &= ~pad->partner;
        pad->pressed &= ~pad->partner;
    }
    if (!(pad->held & PAD_OPTIONS_BUTTON)) {
        if (!pad->options_paired)
            pad->commands |= COMMAND_OPTIONS;
        pad->options_down = false;
    }
}

}  // namespace

void step_pad(PadState *pad, const PadReading &reading)
{
    const unsigned stick = directions_of(reading.x, reading.y, PAD_DEAD_ZONE);
    if (stick == 0)
        pad->stick_centred = 1;
    // The D-pad is a set of switches: no drift, nothing to centre.
    const unsigned dpad = directions_of(reading.dpad_x, reading.dpad_y, 63) << PAD_INPUT_DPAD_OFFSET;
    const unsigned reading_held = (pad->stick_centred ? stick : 0) | dpad | buttons_of(reading);
    pad->held_back &= reading_held;  // what was let go counts again
    const unsigned held = reading_held & ~pad->held_back;
    const unsigned before = pad->held;
    pad->pressed = held & ~before;

    const unsigned directions = held & PAD_DIRECTIONS;
    if (directions != (before & PAD_DIRECTIONS)) {
        pad->held_ticks = 0;
    } else if (directions != 0) {
        // Counts on from the delay in cycles of one interval, so it never grows without bound.
        if (++pad->held_ticks == PAD_REPEAT_DELAY + PAD_REPEAT_INTERVAL)
            pad->held_ticks = PAD_REPEAT_DELAY;
    }

    pad->repeats = pad->pressed & PAD_DIRECTIONS;
    if (directions != 0 && pad->held_ticks == PAD_REPEAT_DELAY)
        pad->repeats |= directions;
    pad->held = held;
    step_options(pad);
}

bool names_a_joystick(const char *name)
{
    if (std::strncmp(name, "js", 2) != 0 || name[2] == '\0')
        return false;
    for (const char *c = name + 2; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

void describe_pad(PadDevice *out, const char *name, unsigned vendor, unsigned product, const unsigned char *axis_codes,
                  int axes, const unsigned short *button_codes, int buttons)
{
    *out = PadDevice{};
    out->connected = true;
    std::snprintf(out->name, sizeof out->name, "%s", name ? name : "");
    out->vendor = vendor;
    out->product = product;
    out->labels.kind = pad_kind(vendor, product, name);
    out->stick_axis[0] = out->stick_axis[1] = -1;
    out->dpad_axis[0] = out->dpad_axis[1] = -1;
    if (axes > PAD_DEVICE_AXES)
        axes = PAD_DEVICE_AXES;
    if (!axis_codes) {
        if (axes >= 2) {
            out->stick_axis[0] = 0;
            out->stick_axis[1] = 1;
        }
    } else {
        for (int a = 0; a < axes; ++a) {
            switch (axis_codes[a]) {
            case ABS_X: out->stick_axis[0] = a; break;
            case ABS_Y: out->stick_axis[1] = a; break;
            case ABS_HAT0X: out->dpad_axis[0] = a; break;
            case ABS_HAT0Y: out->dpad_axis[1] = a; break;
            default: break;
            }
        }
    }
    int named = 0;
    for (int b = 0; b < buttons && b < PAD_DEVICE_BUTTONS; ++b) {
        const int code = button_codes                                                               ? button_codes[b]
                         : b < static_cast<int>(sizeof PAD_USUAL_CODES / sizeof PAD_USUAL_CODES[0]) ? PAD_USUAL_CODES[b]
                                                                                                    : 0;
        int role = PAD_ROLE_OTHER;
        switch (code) {
        case BTN_DPAD_LEFT: role = PAD_ROLE_DPAD_LEFT; break;
        case BTN_DPAD_RIGHT: role = PAD_ROLE_DPAD_RIGHT; break;
        case BTN_DPAD_UP: role = PAD_ROLE_DPAD_UP; break;
        case BTN_DPAD_DOWN: role = PAD_ROLE_DPAD_DOWN; break;
        default:
            if (named < PAD_NAMED_BUTTONS) {
                out->labels.codes[named] = code;
                role = named++;
            }
            break;
        }
        out->role[b] = role;
    }
    for (int b = buttons; b < PAD_DEVICE_BUTTONS; ++b)
        out->role[b] = PAD_ROLE_OTHER;
}

const PadDevice &pad_device()
{
    return Device;
}

namespace {

// A number of a sysfs file of the node in use (its maker's, in hexadecimal),
// or 0.
unsigned sysfs_number(int node, const char *what)
{
    char path[96];
    std::snprintf(path, sizeof path, "/sys/class/input/js%d/device/id/%s", node, what);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[16] = "";
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    char *end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    return end != text && value <= 0xffff ? static_cast<unsigned>(value) : 0;
}

// The game's own open of `path` (node `node`), and what it says of itself.
void identify_device(const char *path, int node)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        describe_pad(&Device, "", 0, 0, nullptr, 2, nullptr, PAD_DEVICE_BUTTONS);
        return;
    }
    char name[128] = "";
    if (ioctl(fd, JSIOCGNAME(sizeof name - 1), name) < 0)
        name[0] = '\0';
    unsigned char axes = 0, buttons = 0;
    if (ioctl(fd, JSIOCGAXES, &axes) < 0)
        axes = 2;
    if (ioctl(fd, JSIOCGBUTTONS, &buttons) < 0)
        buttons = PAD_DEVICE_BUTTONS;
    static unsigned char axis_map[ABS_CNT];
    static unsigned short button_map[KEY_MAX - BTN_MISC + 1];
    const bool axes_told = ioctl(fd, JSIOCGAXMAP, axis_map) >= 0;
    const bool buttons_told = ioctl(fd, JSIOCGBTNMAP, button_map) >= 0;
    describe_pad(&Device, name, sysfs_number(node, "vendor"), sysfs_number(node, "product"),
                 axes_told ? axis_map : nullptr, axes, buttons_told ? button_map : nullptr, buttons);
    pthread_mutex_lock(&Lock);
    OwnDevice = fd;
    if (Epoll >= 0) {
        epoll_event e = {};
        e.events = EPOLLIN;
        e.data.fd = fd;
        epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &e);
    }
    pthread_mutex_unlock(&Lock);
}

void forget_device()
{
    pthread_mutex_lock(&Lock);
    if (OwnDevice >= 0) {
        if (Epoll >= 0)
            epoll_ctl(Epoll, EPOLL_CTL_DEL, OwnDevice, nullptr);
        close(OwnDevice);
        OwnDevice = -1;
    }
    pthread_mutex_unlock(&Lock);
    Device = PadDevice{};
}

// Reads what the device has sent the game's own open (the library reads
// its own); a read error or a hang-up is the device gone. With Lock held.
void drain_device(bool hung_up)
{
    if (OwnDevice < 0)
        return;
    js_event events[32];
    for (;;) {
        const ssize_t n = read(OwnDevice, events, sizeof events);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && !hung_up)
            return;
        break;
    }
    // Not watched again: a gone device is always readable.
    if (Epoll >= 0)
        epoll_ctl(Epoll, EPOLL_CTL_DEL, OwnDevice, nullptr);
    DeviceGone.store(true);
    ControllersChanged.store(true);
}

// The watch on /dev/input, made when it is there. With Lock held.
bool watch_input_folder()
{
    constexpr unsigned CHANGES = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
    InputWatch = inotify_add_watch(Inotify, "/dev/input", CHANGES);
    return InputWatch >= 0;
}

// A device node is created, then given its owner and mode (IN_ATTRIB), by
// udev: either may be the moment it can be opened. With Lock held.
void read_device_events()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(Inotify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            // A broken watch: the nodes are looked at from now on instead.
            epoll_ctl(Epoll, EPOLL_CTL_DEL, Inotify, nullptr);
            close(Inotify);
            Inotify = InputWatch = DevWatch = -1;
            ControllersChanged.store(true);
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW)
                ControllersChanged.store(true);
            if (event->wd == InputWatch && event->len > 0 && names_a_joystick(event->name))
                ControllersChanged.store(true);
            if (event->wd == InputWatch && (event->mask & IN_IGNORED)) {
                // /dev/input went: /dev is watched for its return.
                InputWatch = -1;
                DevWatch = inotify_add_watch(Inotify, "/dev", IN_CREATE | IN_MOVED_TO);
                ControllersChanged.store(true);
            }
            if (event->wd == DevWatch && event->len > 0 && std::strcmp(event->name, "input") == 0 && InputWatch < 0 &&
                watch_input_folder()) {
                inotify_rm_watch(Inotify, DevWatch);
                DevWatch = -1;
                ControllersChanged.store(true);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// On the background thread, whenever the watch has news.
void on_watch(int epoll_fd)
{
    epoll_event events[4];
    const int n = epoll_wait(epoll_fd, events, 4, 0);
    pthread_mutex_lock(&Lock);
    for (int i = 0; i < n; ++i) {
        if (Inotify >= 0 && events[i].data.fd == Inotify)
            read_device_events();
        else if (OwnDevice >= 0 && events[i].data.fd == OwnDevice)
            drain_device((events[i].events & (EPOLLERR | EPOLLHUP)) != 0);
    }
    pthread_mutex_unlock(&Lock);
}

void watch_devices()
{
    Epoll = epoll_create1(EPOLL_CLOEXEC);
    Inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Inotify >= 0 && !watch_input_folder()) {
        // No /dev/input yet (a container, a machine that never had a
        // controller): /dev tells when it comes.
        DevWatch = inotify_add_watch(Inotify, "/dev", IN_CREATE | IN_MOVED_TO);
        if (DevWatch < 0) {
            close(Inotify);
            Inotify = -1;
        }
    }
    if (Epoll < 0)
        return;
    if (Inotify >= 0) {
        epoll_event e = {};
        e.events = EPOLLIN;
        e.data.fd = Inotify;
        epoll_ctl(Epoll, EPOLL_CTL_ADD, Inotify, &e);
    }
    watch_in_background(Epoll, on_watch);
}

void open_controllers()
{
    PadInstalled = false;
    InUse[0] = '\0';
    LastNodes = readable_nodes();
    const int node = first_node(LastNodes);
    if (node < 0)
        return;
    node_path(node, LibraryDevice);
    PadInstalled = install_joystick(JOY_TYPE_AUTODETECT) == 0 && num_joysticks > 0;
    if (!PadInstalled)
        return;
    std::snprintf(InUse, sizeof InUse, "%s", LibraryDevice);
    identify_device(InUse, node);
}

// Between two updates, on the main thread: the library's joystick support
// starts again on the first controller there now.
void reopen_controllers()
{
    const bool had = PadInstalled;
    char was[PATH_SIZE];
    std::snprintf(was, sizeof was, "%s", InUse);
    const bool gone = DeviceGone.exchange(false);
    forget_device();
    remove_joystick();
    open_controllers();
    // A fresh start: the stick holds nothing until it has rested once, and a
    // button held now counts only from its next press.
    const unsigned partner = Pad.partner;
    Pad = {};
    Pad.partner = partner;
    Pad.held_back = PAD_BUTTONS;
    Pad.unplugged = had && (gone || !PadInstalled || std::strcmp(was, InUse) != 0);
}

// Without a watch of its own: once a second, the nodes, and the device in
// use for its going away.
void look_without_watch()
{
    const long long now = now_ms();
    if (now - LastLookMs < LOOK_EVERY_MS)
        return;
    LastLookMs = now;
    pthread_mutex_lock(&Lock);
    const bool nodes_watched = Epoll >= 0 && Inotify >= 0 && (InputWatch >= 0 || DevWatch >= 0);
    if (Epoll < 0 && OwnDevice >= 0) {
        pollfd p = {OwnDevice, POLLIN, 0};
        if (poll(&p, 1, 0) > 0)
            drain_device((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0);
    }
    pthread_mutex_unlock(&Lock);
    if (!nodes_watched && readable_nodes() != LastNodes)
        ControllersChanged.store(true);
}

}  // namespace

void install_pad()
{
    hook_config_section("joystick", joystick_number_setting, joystick_setting, ignore_setting);
    if (Epoll < 0 && Inotify < 0)
        watch_devices();
    forget_device();
    remove_joystick();
    open_controllers();
    LastLookMs = now_ms();
}

// The position of the device's axis `a`, which the library keeps as axis
// a % 2 of its stick a / 2; 0 for none.
static int axis_position(const JOYSTICK_INFO &j, int a)
{
    if (a < 0 || a / 2 >= j.num_sticks || a % 2 >= j.stick[a / 2].num_axis)
        return 0;
    return j.stick[a / 2].axis[a % 2].pos;
}

// The first stick, the D-pad and the buttons of the first controller, where
// the device said they are. The other axes are left alone: on many pads they
// are triggers that rest at one end of their range and would hold a
// direction for ever. The library groups the axes in pairs, one stick each.
PadReading read_first_controller()
{
    PadReading r = {0, 0, 0, 0, 0};
    if (!PadInstalled || poll_joystick() != 0 || num_joysticks < 1)
        return r;
    const JOYSTICK_INFO &j = joy[0];
    r.x = axis_position(j, Device.stick_axis[0]);
    r.y = axis_position(j, Device.stick_axis[1]);
    r.dpad_x = axis_position(j, Device.dpad_axis[0]);
    r.dpad_y = axis_position(j, Device.dpad_axis[1]);
    for (int b = 0; b < j.num_buttons && b < PAD_DEVICE_BUTTONS; ++b) {
        if (!j.button[b].b)
            continue;
        const int role = Device.role[b];
        if (role >= 0 && role < PAD_NAMED_BUTTONS)
            r.buttons |= 1u << role;
        else if (role == PAD_ROLE_OTHER)
            r.buttons |= 1u << PAD_NAMED_BUTTONS;
        else if (role == PAD_ROLE_DPAD_LEFT)
            r.dpad_x = -127;
        else if (role == PAD_ROLE_DPAD_RIGHT)
            r.dpad_x = 127;
        else if (role == PAD_ROLE_DPAD_UP)
            r.dpad_y = -127;
        else
            r.dpad_y = 127;
    }
    return r;
}

PadReadFn ReadPad = read_first_controller;

const PadState &update_pad(unsigned partner)
{
    Pad.unplugged = false;
    Pad.partner = partner;
    look_without_watch();
    if (ControllersChanged.exchange(false)) {
        // Another controller coming or going leaves the one in use alone.
        LastNodes = readable_nodes();
        const int first = first_node(LastNodes);
        char path[PATH_SIZE] = "";
        if (first >= 0)
            node_path(first, path);
        if (DeviceGone.load() || !PadInstalled || std::strcmp(path, InUse) != 0)
            reopen_controllers();
    }
    // Without the keyboard focus the controller is another program's too:
    // nothing is read from it meanwhile.
    step_pad(&Pad, window_has_focus() ? ReadPad() : PadReading{0, 0, 0u, 0, 0});
    return Pad;
}

void hold_back_buttons(PadState *pad)
{
    pad->held_back |= pad->held & PAD_BUTTONS;
    pad->held &= ~PAD_BUTTONS;
    pad->pressed &= ~PAD_BUTTONS;
    pad->options_down = false;
    pad->commands = 0;
}

void hold_back_pad_buttons()
{
    hold_back_buttons(&Pad);
}

// The dialog engine polls the first joystick by itself and turns its stick
// into arrow keys and its first two buttons into Space, with no dead zone,
// sleeping 20 ms in every step while it sees one held. For its step there is
// no joystick: no driver to poll, and the state it reads is clear.
struct HiddenJoystick {
    JOYSTICK_DRIVER *driver;
    int held[6];
};

static int *engine_joystick_state(int i)
{
    switch (i) {
    case 0: return &joy[0].stick[0].axis[0].d1;
    case 1: return &joy[0].stick[0].axis[0].d2;
    case 2: return &joy[0].stick[0].axis[1].d1;
    case 3: return &joy[0].stick[0].axis[1].d2;
    case 4: return &joy[0].button[0].b;
    default: return &joy[0].button[1].b;
    }
}

static void hide_joystick(HiddenJoystick *hidden)
{
    hidden->driver = joystick_driver;
    joystick_driver = nullptr;
    for (int i = 0; i < 6; ++i) {
        hidden->held[i] = *engine_joystick_state(i);
        *engine_joystick_state(i) = 0;
    }
}

// Puts back what the game's own reading goes on from.
static void show_joystick(const HiddenJoystick &hidden)
{
    for (int i = 0; i < 6; ++i)
        *engine_joystick_state(i) = hidden.held[i];
    joystick_driver = hidden.driver;
}

int update_dialog_without_pad(DIALOG_PLAYER *player)
{
    HiddenJoystick hidden;
    hide_joystick(&hidden);
    const int result = update_dialog(player);
    show_joystick(hidden);
    return result;
}
