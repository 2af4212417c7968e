// The remembered settings: the reader of any bytes, the file's place, a
// writer that never leaves a half-written file, and the saving of changed
// keys into the file as another copy of the game may have left it.
#include "store/settings.h"

#include "store/files.h"
#include "store/key_value.h"
#include "store/player_file.h"
#include "store/saves.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

char SettingsPath[SETTINGS_PATH_SIZE] = "";
static Settings RememberedSettings = DEFAULT_SETTINGS;

// What the game hands the saving thread, under HandoverLock: the keys changed
// since the last save that got through, the controls, and the values and the
// path as they were then.
static std::mutex HandoverLock;
static struct {
    bool unsaved[SETTING_COUNT];
    bool controls_unsaved;
    Settings values;
    char path[SETTINGS_PATH_SIZE];
} Shared = {{}, false, DEFAULT_SETTINGS, ""};
// The saving thread's own: what it has said.
static SaveNotes Notes = {};

// How long a save waits for another copy's: it waits on no frame, and a
// save takes milliseconds, but a disk may stall.
static constexpr int LOCK_WAIT_MS = 1000;

// Every key: its name in the file, its field, and the values it takes (a
// switch is written on or off, a choice by the word of its value).
struct SettingRule {
    const char *name;
    int Settings::*field;
    bool is_switch;
    int min, max;
    int step;                   // a value is min plus a multiple of it
    const char *words[2] = {};  // a choice's words for 0 and 1
};
static const SettingRule SettingRules[SETTING_COUNT] = {
    {"music", &Settings::music, true, 0, 1, 1},
    {"fullscreen", &Settings::fullscreen, true, 0, 1, 1},
    {"stretch", &Settings::stretch, true, 0, 1, 1},
    {"pause_on_focus_loss", &Settings::pause_on_focus_loss, true, 0, 1, 1},
    {"music_volume", &Settings::music_volume, false, 0, VOLUME_MAX, 1},
    {"effects_volume", &Settings::effects_volume, false, 0, VOLUME_MAX, 1},
    {"record_games", &Settings::record_games, true, 0, 1, 1},
    {"game_speed", &Settings::game_speed, false, GAME_SPEED_MIN, GAME_SPEED_MAX, GAME_SPEED_STEP},
    {"view", &Settings::north_view, false, 0, 1, 1, {"turning", "north"}},
    {"minimap", &Settings::north_minimap, false, 0, 1, 1, {"turning", "north"}},
    {"colours", &Settings::safe_colours, false, 0, 1, 1, {"standard", "safe"}},
    {"fire_mode", &Settings::fire_toggle, false, 0, 1, 1, {"hold", "toggle"}},
    {"walk_mode", &Settings::walk_toggle, false, 0, 1, 1, {"hold", "toggle"}},
    {"timer", &Settings::timer, true, 0, 1, 1},
    {"ghost", &Settings::ghost, true, 0, 1, 1},
    {"attract", &Settings::attract, true, 0, 1, 1},
};

// The parse of one file: what it sets, and the keys lines, which are
// settled together once every line is read (two actions may swap keys).
struct SettingsParse {
    Settings *out;
    bool keys_given[ACTION_COUNT];
    int keys[ACTION_COUNT][KEYS_PER_ACTION];
    int keys_lines;  // keys lines taken so far
};

// 1 or 0 for a value a person would write for on or off; -1 for anything else.
static int switch_value(TextSpan v)
{
    static const char *const on[] = {"on", "yes", "true", "1"};
    static const char *const off[] = {"off", "no", "false", "0"};
    for (const char *w : on)
        if (span_is(v, w))
            return 1;
    for (const char *w : off)
        if (span_is(v, w))
            return 0;
    return -1;
}

// The action a key of the file names after `prefix` ("keys_fire"), or -1.
static int action_named(TextSpan key, const char *prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (key.n <= n || !span_is({key.p, n}, prefix))
        return -1;
    const TextSpan rest = {key.p + n, key.n - n};
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (span_is(rest, action_file_name(a)))
            return a;
    return -1;
}

// A keys line: the keys the action is to answer, none of them named by
// another action's line.
static bool apply_keys(SettingsParse *parse, int action, TextSpan text)
{
    int keys[KEYS_PER_ACTION];
    if (parse_keys(text.p, text.n, keys) != 0)
        return false;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        if (a == action || !parse->keys_given[a])
            continue;
        for (int mine : keys)
            for (int theirs : parse->keys[a])
                if (mine != 0 && mine == theirs)
                    return false;  // named twice
    }
    parse->keys_given[action] = true;
    for (int i = 0; i < KEYS_PER_ACTION; ++i)
        parse->keys[action][i] = keys[i];
    ++parse->keys_lines;
    return true;
}

