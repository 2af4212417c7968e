// The remembered settings: the reader on any bytes, the file's place from
// the environment, the file read in every bad shape it can take, and the
// writer that never leaves a half-written file. A change is saved into the
// file a link names, never into a file longer than is read back, never over
// a file that cannot be read now, and a save that fails is tried again. Two
// copies of the game with one home: a change is written into the file as the
// other left it, keeping its changes and the lines this program does not
// know, and two processes changing settings at once lose no change.
#include "store/files.h"
#include "store/saves.h"
#include "store/settings.h"
#include "support/headless.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Found by argument lookup, so beside Settings in the global namespace.
static bool operator==(const Settings &a, const Settings &b)
{
    return a.music == b.music && a.fullscreen == b.fullscreen && a.stretch == b.stretch &&
           a.pause_on_focus_loss == b.pause_on_focus_loss && a.music_volume == b.music_volume &&
           a.effects_volume == b.effects_volume && a.record_games == b.record_games && a.game_speed == b.game_speed &&
           a.north_view == b.north_view && a.north_minimap == b.north_minimap && a.safe_colours == b.safe_colours &&
           a.fire_toggle == b.fire_toggle && a.walk_toggle == b.walk_toggle && a.timer == b.timer &&
           a.ghost == b.ghost && a.attract == b.attract &&
           std::memcmp(&a.controls, &b.controls, sizeof a.controls) == 0;
}

static std::ostream &operator<<(std::ostream &out, const Settings &s)
{
    return out << "music=" << s.music << " fullscreen=" << s.fullscreen << " stretch=" << s.stretch
               << " pause_on_focus_loss=" << s.pause_on_focus_loss << " music_volume=" << s.music_volume
               << " effects_volume=" << s.effects_volume << " record_games=" << s.record_games
               << " game_speed=" << s.game_speed << " north_view=" << s.north_view
               << " north_minimap=" << s.north_minimap << " safe_colours=" << s.safe_colours
               << " fire_toggle=" << s.fire_toggle << " walk_toggle=" << s.walk_toggle << " timer=" << s.timer
               << " ghost=" << s.ghost << " attract=" << s.attract;
}

// The menu's three options as given, the rest at their defaults.
static Settings S(int music, int fullscreen, int stretch, int pause = 1, int music_volume = 100,
                  int effects_volume = 100, int record_games = 1)
{
    Settings s = DEFAULT_SETTINGS;
    s.music = music;
    s.fullscreen = fullscreen;
    s.stretch = stretch;
    s.pause_on_focus_loss = pause;
    s.music_volume = music_volume;
    s.effects_volume = effects_volume;
    s.record_games = record_games;
    return s;
}

// The defaults with the five accessibility choices as given.
static Settings A(int north_view, int north_minimap, int safe_colours, int fire_toggle, int walk_toggle)
{
    Settings s = DEFAULT_SETTINGS;
    s.north_view = north_view;
    s.north_minimap = north_minimap;
    s.safe_colours = safe_colours;
    s.fire_toggle = fire_toggle;
    s.walk_toggle = walk_toggle;
    return s;
}

// The defaults with the run's switches as given: the timer, the ghost, the menu's show.
static Settings runs(int timer, int ghost, int attract)
{
    Settings s = DEFAULT_SETTINGS;
    s.timer = timer;
    s.ghost = ghost;
    s.attract = attract;
    return s;
}

