// The menu's Music, Fullscreen and Stretch 2x, and the player's choices that
// have no menu item, remembered between runs in a few key=value lines a
// person can read and edit:
//
//     music=on
//     fullscreen=on
//     stretch=off
//     pause_on_focus_loss=on
//     music_volume=100
//     effects_volume=100
//     record_games=on
//     game_speed=100
//     timer=off
//     ghost=off
//     attract=on
//     keys_fire=lcontrol rcontrol
//     button_fire=button1
//     ...
//
// with a keys_ and a button_ line for every action of the controls
// (store/controls.h), and button_screenshot, the button pressed with the
// options button held for a screenshot.
// in $XDG_CONFIG_HOME/crystalcore/settings (~/.config/... without it). A bad
// file never stops the game: what can be used is used, the rest keeps its
// default, and one line on stderr names the file. Two copies of the game may
// run at once with one home: a change is written into the file as it is then,
// so neither loses what the other changed. A settings file that is a link
// stays one: the file it ends at is written.
#pragma once

#include "store/controls.h"
#include "store/key_value.h"
#include "store/player_file.h"

#include <cstddef>

struct Settings {
    int music;                // 1: the tune plays
    int fullscreen;           // 1: full screen, 0: a window
    int stretch;              // 1: Stretch 2x
    int pause_on_focus_loss;  // 1: a game waits in the menu when the window loses the focus
    int music_volume;         // 0..100 of the tune's usual loudness
    int effects_volume;       // 0..100 of the shots' and steps' usual loudness
    int record_games;         // 1: every game is recorded as a replay
    int game_speed;           // percent of the usual tick rate: 100, 90, ... 50
    int north_view;           // 1: the world stays still, north up (view=north); 0: it turns (view=turning)
    int north_minimap;        // 1: the minimap stays north up (minimap=north); 0: it turns
    int safe_colours;         // 1: colours every colour blindness tells apart (colours=safe)
    int fire_toggle;          // 1: fire_mode=toggle, a press starts firing and the next stops it
    int walk_toggle;          // 1: walk_mode=toggle, forward and backward each latch
    int timer;                // 1: the game's time shows during play, with the splits
    int ghost;                // 1: the best run on the world in play shows as a translucent robot
    int attract;              // 1: the menu shows a recorded game after a minute with no input
    Controls controls;
};

// The start-up without a settings file: full screen, no stretch, music on,
// a game paused when the window loses the focus, everything at its usual
// loudness and speed, the view turning, the usual colours, fire and walking
// held, no timer nor ghost, a menu that shows a game when left alone,
// today's controls.
constexpr Settings DEFAULT_SETTINGS = {1, 1, 0, 1, 100, 100, 1, 100, 0, 0, 0, 0, 0, 0, 0, 1, DEFAULT_CONTROLS};
constexpr int VOLUME_MAX = 100;
// The game's speeds, in percent of the usual 60 ticks a second.
constexpr int GAME_SPEED_MIN = 50;
constexpr int GAME_SPEED_MAX = 100;
constexpr int GAME_SPEED_STEP = 10;

// A settings file longer than this is read only this far, and a change that
// would make it longer is not saved.
constexpr std::size_t SETTINGS_FILE_MAX = 4096;
static_assert(SETTINGS_FILE_MAX <= PLAYER_FILE_MAX, "the settings are one of the player's files");
// A longer line is not understood.
constexpr std::size_t SETTINGS_LINE_MAX = 200;
constexpr std::size_t SETTINGS_PATH_SIZE = 1024;

enum SettingKey {
    SETTING_MUSIC,
    SETTING_FULLSCREEN,
    SETTING_STRETCH,
    SETTING_PAUSE_ON_FOCUS_LOSS,
    SETTING_MUSIC_VOLUME,
    SETTING_EFFECTS_VOLUME,
    SETTING_RECORD_GAMES,
    SETTING_GAME_SPEED,
    SETTING_VIEW,
    SETTING_MINIMAP,
    SETTING_COLOURS,
    SETTING_FIRE_MODE,
    SETTING_WALK_MODE,
    SETTING_TIMER,
    SETTING_GHOST,
    SETTING_ATTRACT,
    SETTING_COUNT
};