// The keys lines over the controls: each named action gets its keys, which
// leave the actions no line named. Returns the number of lines refused: all
// of them when an action would be left without a key.
static int settle_keys(const SettingsParse &parse)
{
    if (parse.keys_lines == 0)
        return 0;
    Controls c = parse.out->controls;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        if (!parse.keys_given[a])
            continue;
        for (int key : parse.keys[a]) {
            const int holder = action_of_key(c, key);
            if (holder >= 0 && !parse.keys_given[holder])
                release_key(&c, key);
        }
    }
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (parse.keys_given[a])
            for (int i = 0; i < KEYS_PER_ACTION; ++i)
                c.keys[a][i] = parse.keys[a][i];
    if (action_without_key(c) >= 0)
        return parse.keys_lines;
    parse.out->controls = c;
    return 0;
}

// The screenshot's partner button: the options button held with it.
static const char SCREENSHOT_PAD_NAME[] = "button_screenshot";

// Applies one key and its value; false when they are not understood.
static bool apply_setting(TextSpan key, TextSpan text, void *context)
{
    SettingsParse *parse = static_cast<SettingsParse *>(context);
    Settings *out = parse->out;
    if (const int action = action_named(key, "keys_"); action >= 0)
        return apply_keys(parse, action, text);
    if (span_is(key, SCREENSHOT_PAD_NAME)) {
        const int input = pad_from_name(reinterpret_cast<const char *>(text.p), text.n);
        if (input == PAD_INPUT_NONE)
            out->controls.screenshot_pad = PAD_INPUT_NONE;
        return input == PAD_INPUT_NONE || bind_screenshot_pad(&out->controls, input) == 0;
    }
    if (const int action = action_named(key, "button_"); action >= 0) {
        const int input = pad_from_name(reinterpret_cast<const char *>(text.p), text.n);
        if (input != PAD_INPUT_NONE && !pad_can_be_bound(input))
            return false;
        int robbed;
        if (input == PAD_INPUT_NONE)
            out->controls.pad[action] = PAD_INPUT_NONE;
        else
            bind_pad(&out->controls, action, input, &robbed);
        return true;
    }
    for (const SettingRule &rule : SettingRules) {
        if (!span_is(key, rule.name))
            continue;
        unsigned long long number = 0;
        int value = -1;
        if (rule.is_switch)
            value = switch_value(text);
        else if (rule.words[0])
            value = span_is(text, rule.words[0]) ? 0 : span_is(text, rule.words[1]) ? 1 : -1;
        else if (span_number(text, static_cast<unsigned long long>(rule.max), &number) &&
                 number >= static_cast<unsigned long long>(rule.min) &&
                 (number - static_cast<unsigned long long>(rule.min)) % static_cast<unsigned>(rule.step) == 0)
            value = static_cast<int>(number);
        if (value < 0)
            return false;
        out->*rule.field = value;
        return true;
    }
    return false;
}

int parse_settings(const unsigned char *bytes, std::size_t size, Settings *out)
{
    SettingsParse parse = {out, {}, {}, 0};
    const int bad = read_key_value_lines(bytes, size, SETTINGS_LINE_MAX, apply_setting, &parse);
    return bad + settle_keys(parse);
}

// A value as the file says it: a switch on or off, a choice by its word, a
// number in digits.
static void format_value(const SettingRule &rule, int value, char *out, std::size_t size)
{
    if (rule.is_switch)
        std::snprintf(out, size, "%s", value ? "on" : "off");
    else if (rule.words[0])
        std::snprintf(out, size, "%s", rule.words[value ? 1 : 0]);
    else
        std::snprintf(out, size, "%d", value);
}

