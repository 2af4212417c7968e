// The input door: every device the game listens to is read here, once a
// tick, and the player's controls are applied here; the scenes get the record.
#include "shell/input.h"

#include "shell/display.h"
#include "shell/pad.h"

#include <allegro.h>

#include <atomic>

static Controls InUse = DEFAULT_CONTROLS;
static bool PointerFromServer = false;
static bool ControllerLast = false;

// Presses of the left button, counted by the library's mouse callback on its
// own thread as they come: a press and release that both fall between two
// readings of mouse_b would leave no trace there.
static std::atomic<int> LeftPresses{0};

static void count_presses(int flags)
{
    if (flags & MOUSE_FLAG_LEFT_DOWN)
        LeftPresses.fetch_add(1);
}
END_OF_STATIC_FUNCTION(count_presses)

static bool in_range(int scancode)
{
    return scancode > 0 && scancode < KEY_LATCH_KEYS;
}

bool key_down(const TickInput &in, int scancode)
{
    return in_range(scancode) && (((in.keys_held[scancode / 32] >> (scancode % 32)) & 1u) || in.key_presses[scancode]);
}

bool key_pressed(const TickInput &in, int scancode)
{
    return in_range(scancode) && in.key_presses[scancode] > 0;
}

static int command_index(unsigned command)
{
    for (int i = 0; i < COMMAND_KINDS; ++i)
        if (command == 1u << i)
            return i;
    return -1;
}

int command_presses(const TickInput &in, unsigned command)
{
    const int i = command_index(command);
    return i >= 0 ? in.command_presses[i] : 0;
}

// Counts presses of `command`, and gives it.
static void give(TickInput *in, unsigned command, int presses)
{
    const int i = command_index(command);
    if (i < 0 || presses <= 0)
        return;
    const int sum = in->command_presses[i] + presses;
    in->command_presses[i] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
    in->commands |= command;
}

static unsigned pad_bit(int input)
{
    return input >= 0 && input < PAD_INPUT_COUNT ? 1u << input : 0u;
}

// The D-pad's direction that holds what the stick direction `input` holds,
// when no action has that D-pad direction of its own; else nothing.
static unsigned dpad_alike(const Controls &controls, int input)
{
    if (input < PAD_INPUT_LEFT || input > PAD_INPUT_DOWN)
        return 0;
    const int dpad = input + PAD_INPUT_DPAD_OFFSET;
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (controls.pad[a] == dpad)
            return 0;
    return pad_bit(dpad);
}

// The presses of a key of `keys`, and of one of the controller's `inputs` (PadBits).
static int presses_of(const TickInput &in, const int *keys, int key_count, unsigned inputs)
{
    int presses = (in.pad_pressed & inputs) ? 1 : 0;
    for (int i = 0; i < key_count; ++i)
        if (in_range(keys[i]))
            presses += in.key_presses[keys[i]];
    return presses;
}

// The controller inputs that give action `a`: its own, and the D-pad alike.
static unsigned inputs_of(const Controls &controls, int a)
{
    return pad_bit(controls.pad[a]) | dpad_alike(controls, controls.pad[a]);
}

void bind_controls(TickInput *in, const Controls &controls)
{
    in->actions_held = 0;
    in->actions_pressed = 0;
    in->commands = 0;
    for (std::uint8_t &p : in->command_presses)
        p = 0;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        bool held = (in->pad_held & inputs_of(controls, a)) != 0;
        for (int k : controls.keys[a])
            held = held || key_down(*in, k);
        if (held)
            in->actions_held |= 1u << a;
        if (presses_of(*in, controls.keys[a], KEYS_PER_ACTION, controls.pad[a]) > 0)
            in->actions_pressed |= 1u << a;
    }
    give(in, COMMAND_MENU,
         presses_of(*in, controls.keys[ACTION_MENU], KEYS_PER_ACTION, inputs_of(controls, ACTION_MENU)));
    give(in, COMMAND_FRAME_RATE,
         presses_of(*in, controls.keys[ACTION_FRAME_RATE], KEYS_PER_ACTION, inputs_of(controls, ACTION_FRAME_RATE)));
    for (const FixedCommand &f : FIXED_COMMANDS)
        give(in, f.command, presses_of(*in, &f.scancode, 1, 0) + ((in->pad_commands & f.command) ? 1 : 0));
}

void use_controls(const Controls &controls)
{
    InUse = controls;
}

void install_input()
{
    install_key_latch();
    LOCK_VARIABLE(LeftPresses);
    LOCK_FUNCTION(count_presses);
    mouse_callback = count_presses;
    install_pad();
    // A player who starts the game with a controller at hand is told its buttons.
    ControllerLast = pad_device().connected;
}

void want_pointer_from_server(bool wanted)
{
    PointerFromServer = wanted;
}

static bool is_fixed_command_key(int scancode)
{
    for (const FixedCommand &f : FIXED_COMMANDS)
        if (f.scancode == scancode)
            return true;
    return false;
}

static void read_keyboard(TickInput *in)
{
    take_key_presses(in->key_presses);
    for (int k = 1; k < KEY_MAX && k < KEY_LATCH_KEYS; ++k) {
        if (key[k])
            in->keys_held[k / 32] |= 1u << (k % 32);
    }
    // What the buffer holds beyond TYPED_KEYS_MAX waits for the next tick.
    while (in->typed_count < TYPED_KEYS_MAX && keypressed()) {
        const int k = readkey();
        if (!is_fixed_command_key(k >> 8))
            in->typed[in->typed_count++] = k;
    }
}

static void read_mouse(TickInput *in)
{
    MouseReading &r = in->mouse;
    r = {mouse_x, mouse_y, mouse_x, mouse_y, mouse_b, LeftPresses.exchange(0)};
    PointerPlace place;
    if (PointerFromServer && pointer_from_server(&place) == 0) {
        r.x = place.x;
        r.y = place.y;
        r.screen_x = place.screen_x;
        r.screen_y = place.screen_y;
    }
}

void read_tick_input(TickInput *out)
{
    *out = {};
    out->close = take_close_request() != 0;
    out->focus_lost = take_focus_loss();
    const PadState &pad = update_pad(pad_bit(InUse.screenshot_pad));
    out->pad_held = pad.held;
    out->pad_pressed = pad.pressed;
    out->pad_repeats = pad.repeats;
    out->pad_commands = pad.commands;
    out->pad_unplugged = pad.unplugged;
    const PadDevice &device = pad_device();
    out->pad_connected = device.connected;
    out->pad_labels = device.labels;
    read_keyboard(out);
    read_mouse(out);
    // The device used last, by its presses in this tick.
    bool key_press = out->mouse.presses > 0;
    for (const std::uint8_t p : out->key_presses)
        key_press = key_press || p > 0;
    if (key_press)
        ControllerLast = false;
    if (pad.pressed || pad.commands)
        ControllerLast = true;
    if (pad.unplugged)
        ControllerLast = false;
    out->controller_last = ControllerLast;
    bind_controls(out, InUse);
}
