// The player's controls: the game's actions, the keys and the controller
// input each one answers, the names they have in the settings file, and the
// rules of changing them. Keys are the library's scancodes, which are part of
// its binary interface; a controller input is a bit of the controller's state
// as the shell reads it (shell/pad.h).
#pragma once

#include <cstddef>

enum ControlAction {
    ACTION_TURN_LEFT,
    ACTION_TURN_RIGHT,
    ACTION_WALK_FORWARD,
    ACTION_WALK_BACKWARD,
    ACTION_FIRE,
    ACTION_MENU,        // back to the menu
    ACTION_FRAME_RATE,  // show or hide the frame rate
    ACTION_COUNT
};

// An action answers at most this many keys; a held one holds the action.
constexpr int KEYS_PER_ACTION = 2;
// The scancodes, 1..SCANCODE_COUNT - 1 (the library's KEY_MAX is the count).
constexpr int SCANCODE_COUNT = 127;
// Scancodes the controls never take: F2 opens the options, F12 takes a screenshot.
constexpr int SCANCODE_F2 = 48;
constexpr int SCANCODE_F12 = 58;
constexpr int SCANCODE_ESC = 59;

// The controller inputs, as bit numbers of the shell's PadBits: the stick's
// four directions, the D-pad's four, then buttons 1 to 12 in the order the
// device numbers them (its D-pad's buttons left out). Button 4 opens the
// options. Only their names are kept in the settings file, so the numbers
// may change from one version to the next.
enum PadInput {
    PAD_INPUT_NONE = -1,
    PAD_INPUT_LEFT = 0,
    PAD_INPUT_RIGHT,
    PAD_INPUT_UP,
    PAD_INPUT_DOWN,
    PAD_INPUT_DPAD_LEFT,
    PAD_INPUT_DPAD_RIGHT,
    PAD_INPUT_DPAD_UP,
    PAD_INPUT_DPAD_DOWN,
    PAD_INPUT_BUTTON1,
    PAD_INPUT_BUTTON2,
    PAD_INPUT_BUTTON3,
    PAD_INPUT_BUTTON4,
    PAD_INPUT_BUTTON5,
    PAD_INPUT_BUTTON6,
    PAD_INPUT_BUTTON7,
    PAD_INPUT_BUTTON8,
    PAD_INPUT_BUTTON9,
    PAD_INPUT_BUTTON10,
    PAD_INPUT_BUTTON11,
    PAD_INPUT_BUTTON12,
    PAD_INPUT_COUNT
};
constexpr int PAD_INPUT_OPTIONS = PAD_INPUT_BUTTON4;
// The D-pad's direction that goes with a stick direction: 4 further on.
constexpr int PAD_INPUT_DPAD_OFFSET = PAD_INPUT_DPAD_LEFT - PAD_INPUT_LEFT;
constexpr int PAD_INPUT_BUTTONS = PAD_INPUT_COUNT - PAD_INPUT_BUTTON1;

// What a tick's input asks of the scene besides the actions it holds, one
// bit each. The menu and the frame rate are the actions of those names; the
// options and the screenshot are the game's own, on keys and a button no
// action may take (FIXED_COMMANDS).
enum Command : unsigned {
    COMMAND_MENU = 1u << 0,
    COMMAND_FRAME_RATE = 1u << 1,
    COMMAND_OPTIONS = 1u << 2,
    COMMAND_SCREENSHOT = 1u << 3,
};
constexpr int COMMAND_KINDS = 4;
struct FixedCommand {
    unsigned command;
    int scancode;   // the key that gives it
    int pad_input;  // the controller input that gives it, or PAD_INPUT_NONE
};

// The controller's screenshot is the options button held and a partner
// button pressed: a pair no one presses by accident in play.
struct Controls {
    int keys[ACTION_COUNT][KEYS_PER_ACTION];  // scancodes, 0 for none, the first ones first
    int pad[ACTION_COUNT];                    // a PadInput
    int screenshot_pad;                       // the partner: a button, or PAD_INPUT_NONE
};