std::size_t format_settings(const Settings &s, char *out, std::size_t size)
{
    std::size_t used = 0;
    int n = std::snprintf(out, size,
                          "# crystalcore: on or off, the volumes from 0 to 100, the speed from 50 to 100 in tens,\n"
                          "# view and minimap turning or north, colours standard or safe, fire_mode and walk_mode\n"
                          "# hold or toggle, one or two keys for each action, and one controller button or none\n");
    for (const SettingRule &rule : SettingRules) {
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return 0;
        used += static_cast<std::size_t>(n);
        char value[16];
        format_value(rule, s.*rule.field, value, sizeof value);
        n = std::snprintf(out + used, size - used, "%s=%s\n", rule.name, value);
    }
    for (int a = 0; a < ACTION_COUNT; ++a) {
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return 0;
        used += static_cast<std::size_t>(n);
        char keys[64];
        if (format_keys(s.controls, a, keys, sizeof keys) == 0)
            keys[0] = '\0';  // no key: a line that reads back as not understood, the default kept
        const char *pad = pad_file_name(s.controls.pad[a]);
        n = std::snprintf(out + used, size - used, "keys_%s=%s\nbutton_%s=%s\n", action_file_name(a), keys,
                          action_file_name(a), pad ? pad : "none");
    }
    if (n < 0 || static_cast<std::size_t>(n) >= size - used)
        return 0;
    used += static_cast<std::size_t>(n);
    const char *partner = pad_file_name(s.controls.screenshot_pad);
    n = std::snprintf(out + used, size - used, "%s=%s\n", SCREENSHOT_PAD_NAME, partner ? partner : "none");
    if (n < 0 || static_cast<std::size_t>(n) >= size - used)
        return 0;
    return used + static_cast<std::size_t>(n);
}

int settings_path_from(const char *xdg_config_home, const char *home, char *out, std::size_t size)
{
    return xdg_file_path(xdg_config_home, home, ".config", "crystalcore/settings", out, size);
}

static int parse_settings_into(const unsigned char *bytes, std::size_t size, void *out)
{
    return parse_settings(bytes, size, static_cast<Settings *>(out));
}

static const PlayerFileKind SettingsFile = {
    "settings",
    SETTINGS_FILE_MAX,
    parse_settings_into,
    "the settings keep their defaults",
    "the settings keep their defaults",
    "what they set keeps its default",
    "the changes",
    false,
};

int read_settings_file(const char *path, Settings *out)
{
    const FileState state = read_player_file(SettingsFile, path, out, true);
    return state == FILE_WHOLE || state == FILE_MISSING ? 0 : -1;
}

int write_settings_file(const char *path, const Settings &s)
{
    char text[SETTINGS_FILE_MAX];
    const std::size_t size = format_settings(s, text, sizeof text);
    if (size == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return write_file_atomically(path, text, size);
}

// One save's lines, and the whole settings for a file that gives nothing to keep.
struct SettingsSave {
    const KeyValue *lines;
    std::size_t count;
    const Settings *values;
};

// The file's text with each saved key's line replaced or added, every other
// line kept as it is (keys this program does not know too); a missing,
// empty or unusable file gets the whole settings around them, so that it
// shows them all.
static int make_settings_text(const PlayerFileText &now, void *context, unsigned char **out, std::size_t *out_size)
{
    const SettingsSave *save = static_cast<const SettingsSave *>(context);
    static char whole[SETTINGS_FILE_MAX];  // the saving thread's; kept off its stack
    const unsigned char *base = now.text;
    std::size_t base_size = now.size;
    if (!base || base_size == 0) {
        base = reinterpret_cast<const unsigned char *>(whole);
        base_size = format_settings(*save->values, whole, sizeof whole);
    }
    return set_key_value_lines(base, base_size, SETTINGS_LINE_MAX, save->lines, save->count, out, out_size);
}

// The lines of one save: the changed keys, and every action's controls.
struct SaveLines {
    static constexpr int MOST = SETTING_COUNT + 2 * ACTION_COUNT + 1;
    KeyValue lines[MOST];
    char names[MOST][32];
    char values[MOST][64];
    std::size_t count;
};

static void add_line(SaveLines *out, const char *name, const char *value)
{
    const std::size_t i = out->count++;
    std::snprintf(out->names[i], sizeof out->names[i], "%s", name);
    std::snprintf(out->values[i], sizeof out->values[i], "%s", value);
    out->lines[i] = {out->names[i], out->values[i]};
}

// On the saving thread: writes every key changed since the last save that
// got through into the file. A failed save leaves them for the next.
static void save_settings_now()
{
    static SaveLines save;  // kept off the stack: a few kilobytes
    static Settings values;
    static char path[SETTINGS_PATH_SIZE];
    bool keys[SETTING_COUNT];
    bool controls = false;
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        for (int k = 0; k < SETTING_COUNT; ++k) {
            keys[k] = Shared.unsaved[k];
            Shared.unsaved[k] = false;
        }
        controls = Shared.controls_unsaved;
        Shared.controls_unsaved = false;
        values = Shared.values;
        std::memcpy(path, Shared.path, sizeof path);
    }
    save.count = 0;
    for (int k = 0; k < SETTING_COUNT; ++k) {
        if (!keys[k])
            continue;
        const SettingRule &rule = SettingRules[k];
        char value[16];
        format_value(rule, values.*rule.field, value, sizeof value);
        add_line(&save, rule.name, value);
    }
    // The controls go together: keys lines are read as one set, and one
    // action's keys line alone could clash with another's the file holds.
    for (int a = 0; controls && a < ACTION_COUNT; ++a) {
        char name[32];
        char text[64];
        if (format_keys(values.controls, a, text, sizeof text) == 0)
            text[0] = '\0';
        std::snprintf(name, sizeof name, "keys_%s", action_file_name(a));
        add_line(&save, name, text);
        const char *pad = pad_file_name(values.controls.pad[a]);
        std::snprintf(name, sizeof name, "button_%s", action_file_name(a));
        add_line(&save, name, pad ? pad : "none");
    }
    if (controls) {
        const char *partner = pad_file_name(values.controls.screenshot_pad);
        add_line(&save, SCREENSHOT_PAD_NAME, partner ? partner : "none");
    }
    if (save.count == 0 || path[0] == '\0')
        return;
    Settings scratch = DEFAULT_SETTINGS;
    SettingsSave context = {save.lines, save.count, &values};
    if (save_player_file(SettingsFile, path, LOCK_WAIT_MS, &scratch, make_settings_text, &context, &Notes) == 0)
        return;
    const std::lock_guard<std::mutex> hold(HandoverLock);
    for (int k = 0; k < SETTING_COUNT; ++k)
        Shared.unsaved[k] = Shared.unsaved[k] || keys[k];
    Shared.controls_unsaved = Shared.controls_unsaved || controls;
}

