// The remembered settings: the reader of any bytes, the file's place, and a
// writer that never leaves a half-written file.
#include "shell/settings.h"

#include "shell/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char SettingsPath[SETTINGS_PATH_SIZE] = "";
Settings RememberedSettings = DEFAULT_SETTINGS;

// After the first failed save nothing more is tried: a folder that cannot be
// written would otherwise cost a message on every change.
static bool SavingFailed = false;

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
};

// A span of bytes, compared without caring for case; never a C string, so a
// NUL in a line is just a byte that matches nothing.
struct Span {
    const unsigned char *p;
    std::size_t n;
};

static bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

static Span trimmed(Span s)
{
    while (s.n > 0 && is_blank(s.p[0])) {
        ++s.p;
        --s.n;
    }
    while (s.n > 0 && is_blank(s.p[s.n - 1]))
        --s.n;
    return s;
}

static bool same_word(Span s, const char *word)
{
    const std::size_t n = std::strlen(word);
    if (s.n != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = s.p[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}

// 1 or 0 for a value a person would write for on or off; -1 for anything else.
static int switch_value(Span v)
{
    static const char *const on[] = {"on", "yes", "true", "1"};
    static const char *const off[] = {"off", "no", "false", "0"};
    for (const char *w : on)
        if (same_word(v, w))
            return 1;
    for (const char *w : off)
        if (same_word(v, w))
            return 0;
    return -1;
}

// A whole number in [min, max] written with digits alone; -1 for anything else.
static int number_value(Span v, int min, int max)
{
    if (v.n == 0 || v.n > 9)
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < v.n; ++i) {
        if (v.p[i] < '0' || v.p[i] > '9')
            return -1;
        n = n * 10 + (v.p[i] - '0');
    }
    return n >= min && n <= max ? n : -1;
}

// Applies one line; false when it is not understood.
static bool apply_line(Span line, Settings *out)
{
    line = trimmed(line);
    if (line.n == 0 || line.p[0] == '#')
        return true;
    if (line.n > SETTINGS_LINE_MAX)
        return false;
    const void *eq = std::memchr(line.p, '=', line.n);
    if (!eq)
        return false;
    const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char *>(eq) - line.p);
    const Span key = trimmed({line.p, at});
    const Span text = trimmed({line.p + at + 1, line.n - at - 1});
    for (const SettingRule &rule : SettingRules) {
        if (!same_word(key, rule.name))
            continue;
        const int value = rule.is_switch ? switch_value(text) : number_value(text, rule.min, rule.max);
        if (value < 0)
            return false;
        out->*rule.field = value;
        return true;
    }
    return false;
}

int parse_settings(const unsigned char *bytes, std::size_t size, Settings *out)
{
    int bad = 0;
    std::size_t start = 0;
    while (start < size) {
        const void *nl = std::memchr(bytes + start, '\n', size - start);
        const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const unsigned char *>(nl) - bytes) : size;
        if (!apply_line({bytes + start, end - start}, out))
            ++bad;
        start = end + 1;
    }
    return bad;
}

std::size_t format_settings(const Settings &s, char *out, std::size_t size)
{
    std::size_t used = 0;
    int n = std::snprintf(out, size, "# crystalcore: on or off, the volumes from 0 to 100\n");
    for (const SettingRule &rule : SettingRules) {
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return 0;
        used += static_cast<std::size_t>(n);
        const int value = s.*rule.field;
        if (rule.is_switch)
            n = std::snprintf(out + used, size - used, "%s=%s\n", rule.name, value ? "on" : "off");
        else
            n = std::snprintf(out + used, size - used, "%s=%d\n", rule.name, value);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= size - used)
        return 0;
    return used + static_cast<std::size_t>(n);
}

int settings_path_from(const char *xdg_config_home, const char *home, char *out, std::size_t size)
{
    // Relative paths in either are not places (the XDG rules say to ignore them).
    const char *base = nullptr;
    const char *below = nullptr;
    if (xdg_config_home && xdg_config_home[0] == '/') {
        base = xdg_config_home;
        below = "crystalcore/settings";
    } else if (home && home[0] == '/') {
        base = home;
        below = ".config/crystalcore/settings";
    }
    int n = -1;
    if (base) {
        // Without the base's trailing slashes, so that messages name a plain path.
        std::size_t len = std::strlen(base);
        while (len > 0 && base[len - 1] == '/')
            --len;
        if (len <= SETTINGS_PATH_SIZE)
            n = std::snprintf(out, size, "%.*s/%s", static_cast<int>(len), base, below);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        if (size > 0)
            out[0] = '\0';
        return -1;
    }
    return 0;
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

void load_remembered_settings()
{
    RememberedSettings = DEFAULT_SETTINGS;
    SavingFailed = false;
    if (settings_path_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), SettingsPath, sizeof SettingsPath) != 0)
        return;
    read_settings_file(SettingsPath, &RememberedSettings);
}

void remember_setting(SettingKey key, int value)
{
    const SettingRule &rule = SettingRules[key];
    RememberedSettings.*rule.field = value < rule.min ? rule.min : value > rule.max ? rule.max : value;
    if (SettingsPath[0] == '\0' || SavingFailed)
        return;
    if (write_settings_file(SettingsPath, RememberedSettings) != 0) {
        SavingFailed = true;
        std::fprintf(stderr, "crystalcore: cannot save the settings in %s (%s); changes are not remembered\n",
                     SettingsPath, std::strerror(errno));
    }
}