// Reads settings lines from any bytes over `out`: each understood line sets
// its key, the last one wins; blank lines and lines starting with '#' are
// skipped. A switch reads on or off (yes/no, true/false, 1/0), a volume a
// whole number from 0 to 100, the speed one of 50, 60 ... 100, a choice one
// of its words (view and minimap turning or north, colours standard or safe,
// fire_mode and walk_mode hold or toggle). A keys line
// gives an action one or two keys by name; it is refused when a name is
// unknown or kept by the game (F2, F12), when a key is named twice, by it or by
// an earlier keys line, or when it would leave another action without a key.
// A button line gives an action one controller input, or none. Returns the
// number of lines not understood (unknown key, a value out of range or
// malformed, no '=', too long, or not text); such a line changes nothing.
int parse_settings(const unsigned char *bytes, std::size_t size, Settings *out);

// The file's text for `s`, with a comment line first. Returns its length, or
// 0 when `size` is too small.
std::size_t format_settings(const Settings &s, char *out, std::size_t size);

// The settings file's path from the two variables' values (either may be
// null): $XDG_CONFIG_HOME/crystalcore/settings when it is an absolute path,
// else $HOME/.config/crystalcore/settings. Returns 0, or -1 (and an empty
// `out`) when there is no place for it or the path does not fit.
int settings_path_from(const char *xdg_config_home, const char *home, char *out, std::size_t size);

// Reads the file at `path` over `out`. A missing file leaves `out` as it
// was, silently; an unreadable or empty one, one that is not a regular file,
// or one with lines not understood or cut at SETTINGS_FILE_MAX, keeps what
// could be used and prints one line naming the file on stderr. Never waits
// on a pipe. Returns 0 when the file was missing or read whole and
// understood, -1 after a message.
int read_settings_file(const char *path, Settings *out);

// Writes `s` to `path` through a temporary file in the same folder, flushed
// to the disk and then renamed over the old file, so the file is never left
// half-written; the folders are made when missing. Returns 0, or -1 with
// errno set (the temporary file removed).
int write_settings_file(const char *path, const Settings &s);

// Where the settings of this program are kept (empty: nothing is saved).
// Set up once at start-up.
extern char SettingsPath[SETTINGS_PATH_SIZE];

// Makes SettingsPath from the environment and reads the file into what this
// run remembers (the defaults where the file says nothing).
void load_remembered_settings();

// What this run remembers: the file as read at start-up, with the player's
// changes since; what is saved. The game reads settings_in_force().
const Settings &remembered_settings();

// Remembers one option the player changed in the menu (a switch 0 or 1, a
// volume, a speed), and hands it to the saving thread (store/saves.h), which
// writes it into the file as it is then, with any change an earlier save
// left waiting: each changed key's line replaced or added, every other line
// kept (keys this program does not know too). Returns at once: a frame never
// waits for the disk. A save that fails (another copy holding the lock for a
// second, a file that cannot be read now, a file that would grow past
// SETTINGS_FILE_MAX, a full disk) leaves the file as it was and the change
// for the next save and the end of the run, and costs one line on stderr
// until a save gets through.
void remember_setting(SettingKey key, int value);

// Remembers the controls the player changed, and saves them as
// remember_setting does: every action's keys and button lines together, so
// that the file's controls stay one whole. Controls with an action that has
// no key are not taken (returns -1); else returns 0.
int remember_controls(const Controls &c);

// What this run's command line says over the file, for this run only: -1
// where it says nothing, else the value (--mute is music 0, --fullscreen
// and --window fullscreen 1 and 0, --stretch stretch 1). A change the player
// makes to one of these later wins over it.
struct SettingsOverrides {
    int music;
    int fullscreen;
    int stretch;
};
constexpr SettingsOverrides NO_OVERRIDES = {-1, -1, -1};
void set_settings_overrides(const SettingsOverrides &overrides);

// The settings in force: the remembered ones under this run's command line.
// Everything outside store/ reads the player's choices here.
const Settings &settings_in_force();

// Called after every change the player keeps (remember_setting, with its
// key; remember_controls, with SETTING_COUNT), so that one place outside
// store/ makes it felt: the volumes, the music, the controls.
using SettingsApplier = void (*)(int key);
void apply_settings_with(SettingsApplier apply);

// Saves what waits, waiting up to a second for another copy's lock, and
// returns once the save is made or has failed: for the end of the run, when
// no frame waits on it.
void save_unsaved_settings();

// For the tests: makes `s` what this run remembers, as if the file had said
// it, with nothing waiting to be saved.
void set_remembered_settings(const Settings &s);