// Hands the settings as remembered now to the saving thread, with the key
// (or the controls) that changed.
static void hand_over(int key, bool controls)
{
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        if (key >= 0)
            Shared.unsaved[key] = true;
        Shared.controls_unsaved = Shared.controls_unsaved || controls;
        Shared.values = RememberedSettings;
        std::memcpy(Shared.path, SettingsPath, sizeof Shared.path);
    }
    save_soon(save_settings_now);
}

static SettingsOverrides Overrides = NO_OVERRIDES;
static Settings InForce = DEFAULT_SETTINGS;
static SettingsApplier Applier = nullptr;

static void lay_over(int *field, int over)
{
    if (over >= 0)
        *field = over;
}

// The settings in force follow every change of the remembered ones.
static void settings_changed(int key)
{
    InForce = RememberedSettings;
    lay_over(&InForce.music, Overrides.music);
    lay_over(&InForce.fullscreen, Overrides.fullscreen);
    lay_over(&InForce.stretch, Overrides.stretch);
    if (Applier && key >= 0)
        Applier(key);
}

void set_settings_overrides(const SettingsOverrides &overrides)
{
    Overrides = overrides;
    settings_changed(-1);
}

const Settings &settings_in_force()
{
    return InForce;
}

void apply_settings_with(SettingsApplier apply)
{
    Applier = apply;
}

void load_remembered_settings()
{
    // A save asked before stays the file's it was asked for.
    wait_for_saves();
    RememberedSettings = DEFAULT_SETTINGS;
    Notes = {};
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        for (bool &u : Shared.unsaved)
            u = false;
        Shared.controls_unsaved = false;
    }
    if (settings_path_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), SettingsPath, sizeof SettingsPath) == 0)
        read_settings_file(SettingsPath, &RememberedSettings);
    settings_changed(-1);
}

void remember_setting(SettingKey key, int value)
{
    const SettingRule &rule = SettingRules[key];
    RememberedSettings.*rule.field = value < rule.min ? rule.min : value > rule.max ? rule.max : value;
    // The player's own choice wins over the command line's from now on.
    if (key == SETTING_MUSIC)
        Overrides.music = -1;
    else if (key == SETTING_FULLSCREEN)
        Overrides.fullscreen = -1;
    else if (key == SETTING_STRETCH)
        Overrides.stretch = -1;
    hand_over(key, false);
    settings_changed(key);
}

int remember_controls(const Controls &c)
{
    if (action_without_key(c) >= 0)
        return -1;
    RememberedSettings.controls = c;
    hand_over(-1, true);
    settings_changed(SETTING_COUNT);
    return 0;
}

void save_unsaved_settings()
{
    save_soon(save_settings_now);
    wait_for_saves();
}

const Settings &remembered_settings()
{
    return RememberedSettings;
}

void set_remembered_settings(const Settings &s)
{
    RememberedSettings = s;
    settings_changed(-1);
}