namespace {

TEST(SettingsReader, UsesEveryLineItUnderstandsAndCountsTheRest)
{
    struct Case {
        std::string bytes;
        Settings expected;
        int bad;
    };
    const Case cases[] = {
        {"", S(1, 1, 0), 0},
        {"music=off\n", S(0, 1, 0), 0},
        {"music=off\nfullscreen=off\nstretch=on\n", S(0, 0, 1), 0},
        {"  Music =  OFF \r\nSTRETCH\t=\tYes\r\n", S(0, 1, 1), 0},  // spaces, case, CRLF
        {"fullscreen=no\nstretch=true\nmusic=0", S(0, 0, 1), 0},    // no line feed at the end
        {"# a comment=off\n\n   \n#music=off\nstretch=1\n", S(1, 1, 1), 0},
        {"music=off\nmusic=on\n", S(1, 1, 0), 0},   // the last one wins
        {"music=loud\n", S(1, 1, 0), 1},            // unknown value
        {"volume=3\nstretch=on\n", S(1, 1, 1), 1},  // unknown key
        {"music\n", S(1, 1, 0), 1},
        {"=on\n", S(1, 1, 0), 1},
        {"music=\n", S(1, 1, 0), 1},
        {"music=on=off\n", S(1, 1, 0), 1},
        {"stretch=on\nbogus\nmusic=off\n", S(0, 1, 1), 1},
        {std::string("mu\0sic=off\nstretch=on\n", 22), S(1, 1, 1), 1},  // a NUL inside a line
        {std::string("music=off\0\n", 11), S(1, 1, 0), 1},
        {"music=" + std::string(SETTINGS_LINE_MAX, ' ') + "off\n", S(1, 1, 0), 1},  // too long
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), S(1, 1, 0), 3},
        {"\xff\xfe\nmusic=off\n", S(0, 1, 0), 1},
        {"pause_on_focus_loss=off\n", S(1, 1, 0, 0), 0},
        {"music_volume=40\neffects_volume=0\n", S(1, 1, 0, 1, 40, 0), 0},
        {"  Music_Volume =  7 \r\nEFFECTS_VOLUME=100\n", S(1, 1, 0, 1, 7, 100), 0},
        {"music_volume=101\n", S(1, 1, 0), 1},  // out of range: the default stays
        {"effects_volume=-1\n", S(1, 1, 0), 1},
        {"music_volume=5x\nstretch=on\n", S(1, 1, 1), 1},
        {"music_volume=\n", S(1, 1, 0), 1},
        {"music_volume=0040\n", S(1, 1, 0, 1, 40), 0},
        {"music_volume=on\n", S(1, 1, 0), 1},  // a switch's word for a number
        {"pause_on_focus_loss=50\n", S(1, 1, 0), 1},
        {"music_volume=99999999999999999999\n", S(1, 1, 0), 1},
        {"record_games=off\n", S(1, 1, 0, 1, 100, 100, 0), 0},
        {"record_games=7\n", S(1, 1, 0), 1},
        {"view=north\nminimap=north\ncolours=safe\n", A(1, 1, 1, 0, 0), 0},
        {"fire_mode=toggle\nwalk_mode=Toggle\n", A(0, 0, 0, 1, 1), 0},  // a choice's word in any case
        {"view=turning\nminimap=turning\ncolours=standard\nfire_mode=hold\nwalk_mode=hold\n", A(0, 0, 0, 0, 0), 0},
        {"view=on\n", S(1, 1, 0), 1},        // a switch's word for a choice
        {"view=1\n", S(1, 1, 0), 1},         // a number for a choice
        {"colours=north\n", S(1, 1, 0), 1},  // another choice's word
        {"fire_mode=\n", S(1, 1, 0), 1},
        {"timer=on\nghost=yes\nattract=off\n", runs(1, 1, 0), 0},
        {"timer=1\nattract=on\n", runs(1, 0, 1), 0},
        {"ghost=sometimes\ntimer=2\n", runs(0, 0, 1), 2},
    };
    for (const Case &c : cases) {
        Settings s = DEFAULT_SETTINGS;
        const int bad = parse_settings(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), &s);
        EXPECT_EQ(s, c.expected) << c.bytes;
        EXPECT_EQ(bad, c.bad) << c.bytes;
    }
}

