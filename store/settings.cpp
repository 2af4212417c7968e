// The remembered settings: the reader of any bytes, the file's place, a
// writer that never leaves a half-written file, and the saving of changed
// keys into the file as another copy of the game may have left it.
#include "store/settings.h"

#include "store/files.h"
#include "store/key_value.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char SettingsPath[SETTINGS_PATH_SIZE] = "";
Settings RememberedSettings = DEFAULT_SETTINGS;

// After the first failed save nothing more is tried: a folder that cannot be
// written would otherwise cost a message on every change.
static bool SavingFailed = false;
// The keys changed since the last save that got through.
static bool Unsaved[SETTING_COUNT] = {};
// A lock missed costs one line until a save gets through again.
static bool LockMissReported = false;

// How long a save may wait for another copy's save: a few milliseconds in a
// frame; at the end of the run, when nothing waits on it, a second.
static constexpr int LOCK_WAIT_IN_FRAME_MS = 4;
static constexpr int LOCK_WAIT_AT_END_MS = 1000;

// Every key: its name in the file, its field, and the values it takes (a
// switch is written on or off).
struct SettingRule {
    const char *name;
    int Settings::*field;
    bool is_switch;
    int min, max;
};
static const SettingRule SettingRules[SETTING_COUNT] = {
    {"music", &Settings::music, true, 0, 1},
    {"fullscreen", &Settings::fullscreen, true, 0, 1},
    {"stretch", &Settings::stretch, true, 0, 1},
    {"pause_on_focus_loss", &Settings::pause_on_focus_loss, true, 0, 1},
    {"music_volume", &Settings::music_volume, false, 0, VOLUME_MAX},
    {"effects_volume", &Settings::effects_volume, false, 0, VOLUME_MAX},
    {"record_games", &Settings::record_games, true, 0, 1},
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

// Applies one key and its value; false when they are not understood.
static bool apply_setting(TextSpan key, TextSpan text, void *context)
{
    Settings *out = static_cast<Settings *>(context);
    for (const SettingRule &rule : SettingRules) {
        if (!span_is(key, rule.name))
            continue;
        unsigned long long number = 0;
        int value = -1;
        if (rule.is_switch)
            value = switch_value(text);
        else if (span_number(text, static_cast<unsigned long long>(rule.max), &number) &&
                 number >= static_cast<unsigned long long>(rule.min))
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
    return read_key_value_lines(bytes, size, SETTINGS_LINE_MAX, apply_setting, out);
}

// A value as the file says it: a switch on or off, a number in digits.
static void format_value(const SettingRule &rule, int value, char *out, std::size_t size)
{
    if (rule.is_switch)
        std::snprintf(out, size, "%s", value ? "on" : "off");
    else
        std::snprintf(out, size, "%d", value);
}

std::size_t format_settings(const Settings &s, char *out, std::size_t size)
{
    std::size_t used = 0;
    int n = std::snprintf(out, size, "# crystalcore: on or off, the volumes from 0 to 100\n");
    for (const SettingRule &rule : SettingRules) {
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return 0;
        used += static_cast<std::size_t>(n);
        char value[16];
        format_value(rule, s.*rule.field, value, sizeof value);
        n = std::snprintf(out + used, size - used, "%s=%s\n", rule.name, value);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= size - used)
        return 0;
    return used + static_cast<std::size_t>(n);
}

int settings_path_from(const char *xdg_config_home, const char *home, char *out, std::size_t size)
{
    return xdg_file_path(xdg_config_home, home, ".config", "crystalcore/settings", out, size);
}

int read_settings_file(const char *path, Settings *out)
{
    FileRead file;
    if (read_file_bounded(path, SETTINGS_FILE_MAX, &file) != 0) {
        if (errno == ENOENT)
            return 0;
        if (errno == EINVAL)
            std::fprintf(stderr,
                         "crystalcore: the settings file %s is not a regular file; the settings keep their defaults\n",
                         path);
        else
            std::fprintf(stderr,
                         "crystalcore: cannot read the settings file %s (%s); the settings keep their defaults\n", path,
                         std::strerror(errno));
        return -1;
    }
    int result = 0;
    if (file.cut) {
        // Only whole lines from the part that is read.
        std::size_t whole = file.size;
        while (whole > 0 && file.data[whole - 1] != '\n')
            --whole;
        parse_settings(file.data, whole, out);
        std::fprintf(
            stderr, "crystalcore: the settings file %s is longer than %zu bytes; only the lines before that are used\n",
            path, SETTINGS_FILE_MAX);
        result = -1;
    } else if (file.size == 0) {
        // Nothing in it at all: more likely a file cut short than a choice.
        std::fprintf(stderr, "crystalcore: the settings file %s is empty; the settings keep their defaults\n", path);
        result = -1;
    } else if (const int bad = parse_settings(file.data, file.size, out); bad > 0) {
        std::fprintf(stderr, "crystalcore: the settings file %s has %d line%s that %s not understood; %s\n", path, bad,
                     bad == 1 ? "" : "s", bad == 1 ? "is" : "are", "what they set keeps its default");
        result = -1;
    }
    std::free(file.data);
    return result;
}

int write_settings_file(const char *path, const Settings &s)
{
    char text[512];
    const std::size_t size = format_settings(s, text, sizeof text);
    if (size == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return write_file_atomically(path, text, size);
}

int save_setting_lines(const char *path, const KeyValue *lines, std::size_t count, const Settings &s, int wait_ms)
{
    char lock[SETTINGS_PATH_SIZE + 8];
    if (std::snprintf(lock, sizeof lock, "%s.lock", path) >= static_cast<int>(sizeof lock)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int held = lock_file(lock, wait_ms);
    if (held < 0)
        return -1;
    // The file as it is now: another copy may have saved since this one read it.
    FileRead file = {nullptr, 0, false};
    const bool read = read_file_bounded(path, SETTINGS_FILE_MAX, &file) == 0;
    char whole[512];
    const unsigned char *base = file.data;
    std::size_t base_size = file.size;
    if (read && file.cut) {
        // Only whole lines from the part that is read, as the reader uses them.
        while (base_size > 0 && base[base_size - 1] != '\n')
            --base_size;
    }
    if (!read || base_size == 0) {
        // Nothing to keep: the whole settings, so that the file shows them all.
        base = reinterpret_cast<const unsigned char *>(whole);
        base_size = format_settings(s, whole, sizeof whole);
    }
    unsigned char *text = nullptr;
    std::size_t size = 0;
    int result = set_key_value_lines(base, base_size, SETTINGS_LINE_MAX, lines, count, &text, &size);
    std::free(file.data);
    if (result == 0)
        result = write_file_atomically(path, text, size);
    const int why = errno;
    std::free(text);
    unlock_file(held);
    errno = why;
    return result;
}

// Saves every key changed since the last save into the file.
static void save_settings(int wait_ms)
{
    if (SettingsPath[0] == '\0' || SavingFailed)
        return;
    KeyValue lines[SETTING_COUNT];
    char values[SETTING_COUNT][16];
    std::size_t count = 0;
    for (int k = 0; k < SETTING_COUNT; ++k) {
        if (!Unsaved[k])
            continue;
        const SettingRule &rule = SettingRules[k];
        format_value(rule, RememberedSettings.*rule.field, values[count], sizeof values[count]);
        lines[count] = {rule.name, values[count]};
        ++count;
    }
    if (count == 0)
        return;
    if (save_setting_lines(SettingsPath, lines, count, RememberedSettings, wait_ms) == 0) {
        for (bool &u : Unsaved)
            u = false;
        LockMissReported = false;
    } else if (errno == EWOULDBLOCK) {
        if (!LockMissReported)
            std::fprintf(stderr,
                         "crystalcore: another crystalcore is saving the settings in %s; this change waits for the "
                         "next save\n",
                         SettingsPath);
        LockMissReported = true;
    } else {
        SavingFailed = true;
        std::fprintf(stderr, "crystalcore: cannot save the settings in %s (%s); changes are not remembered\n",
                     SettingsPath, std::strerror(errno));
    }
}

void load_remembered_settings()
{
    RememberedSettings = DEFAULT_SETTINGS;
    SavingFailed = false;
    LockMissReported = false;
    for (bool &u : Unsaved)
        u = false;
    if (settings_path_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), SettingsPath, sizeof SettingsPath) != 0)
        return;
    read_settings_file(SettingsPath, &RememberedSettings);
}

void remember_setting(SettingKey key, int value)
{
    const SettingRule &rule = SettingRules[key];
    RememberedSettings.*rule.field = value < rule.min ? rule.min : value > rule.max ? rule.max : value;
    Unsaved[key] = true;
    save_settings(LOCK_WAIT_IN_FRAME_MS);
}

void save_unsaved_settings()
{
    save_settings(LOCK_WAIT_AT_END_MS);
}
