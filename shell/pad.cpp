// The first game controller, read once per update and offered to the scenes
// as held directions and button presses with edges and repeats.
#include "shell/pad.h"

#include "shell/background.h"
#include "shell/display.h"

#include <allegro.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

PadState Pad;

static bool pad_installed = false;

// /dev/input, watched for joystick devices coming and going; the background
// thread reads the watch and flags a change for the next update.
static int DeviceWatch = -1;
static std::atomic<bool> ControllersChanged{false};

static unsigned directions_of(const PadReading &r)
{
    unsigned d = 0;
    if (r.x < -PAD_DEAD_ZONE)
        d |= PAD_LEFT;
    if (r.x > PAD_DEAD_ZONE)
        d |= PAD_RIGHT;
    if (r.y < -PAD_DEAD_ZONE)
        d |= PAD_UP;
    if (r.y > PAD_DEAD_ZONE)
        d |= PAD_DOWN;
    return d;
}

static unsigned buttons_of(const PadReading &r)
{
    unsigned b = 0;
    constexpr unsigned named = (1u << PAD_NAMED_BUTTONS) - 1;
    b |= (r.buttons & named) << PAD_FIRST_BUTTON_BIT;
    if (r.buttons & ~named)
        b |= PAD_OTHER_BUTTON;
    return b;
}

void step_pad(PadState *pad, const PadReading &reading)
{
    if (directions_of(reading) == 0)
        pad->stick_centred = 1;
    const unsigned directions_held = pad->stick_centred ? directions_of(reading) : 0;
    const unsigned reading_held = directions_held | buttons_of(reading);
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

// On the background thread: the watch's events, read whole. A device node is
// created, then given its owner and mode (IN_ATTRIB), by udev: either may be
// the moment it can be opened.
static void read_device_events(int fd)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            watch_in_background(-1, nullptr);  // a broken watch is not polled again
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && names_a_joystick(event->name)))
                ControllersChanged.store(true);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

static void watch_devices()
{
    DeviceWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (DeviceWatch < 0)
        return;
    constexpr unsigned CHANGES = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
    if (inotify_add_watch(DeviceWatch, "/dev/input", CHANGES) < 0) {
        // No /dev/input (a container): the controller present at start, if any, is all.
        close(DeviceWatch);
        DeviceWatch = -1;
        return;
    }
    watch_in_background(DeviceWatch, read_device_events);
}

static void open_controllers()
{
    pad_installed = install_joystick(JOY_TYPE_AUTODETECT) == 0 && num_joysticks > 0;
}

void install_pad()
{
    open_controllers();
    if (DeviceWatch < 0)
        watch_devices();
}

// Between two updates, on the main thread: the library's joystick support
// starts again on the devices there now.
static void reopen_controllers()
{
    const bool had = pad_installed;
    remove_joystick();
    open_controllers();
    // A fresh start: the stick holds nothing until it has rested once, and a
    // button held now counts only from its next press.
    Pad = {};
    Pad.held_back = PAD_BUTTONS;
    Pad.unplugged = had && !pad_installed;
}

// The first stick (axes 0 and 1) and the buttons of the first controller.
// Later sticks are left alone: on many pads they are triggers that rest at
// one end of their range and would hold a direction for ever.
PadReading read_first_controller()
{
    PadReading r = {0, 0, 0};
    if (!pad_installed || poll_joystick() != 0 || num_joysticks < 1)
        return r;
    const JOYSTICK_INFO &j = joy[0];
    if (j.num_sticks > 0 && j.stick[0].num_axis >= 2) {
        r.x = j.stick[0].axis[0].pos;
        r.y = j.stick[0].axis[1].pos;
    }
    for (int b = 0; b < j.num_buttons && b < 32; ++b) {
        if (j.button[b].b)
            r.buttons |= 1u << b;
    }
    return r;
}

PadReadFn ReadPad = read_first_controller;

void update_pad()
{
    Pad.unplugged = false;
    if (ControllersChanged.exchange(false))
        reopen_controllers();
    // Without the keyboard focus the controller is another program's too:
    // nothing is read from it meanwhile.
    step_pad(&Pad, window_has_focus() ? ReadPad() : PadReading{0, 0, 0u});
}

void hold_back_pad_buttons()
{
    Pad.held_back |= Pad.held & PAD_BUTTONS;
    Pad.held &= ~PAD_BUTTONS;
    Pad.pressed &= ~PAD_BUTTONS;
}