TEST(SettingsReader, ReadsBackEverythingTheWriterWrites)
{
    for (int bits = 0; bits < 16; ++bits) {
        Settings s =
            S(bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1, bits * 6, 100 - bits, (bits >> 1) & 1);
        s.north_view = bits & 1;
        s.north_minimap = (bits >> 1) & 1;
        s.safe_colours = (bits >> 2) & 1;
        s.fire_toggle = (bits >> 3) & 1;
        s.walk_toggle = (bits >> 2) & 1;
        s.timer = bits & 1;
        s.ghost = (bits >> 2) & 1;
        s.attract = (bits >> 3) & 1;
        char text[SETTINGS_FILE_MAX];
        const std::size_t n = format_settings(s, text, sizeof text);
        ASSERT_GT(n, 0u);
        Settings back = S(7, 7, 7, 7, 7, 7, 7);
        EXPECT_EQ(parse_settings(reinterpret_cast<const unsigned char *>(text), n, &back), 0) << text;
        EXPECT_EQ(back, s) << text;
    }
    char small[16];
    EXPECT_EQ(format_settings(DEFAULT_SETTINGS, small, sizeof small), 0u);
}

TEST(SettingsPlace, ComesFromTheEnvironment)
{
    const std::string long_dir = "/" + std::string(SETTINGS_PATH_SIZE, 'd');
    struct Case {
        const char *xdg, *home;
        const char *expected;  // null: no place
    };
    const Case cases[] = {
        {"/cfg", "/home/me", "/cfg/crystalcore/settings"},
        {nullptr, "/home/me", "/home/me/.config/crystalcore/settings"},
        {"", "/home/me", "/home/me/.config/crystalcore/settings"},
        {"relative/cfg", "/home/me", "/home/me/.config/crystalcore/settings"},
        {"/cfg", nullptr, "/cfg/crystalcore/settings"},
        {"/cfg//", nullptr, "/cfg/crystalcore/settings"},
        {nullptr, "/", "/.config/crystalcore/settings"},
        {nullptr, nullptr, nullptr},
        {"", "", nullptr},
        {nullptr, "relative", nullptr},
        {long_dir.c_str(), "/home/me", nullptr},
        {nullptr, long_dir.c_str(), nullptr},
    };
    for (const Case &c : cases) {
        char out[SETTINGS_PATH_SIZE] = "stale";
        const int r = settings_path_from(c.xdg, c.home, out, sizeof out);
        if (c.expected) {
            EXPECT_EQ(r, 0) << (c.xdg ? c.xdg : "(null)");
            EXPECT_STREQ(out, c.expected);
        } else {
            EXPECT_EQ(r, -1) << (c.xdg ? c.xdg : "(null)");
            EXPECT_STREQ(out, "");
        }
    }
}

