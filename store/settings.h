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
// so neither loses what the other changed.
#pragma once

#include "store/controls.h"
#include "store/key_value.h"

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
    Controls controls;
};

// The start-up without a settings file: full screen, no stretch, music on,
// a game paused when the window loses the focus, everything at its usual
// loudness and speed, today's controls.
constexpr Settings DEFAULT_SETTINGS = {1, 1, 0, 1, 100, 100, 1, 100, DEFAULT_CONTROLS};
constexpr int VOLUME_MAX = 100;
// The game's speeds, in percent of the usual 60 ticks a second.
constexpr int GAME_SPEED_MIN = 50;
constexpr int GAME_SPEED_MAX = 100;
constexpr int GAME_SPEED_STEP = 10;

// A settings file longer than this is read only this far.
constexpr std::size_t SETTINGS_FILE_MAX = 4096;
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
    SETTING_COUNT
};

// Reads settings lines from any bytes over `out`: each understood line sets
// its key, the last one wins; blank lines and lines starting with '#' are
// skipped. A switch reads on or off (yes/no, true/false, 1/0), a volume a
// whole number from 0 to 100, the speed one of 50, 60 ... 100. A keys line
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

// Writes the given key=value lines into the settings file at `path` as it is
// now, under the lock file `path`.lock (flock), tried for at most `wait_ms`
// milliseconds: each key's line is replaced or added, every other line kept
// as it is (keys this program does not know too); a missing, empty or
// unreadable file gets `s` whole around them. Written through a temporary
// file renamed over the old one. Returns 0, or -1 with errno set: EWOULDBLOCK
// when another process held the lock all that time.
int save_setting_lines(const char *path, const KeyValue *lines, std::size_t count, const Settings &s, int wait_ms);

// The settings of this program: where they are kept (empty: nothing is
// saved) and what this run remembers: the file as read at start-up, with the
// player's changes since. Set up once at start-up.
extern char SettingsPath[SETTINGS_PATH_SIZE];
extern Settings RememberedSettings;

// Makes SettingsPath from the environment and reads it into
// RememberedSettings (the defaults where the file says nothing).
void load_remembered_settings();

// Remembers one option the player changed in the menu (a switch 0 or 1, a
// volume, a speed), and saves it into the file at once (save_setting_lines),
// with any change an earlier save left waiting. The game never waits on
// another copy's save in a frame: a lock held for more than a few
// milliseconds costs one line on stderr (until a save gets through again)
// and leaves the change for the next save. The first save that fails
// otherwise prints one line on stderr; after it this run saves nothing more.
void remember_setting(SettingKey key, int value);

// Remembers the controls the player changed, and saves them at once, as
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

// Saves the changes a missed lock left waiting, waiting up to a second for
// the lock: for the end of the run, when no frame waits on it.
void save_unsaved_settings();