// Today's keys and buttons: the arrow keys and the stick turn and walk (and
// so does the D-pad, see bind_controls), either Control key and the first
// button fire, Escape and the second button lead to the menu, F and the
// third button show the frame rate; the options button held with the first
// takes a screenshot.
constexpr int SCANCODE_F = 6;
constexpr int SCANCODE_LEFT = 82;
constexpr int SCANCODE_RIGHT = 83;
constexpr int SCANCODE_UP = 84;
constexpr int SCANCODE_DOWN = 85;
constexpr int SCANCODE_LCONTROL = 117;
constexpr int SCANCODE_RCONTROL = 118;
constexpr Controls DEFAULT_CONTROLS = {
    {
        {SCANCODE_LEFT, 0},
        {SCANCODE_RIGHT, 0},
        {SCANCODE_UP, 0},
        {SCANCODE_DOWN, 0},
        {SCANCODE_LCONTROL, SCANCODE_RCONTROL},
        {SCANCODE_ESC, 0},
        {SCANCODE_F, 0},
    },
    {PAD_INPUT_LEFT, PAD_INPUT_RIGHT, PAD_INPUT_UP, PAD_INPUT_DOWN, PAD_INPUT_BUTTON1, PAD_INPUT_BUTTON2,
     PAD_INPUT_BUTTON3},
    PAD_INPUT_BUTTON1,
};

// The game's own commands. F2 and F12 are the library's scancodes. The
// controller gives both through the options button (shell/pad.h): the
// options on its release, the screenshot with its partner pressed while it
// is held.
constexpr FixedCommand FIXED_COMMANDS[] = {
    {COMMAND_OPTIONS, SCANCODE_F2, PAD_INPUT_OPTIONS},
    {COMMAND_SCREENSHOT, SCANCODE_F12, PAD_INPUT_NONE},
};

// The action's name in the settings file ("turn_left") and on the screen ("Turn left").
const char *action_file_name(int action);
const char *action_title(int action);

// A key's name in the settings file ("lcontrol"), the same on every keyboard
// layout; null for a scancode out of range. key_from_name takes any case;
// 0 for an unknown name.
const char *key_file_name(int scancode);
int key_from_name(const char *name, std::size_t length);

// A controller input's name in the settings file ("button1", "stick_left",
// "dpad_up"); null for PAD_INPUT_NONE or out of range.
// pad_from_name: PAD_INPUT_NONE for "none", -2 for an unknown name.
const char *pad_file_name(int input);
int pad_from_name(const char *name, std::size_t length);

// Whether the player may give `scancode` to an action: a key the library
// names, and not one of FIXED_COMMANDS.
bool key_can_be_bound(int scancode);
// Whether the player may give a controller input to an action: any but one
// of FIXED_COMMANDS.
bool pad_can_be_bound(int input);
// Whether a controller input may be the screenshot's partner: a button the
// options do not take.
bool pad_can_be_screenshot_partner(int input);

// The action that answers `scancode`, or -1.
int action_of_key(const Controls &c, int scancode);
// How many keys `action` answers.
int key_count(const Controls &c, int action);

// Gives `scancode` to `action` as its only key. The key leaves any other
// action that had it, which may then have none (*robbed says which: -1 for
// none); such an action is to be given a key before the controls are kept.
// Returns 0, or -1 when the key cannot be bound (nothing changes).
int bind_key(Controls *c, int action, int scancode, int *robbed);
// Gives controller input `input` to `action`; it leaves any other action that
// had it (*robbed, or -1). Returns 0, or -1 when it cannot be bound.
int bind_pad(Controls *c, int action, int input, int *robbed);

// Makes `input` the screenshot's partner button. It may be an action's button
// too: the pair is the options button held. Returns 0, or -1 when it cannot be.
int bind_screenshot_pad(Controls *c, int input);

// Takes `scancode` from whichever action answers it; that action's other key
// moves up to the first place.
void release_key(Controls *c, int scancode);

// The first action without a key, or -1 when every action has one: only such
// controls are kept and saved.
int action_without_key(const Controls &c);

// The value of an action's keys line ("lcontrol rcontrol") into `out`.
// Returns its length, or 0 when it does not fit.
std::size_t format_keys(const Controls &c, int action, char *out, std::size_t size);
// Reads a keys line's value: one or two key names apart by blanks, each a
// key that can be bound, none twice. Returns 0 with the scancodes in
// keys[] (0 after the last), or -1.
int parse_keys(const unsigned char *text, std::size_t length, int keys[KEYS_PER_ACTION]);

// A key's name as keyboards print it ("Left Ctrl", "F", "Page Up", "Num 7"),
// from the X keysym name the keyboard's layout gives the key ("Control_L",
// "f", "Prior", "KP_Home") or, without one, the settings file's name
// ("lcontrol"). Returns `out`.
const char *printed_key_name(const char *keysym, char *out, std::size_t size);