std::vector<std::string> files_in(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

int lines_in(const std::string &text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// The settings file in every shape a disk can hand over: what is usable is
// used, the rest keeps its default, and one line on stderr names the file;
// nothing waits, nothing crashes.
TEST(SettingsFile, EveryBadFileKeepsWhatItCanAndSaysSoOnce)
{
    struct Case {
        const char *what;
        void (*make)(const std::string &path);
        Settings expected;
        bool message;
    };
    const Case cases[] = {
        {"missing", [](const std::string &) {}, S(1, 1, 0), false},
        {"good", [](const std::string &p) { write_file(p, "music=off\nstretch=on\n"); }, S(0, 1, 1), false},
        {"empty", [](const std::string &p) { write_file(p, ""); }, S(1, 1, 0), true},
        {"partly invalid", [](const std::string &p) { write_file(p, "fullscreen=off\nmusic=maybe\n"); }, S(1, 0, 0),
         true},
        {"binary",
         [](const std::string &p) {
             write_file(p, std::string("\x7f"
                                       "ELF\x02\x01\x01\0\0\0\n\x03\0>\0",
                                       15));
         },
         S(1, 1, 0), true},
        {"oversized",
         [](const std::string &p) {
             write_file(p, "music=off\n" + std::string(SETTINGS_FILE_MAX, '#') + "\nstretch=on\n");
         },
         S(0, 1, 0), true},
        {"cut inside a line at the limit",
         [](const std::string &p) { write_file(p, std::string(SETTINGS_FILE_MAX - 8, '\n') + "stretch=on\n"); },
         S(1, 1, 0), true},
        {"a directory", [](const std::string &p) { mkdir(p.c_str(), 0700); }, S(1, 1, 0), true},
        {"a pipe", [](const std::string &p) { mkfifo(p.c_str(), 0600); }, S(1, 1, 0), true},
        {"a symbolic link loop", [](const std::string &p) { symlink(p.c_str(), p.c_str()); }, S(1, 1, 0), true},
        {"an endless device", [](const std::string &p) { symlink("/dev/zero", p.c_str()); }, S(1, 1, 0), true},
        {"a link to nothing", [](const std::string &p) { symlink("/nonexistent/settings", p.c_str()); }, S(1, 1, 0),
         false},
    };
    for (const Case &c : cases) {
        const std::string path = make_scratch_dir("settings") + "settings";
        c.make(path);
        Settings s = DEFAULT_SETTINGS;
        testing::internal::CaptureStderr();
        const int r = read_settings_file(path.c_str(), &s);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s, c.expected) << c.what;
        EXPECT_EQ(r, c.message ? -1 : 0) << c.what;
        if (c.message) {
            EXPECT_EQ(lines_in(err), 1) << c.what << ": " << err;
            EXPECT_NE(err.find(path), std::string::npos) << c.what << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.what;
        }
    }
    // A path through a regular file: not a place a file can be.
    const std::string blocked = make_scratch_dir("settings") + "file";
    write_file(blocked, "x");
    Settings s = DEFAULT_SETTINGS;
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_settings_file((blocked + "/settings").c_str(), &s), -1);
    EXPECT_EQ(lines_in(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(s, DEFAULT_SETTINGS);
}

TEST(SettingsFile, IsWrittenWholeIntoFoldersMadeOnTheWay)
{
    const std::string top = make_scratch_dir("settings");
    const std::string dir = top + "a/b/crystalcore";
    const std::string path = dir + "/settings";
    ASSERT_EQ(write_settings_file(path.c_str(), S(0, 1, 1)), 0) << std::strerror(errno);
    Settings back = DEFAULT_SETTINGS;
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_settings_file(path.c_str(), &back), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(back, S(0, 1, 1));
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"settings"}) << "a temporary file was left";

    // A second write replaces the file by its name: a link to the old file
    // keeps the old text whole, so the file was never rewritten in place.
    const std::string old_link = top + "old";
    ASSERT_EQ(link(path.c_str(), old_link.c_str()), 0);
    ASSERT_EQ(write_settings_file(path.c_str(), S(1, 0, 0)), 0);
    Settings old = DEFAULT_SETTINGS, now = DEFAULT_SETTINGS;
    read_settings_file(old_link.c_str(), &old);
    read_settings_file(path.c_str(), &now);
    EXPECT_EQ(old, S(0, 1, 1));
    EXPECT_EQ(now, S(1, 0, 0));
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"settings"});
}

TEST(SettingsFile, APlaceThatCannotBeWrittenFailsCleanly)
{
    struct Case {
        const char *what;
        std::string path;
        void (*make)(const std::string &top);
        std::string left;  // the folder that must hold nothing new
    };
    const std::string top = make_scratch_dir("settings");
    const Case cases[] = {
        {"a file where a folder must be", top + "file/crystalcore/settings",
         [](const std::string &t) { write_file(t + "file", "x"); }, top},
        {"a folder where the file must be", top + "dir/crystalcore/settings",
         [](const std::string &t) {
             for (const char *d : {"dir", "dir/crystalcore", "dir/crystalcore/settings"})
                 mkdir((t + d).c_str(), 0700);
         },
         top + "dir/crystalcore"},
        {"a relative path", "settings", [](const std::string &) {}, top},
    };
    for (const Case &c : cases) {
        c.make(top);
        const std::vector<std::string> before = files_in(c.left);
        errno = 0;
        EXPECT_EQ(write_settings_file(c.path.c_str(), DEFAULT_SETTINGS), -1) << c.what;
        EXPECT_NE(errno, 0) << c.what;
        EXPECT_EQ(files_in(c.left), before) << c.what << ": something was left behind";
    }
}

// What the program remembers: the path from the environment, and a change in
// the menu saved at once; a place that cannot be written costs one message
// and no further tries.
TEST(RememberedSettings, LoadFromTheEnvironmentAndSaveEachChange)
{
    const std::string cfg = make_scratch_dir("settings");
    ASSERT_EQ(mkdir((cfg + "crystalcore").c_str(), 0700), 0);
    write_file(cfg + "crystalcore/settings", "music=off\n");
    setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
    load_remembered_settings();
    EXPECT_EQ(std::string(SettingsPath), cfg + "crystalcore/settings");
    EXPECT_EQ(remembered_settings(), S(0, 1, 0));

    remember_setting(SETTING_STRETCH, 1);
    wait_for_saves();
    Settings back = DEFAULT_SETTINGS;
    read_settings_file(SettingsPath, &back);
    EXPECT_EQ(back, S(0, 1, 1)) << "the other settings must stay as remembered";

    // A blocked place: one line for the first failed save, none for the
    // tries after it; once the place can be written, all that waited is saved.
    const std::string blocked = make_scratch_dir("settings") + "file";
    write_file(blocked, "x");
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    testing::internal::CaptureStderr();
    load_remembered_settings();
    const std::string at_start = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(at_start), 1) << at_start;
    testing::internal::CaptureStderr();
    remember_setting(SETTING_MUSIC, 0);
    wait_for_saves();
    remember_setting(SETTING_MUSIC, 1);
    wait_for_saves();
    remember_setting(SETTING_FULLSCREEN, 0);
    wait_for_saves();
    const std::string saving = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(saving), 1) << saving;
    EXPECT_NE(saving.find(blocked), std::string::npos) << saving;
    EXPECT_EQ(remembered_settings(), S(1, 0, 0));
    ASSERT_EQ(unlink(blocked.c_str()), 0);
    testing::internal::CaptureStderr();
    save_unsaved_settings();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    back = DEFAULT_SETTINGS;
    EXPECT_EQ(read_settings_file((blocked + "/crystalcore/settings").c_str(), &back), 0);
    EXPECT_EQ(back, S(1, 0, 0));

    // No place at all: nothing is read or saved, silently.
    unsetenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    unsetenv("HOME");
    testing::internal::CaptureStderr();
    load_remembered_settings();
    remember_setting(SETTING_MUSIC, 0);
    wait_for_saves();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(SettingsPath, "");
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
}

// Keys written into a file's text: the first line of each is replaced, its
// later lines go, a missing one is added at the end, and every other line
// stays byte for byte (comments, other keys, lines not understood, CRLF).
TEST(SettingLines, ReplaceOrAddTheGivenKeysAndKeepEveryOtherLine)
{
    const KeyValue music_off = {"music", "off"};
    const KeyValue both[] = {{"music", "off"}, {"speed", "3"}};
    const std::string long_line = "music=" + std::string(SETTINGS_LINE_MAX, ' ') + "on\n";
    const struct {
        const char *what;
        std::string before;
        const KeyValue *lines;
        std::size_t count;
        std::string after;
    } cases[] = {
        {"an empty file", "", &music_off, 1, "music=off\n"},
        {"replaced in place", "# mine\nmusic=on\nstretch=on\n", &music_off, 1, "# mine\nmusic=off\nstretch=on\n"},
        {"added at the end", "stretch=on\n", &music_off, 1, "stretch=on\nmusic=off\n"},
        {"added after a last line without its line feed", "stretch=on", &music_off, 1, "stretch=on\nmusic=off\n"},
        {"any case and blanks", "  MUSIC = on \r\nstretch=on\r\n", &music_off, 1, "music=off\nstretch=on\r\n"},
        {"later lines of the key go", "music=on\nstretch=on\nmusic=on\n", &music_off, 1, "music=off\nstretch=on\n"},
        {"a value not understood is replaced too", "music=loud\n", &music_off, 1, "music=off\n"},
        {"comments, unknown keys and junk kept", "#music=on\nkey_fire=ctrl\nbogus\n\xff\xfe\n", &music_off, 1,
         "#music=on\nkey_fire=ctrl\nbogus\n\xff\xfe\nmusic=off\n"},
        {"a line too long is no key's", long_line, &music_off, 1, long_line + "music=off\n"},
        {"a NUL in a line is a byte like any", std::string("mu\0sic=on\n", 10), &music_off, 1,
         std::string("mu\0sic=on\nmusic=off\n", 20)},
        {"several keys", "speed=1\nmusic=on\n", both, 2, "speed=3\nmusic=off\n"},
    };
    for (const auto &c : cases) {
        unsigned char *out = nullptr;
        std::size_t n = 0;
        ASSERT_EQ(set_key_value_lines(reinterpret_cast<const unsigned char *>(c.before.data()), c.before.size(),
                                      SETTINGS_LINE_MAX, c.lines, c.count, &out, &n),
                  0)
            << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), n), c.after) << c.what;
        std::free(out);
    }
}

// A fresh settings folder, named by XDG_CONFIG_HOME, with the game's folder
// in it; returns the file's path.
std::string fresh_settings_home()
{
    const std::string cfg = make_scratch_dir("settings");
    setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
    mkdir((cfg + "crystalcore").c_str(), 0700);
    return cfg + "crystalcore/settings";
}

// Another copy of the game changed the file after this run read it: this
// run's change goes into the file as it is then, the other's change and the
// lines this program does not know stay as they are.
TEST(RememberedSettings, AChangeKeepsWhatAnotherCopySaved)
{
    const std::string path = fresh_settings_home();
    load_remembered_settings();
    ASSERT_TRUE(write_file(path, "# mine\nmusic=off\nfullscreen=on\nkey_fire = Control\nmusic_volume=40\n"));
    testing::internal::CaptureStderr();
    remember_setting(SETTING_FULLSCREEN, 0);
    remember_setting(SETTING_STRETCH, 1);
    wait_for_saves();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_file(path), "# mine\nmusic=off\nfullscreen=off\nkey_fire = Control\nmusic_volume=40\nstretch=on\n");

    // Removed meanwhile: the whole of this run's settings, with the change.
    ASSERT_EQ(unlink(path.c_str()), 0);
    remember_setting(SETTING_MUSIC, 0);
    wait_for_saves();
    Settings back = DEFAULT_SETTINGS;
    EXPECT_EQ(read_settings_file(path.c_str(), &back), 0);
    EXPECT_EQ(back, S(0, 0, 1));
    unsetenv("XDG_CONFIG_HOME");
}

// The controls are saved as one whole, every action's keys and button lines
// together (keys lines are read as a set), into the file as another copy
// left it: its other changes stay.
TEST(RememberedSettings, ControlsAreSavedWholeBesideAnotherCopysChanges)
{
    const std::string path = fresh_settings_home();
    load_remembered_settings();
    ASSERT_TRUE(write_file(path, "music=off\nkeys_fire=lcontrol\nkeys_walk_forward=rcontrol\ngame_speed=70\n"));
    Controls c = DEFAULT_CONTROLS;
    int robbed = -1;
    ASSERT_EQ(bind_key(&c, ACTION_FIRE, key_from_name("space", 5), &robbed), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(remember_controls(c), 0);
    wait_for_saves();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string text = read_file(path);
    Settings back = DEFAULT_SETTINGS;
    EXPECT_EQ(parse_settings(reinterpret_cast<const unsigned char *>(text.data()), text.size(), &back), 0) << text;
    EXPECT_EQ(back.music, 0) << text;
    EXPECT_EQ(back.game_speed, 70) << text;
    EXPECT_EQ(std::memcmp(&back.controls, &c, sizeof c), 0) << text;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        EXPECT_NE(text.find(std::string("keys_") + action_file_name(a) + "="), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("button_") + action_file_name(a) + "="), std::string::npos) << text;
    }
    unsetenv("XDG_CONFIG_HOME");
}

// Another copy holding the lock for longer than a save waits: no frame waits
// for it, one line says so however many changes it misses, and nothing is
// lost: the next change, or the end of the run, saves all that waited.
TEST(RememberedSettings, ALockHeldElsewhereCostsOneLineAndLosesNothing)
{
    const std::string path = fresh_settings_home();
    load_remembered_settings();
    const int held = lock_file((path + ".lock").c_str(), 0);
    ASSERT_GE(held, 0);
    testing::internal::CaptureStderr();
    remember_setting(SETTING_MUSIC, 0);
    remember_setting(SETTING_STRETCH, 1);
    wait_for_saves();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(err), 1) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0) << "written while the lock was held";
    unlock_file(held);

    remember_setting(SETTING_FULLSCREEN, 0);
    wait_for_saves();
    Settings back = DEFAULT_SETTINGS;
    read_settings_file(path.c_str(), &back);
    EXPECT_EQ(back, S(0, 0, 1)) << "the changes that waited were saved with the next";

    const int again = lock_file((path + ".lock").c_str(), 0);
    ASSERT_GE(again, 0);
    testing::internal::CaptureStderr();
    remember_setting(SETTING_MUSIC, 1);
    wait_for_saves();
    unlock_file(again);
    save_unsaved_settings();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(err), 1) << err;
    read_settings_file(path.c_str(), &back);
    EXPECT_EQ(back, S(1, 0, 1)) << "the end of the run saves what waited";
    unsetenv("XDG_CONFIG_HOME");
}

// A change to a file near the bound the reader reads (the player's own
// comments fill it): a change that would make the file longer than that is
// refused with one line, the file keeps its old text byte for byte and the
// game what was chosen; a change that fits is saved whole; and a file that
// is already longer is never saved over, which would drop its lines past the
// bound.
TEST(RememberedSettings, AChangeThatWouldNotBeReadBackWholeIsRefused)
{
    const std::string path = fresh_settings_home();
    std::string near = "music=off\n";
    while (near.size() < 4090 - 14)
        near += "# mine, mine\n";
    near += std::string(4090 - near.size() - 1, '#') + "\n";
    ASSERT_EQ(near.size(), 4090u);
    const std::string longer = "music=off\n" + std::string(SETTINGS_FILE_MAX, '#') + "\nstretch=on\n";
    const struct {
        const char *what;
        std::string text;
        SettingKey key;
        int value;
        bool saved;
    } cases[] = {
        {"a new line past the bound", near, SETTING_GAME_SPEED, 70, false},
        {"a line of the same length", near, SETTING_MUSIC, 1, true},
        {"a file already longer", longer, SETTING_MUSIC, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(path, c.text));
        testing::internal::CaptureStderr();
        load_remembered_settings();
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        remember_setting(c.key, c.value);
        wait_for_saves();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines_in(err), c.saved ? 0 : 1) << err;
        EXPECT_EQ(remembered_settings().game_speed, c.key == SETTING_GAME_SPEED ? c.value : 100);
        const std::string now = read_file(path);
        EXPECT_LE(now.size(), c.saved ? SETTINGS_FILE_MAX : c.text.size());
        if (!c.saved) {
            EXPECT_EQ(now, c.text) << "the file changed";
        } else {
            Settings back = DEFAULT_SETTINGS;
            EXPECT_EQ(read_settings_file(path.c_str(), &back), 0);
            EXPECT_EQ(back.music, c.value);
        }
    }
    unsetenv("XDG_CONFIG_HOME");
}

// Dotfiles kept in a repository and linked into place: a change is written
// into the file the link ends at (relative or absolute, through a chain), its
// permissions kept, and the link stays a link.
TEST(RememberedSettings, ASymlinkedFileStaysALink)
{
    const struct {
        const char *what;
        bool relative;
        bool chain;
    } cases[] = {
        {"an absolute link", false, false},
        {"a relative link", true, false},
        {"a link to a link", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = fresh_settings_home();
        const std::string repo = make_scratch_dir("dotfiles");
        const std::string target = repo + "settings";
        ASSERT_TRUE(write_file(target, "# kept in git\nmusic=off\n"));
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        std::string first =
            c.relative ? "../../" + repo.substr(repo.rfind('/', repo.size() - 2) + 1) + "settings" : target;
        if (c.relative) {
            // From the settings folder: up to the scratch folders, into the repository's.
            const std::string cfg = std::getenv("XDG_CONFIG_HOME");
            ASSERT_EQ(cfg.substr(0, cfg.rfind('/', cfg.size() - 2)), repo.substr(0, repo.rfind('/', repo.size() - 2)));
        }
        if (c.chain) {
            ASSERT_EQ(symlink(target.c_str(), (repo + "between").c_str()), 0);
            first = repo + "between";
        }
        ASSERT_EQ(symlink(first.c_str(), path.c_str()), 0);
        load_remembered_settings();
        EXPECT_EQ(remembered_settings().music, 0);
        testing::internal::CaptureStderr();
        remember_setting(SETTING_STRETCH, 1);
        wait_for_saves();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        EXPECT_EQ(read_file(target), "# kept in git\nmusic=off\nstretch=on\n");
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(files_in(repo).size(), c.chain ? 2u : 1u) << "a temporary file was left";
    }
    unsetenv("XDG_CONFIG_HOME");
}

// A file that cannot be read when a change is saved (a disk error) is never
// written over with the settings alone: its lines stay, and the change waits
// for a save that can read it.
int failing_open(const char *, int)
{
    errno = EIO;
    return -1;
}

TEST(RememberedSettings, AFileThatCannotBeReadNowIsNeverWrittenOver)
{
    const std::string path = fresh_settings_home();
    const std::string text = "# mine\nmusic=off\nkeys_fire=space\n";
    ASSERT_TRUE(write_file(path, text));
    load_remembered_settings();
    set_file_read_calls(failing_open, nullptr);
    testing::internal::CaptureStderr();
    remember_setting(SETTING_STRETCH, 1);
    wait_for_saves();
    remember_setting(SETTING_FULLSCREEN, 0);
    wait_for_saves();
    const std::string err = testing::internal::GetCapturedStderr();
    set_file_read_calls(nullptr, nullptr);
    EXPECT_EQ(lines_in(err), 1) << err;
    EXPECT_EQ(read_file(path), text);
    save_unsaved_settings();
    EXPECT_EQ(read_file(path), "# mine\nmusic=off\nkeys_fire=space\nfullscreen=off\nstretch=on\n");
    unsetenv("XDG_CONFIG_HOME");
}

// Two processes of the real settings code, each switching an option of its
// own over and over, as two copies of the game would: the file ends with the
// last choice of each, and a line neither knows is still there.
TEST(RememberedSettings, TwoProcessesChangingAtOnceLoseNoChange)
{
    const std::string path = fresh_settings_home();
    const std::string dir = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(write_file(path, "music=on\nstretch=off\ngame_speed=2\n"));
    constexpr int CHANGES = 201;  // odd: each ends on the other value than it started with
    const SettingKey keys[2] = {SETTING_MUSIC, SETTING_STRETCH};
    wait_for_saves();  // no save under way while the process is copied
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] == 0) {
            if (!std::freopen((dir + "stderr-" + std::to_string(p)).c_str(), "w", stderr))
                _exit(2);
            load_remembered_settings();
            const int first = p == 0 ? 1 : 0;
            for (int i = 1; i <= CHANGES; ++i) {
                remember_setting(keys[p], (first + i) % 2);
                wait_for_saves();  // every change saved on its own, as fast as they go
            }
            save_unsaved_settings();
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::string text = read_file(path);
    Settings back = DEFAULT_SETTINGS;
    EXPECT_EQ(parse_settings(reinterpret_cast<const unsigned char *>(text.data()), text.size(), &back), 1) << text;
    EXPECT_EQ(back, S(0, 1, 1)) << text << read_file(dir + "stderr-0") << read_file(dir + "stderr-1");
    EXPECT_NE(text.find("game_speed=2\n"), std::string::npos) << text;
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
