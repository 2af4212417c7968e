// The player's records: the reader on any bytes, the play time as a person
// reads it, the file's place, and the program's records over runs: damaged
// files kept as records.bad (never over an earlier one) before a new one is
// written, a file that cannot be read now never moved aside nor written over,
// keys of a newer version kept, the largest file saved, a failed save costing
// one line and tried again, and --records' text. Two copies of the game with
// one home: each save adds to what the other saved, a lock held by the other
// costs one line and loses nothing, and two processes saving at once lose no
// count.
#include "store/files.h"
#include "store/records.h"
#include "store/saves.h"
#include "support/headless.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

static bool operator==(const SeedRecord &a, const SeedRecord &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The counts and the best times; the worlds and days are compared apart
// (same_tables), as every game ended now keeps its world too.
static bool operator==(const Records &a, const Records &b)
{
    for (int i = 0; i < SLOW_SPEEDS; ++i)
        if (a.slow_best[i].ticks != b.slow_best[i].ticks || a.slow_best[i].seed != b.slow_best[i].seed)
            return false;
    return a.games_started == b.games_started && a.games_won == b.games_won && a.games_lost == b.games_lost &&
           a.robots_destroyed == b.robots_destroyed && a.best_ticks == b.best_ticks && a.best_seed == b.best_seed;
}

static bool same_tables(const Records &a, const Records &b)
{
    if (a.seed_count != b.seed_count || a.daily_count != b.daily_count)
        return false;
    for (unsigned i = 0; i < a.seed_count && i < SEED_RECORDS_MAX; ++i)
        if (!(a.seeds[i] == b.seeds[i]))
            return false;
    for (unsigned i = 0; i < a.daily_count && i < DAILY_RECORDS_MAX; ++i)
        if (a.dailies[i].date != b.dailies[i].date || a.dailies[i].best_ticks != b.dailies[i].best_ticks)
            return false;
    return true;
}

static std::ostream &operator<<(std::ostream &out, const SeedRecord &s)
{
    out << "{seed " << s.seed << " played " << s.played << " best " << s.best_ticks << " splits";
    for (unsigned t : s.best_splits)
        out << " " << t;
    out << " segments";
    for (unsigned t : s.best_segments)
        out << " " << t;
    return out << "}";
}

static std::ostream &operator<<(std::ostream &out, const Records &r)
{
    out << "started=" << r.games_started << " won=" << r.games_won << " lost=" << r.games_lost
        << " robots=" << r.robots_destroyed << " best=" << r.best_ticks << " seed=" << r.best_seed;
    for (int i = 0; i < SLOW_SPEEDS; ++i)
        if (r.slow_best[i].ticks)
            out << " best_at_" << 90 - 10 * i << "=" << r.slow_best[i].ticks << "/" << r.slow_best[i].seed;
    for (unsigned i = 0; i < r.seed_count && i < SEED_RECORDS_MAX; ++i)
        out << " " << r.seeds[i];
    for (unsigned i = 0; i < r.daily_count && i < DAILY_RECORDS_MAX; ++i)
        out << " day " << r.dailies[i].date << "=" << r.dailies[i].best_ticks;
    return out;
}

// A world's line: its seed, when it was played, its best time with splits
// and its best segments.
static SeedRecord world(unsigned seed, unsigned long long played, unsigned best = 0,
                        std::initializer_list<unsigned> splits = {}, std::initializer_list<unsigned> segments = {})
{
    SeedRecord s = {};
    s.seed = seed;
    s.played = played;
    s.best_ticks = best;
    std::copy(splits.begin(), splits.end(), s.best_splits);
    std::copy(segments.begin(), segments.end(), s.best_segments);
    return s;
}

// Records holding these worlds and days, in the order given.
static Records with_worlds(std::initializer_list<SeedRecord> worlds, std::initializer_list<DailyRecord> days = {})
{
    Records r = {};
    for (const SeedRecord &s : worlds)
        r.seeds[r.seed_count++] = s;
    for (const DailyRecord &d : days)
        r.dailies[r.daily_count++] = d;
    return r;
}

// Every count and seed at its largest, with a best at every slower speed:
// the longest file the game writes.
static Records largest_records()
{
    Records r = {RECORD_COUNT_MAX, RECORD_COUNT_MAX, RECORD_COUNT_MAX,
                 RECORD_COUNT_MAX, RECORD_COUNT_MAX, 4294967295ull};
    for (SlowBest &b : r.slow_best)
        b = {RECORD_COUNT_MAX, 4294967295ull};
    // Every world and day, each line at its longest.
    for (unsigned i = 0; i < SEED_RECORDS_MAX; ++i) {
        SeedRecord &s = r.seeds[r.seed_count++];
        s = world(4294967295u - (SEED_RECORDS_MAX - 1) + i, RECORD_COUNT_MAX, RUN_TICKS_MAX);
        for (int k = 0; k < RUN_SPLITS; ++k)
            s.best_splits[k] = s.best_segments[k] = RUN_TICKS_MAX;
    }
    for (unsigned i = 0; i < DAILY_RECORDS_MAX; ++i)
        r.dailies[r.daily_count++] = {99991231 - i / 28 * 100 - i % 28, RUN_TICKS_MAX};
    return r;
}

// Records with one slower speed's best.
static Records with_slow_best(Records r, int speed, unsigned long long ticks, unsigned long long seed)
{
    r.slow_best[slow_speed_slot(speed)] = {ticks, seed};
    return r;
}

namespace {

TEST(RecordsReader, UsesEveryLineItUnderstandsAndCountsTheRest)
{
    struct Case {
        std::string bytes;
        Records expected;
        int bad;
    };
    const Case cases[] = {
        {"", {}, 0},
        {"games_started=12\ngames_won=2\ngames_lost=9\nrobots_destroyed=311\nbest_ticks=11535\nbest_seed=42\n",
         {12, 2, 9, 311, 11535, 42},
         0},
        {"# a comment\n  GAMES_WON = 3 \r\n\n", {0, 3, 0, 0, 0, 0}, 0},
        {"games_won=3\ngames_won=4", {0, 4, 0, 0, 0, 0}, 0},  // the last one wins; no line feed at the end
        {"games_won=-1\n", {}, 1},
        {"games_won=3x\ngames_lost=1\n", {0, 0, 1, 0, 0, 0}, 1},
        {"games_won=\n", {}, 1},
        {"best_seed=4294967295\n", {0, 0, 0, 0, 0, 4294967295ull}, 0},
        {"best_seed=4294967296\n", {}, 1},
        {"robots_destroyed=1000000000000000\n", {0, 0, 0, 1000000000000000ull, 0, 0}, 0},
        {"robots_destroyed=1000000000000001\n", {}, 1},
        {"robots_destroyed=99999999999999999999999\n", {}, 1},
        {"score=10\ncolour_of_robots=blue\n", {}, 0},  // a newer version's keys: passed over
        {"games won=1\n", {}, 1},
        {"games_won\n", {}, 1},
        {std::string("games_won=1\0\n", 13), {}, 1},
        {std::string("games\0won=1\n", 12), {}, 1},
        {"games_won=" + std::string(RECORDS_LINE_MAX, ' ') + "1\n", {}, 1},
        {"best_ticks_at_70=13020\nbest_seed_at_70=5\nbest_ticks_at_50=9\n",
         with_slow_best(with_slow_best({}, 70, 13020, 5), 50, 9, 0), 0},
        {"best_ticks_at_75=1\nbest_ticks_at_100=1\nbest_ticks_at_40=1\nbest_ticks_at_=1\n", {}, 0},
        {"best_seed_at_90=4294967296\n", {}, 1},
    };
    for (const Case &c : cases) {
        Records r = {};
        const int bad = parse_records(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), &r);
        EXPECT_EQ(r, c.expected) << c.bytes;
        EXPECT_EQ(bad, c.bad) << c.bytes;
    }
}

TEST(RecordsReader, ReadsBackEverythingTheWriterWrites)
{
    const Records cases[] = {
        {},
        {1, 0, 1, 0, 0, 0},
        {12, 2, 9, 311, 11535, 4294967295ull},
        {RECORD_COUNT_MAX, RECORD_COUNT_MAX, 0, RECORD_COUNT_MAX, 1, 7},
        with_slow_best(with_slow_best({2, 2, 0, 0, 0, 0}, 90, RECORD_COUNT_MAX, 4294967295ull), 50, 700, 3),
        with_worlds({world(9, 20, 0, {}, {7}), world(3, 10, 500, {1, 2, 3, 4, 5, 500}, {1, 1, 1, 1, 1, 495})},
                    {{20261218, 12040}, {20250101, 1}}),
        largest_records()};
    for (const Records &r : cases) {
        char text[RECORDS_TEXT_MAX];
        const std::size_t n = format_records(r, text, sizeof text);
        ASSERT_GT(n, 0u);
        Records back = {7, 7, 7, 7, 7, 7};
        EXPECT_EQ(parse_records(reinterpret_cast<const unsigned char *>(text), n, &back), 0) << text;
        EXPECT_EQ(back, r) << text;
        EXPECT_TRUE(same_tables(back, r)) << text;
    }
    char small[32];
    EXPECT_EQ(format_records(Records{}, small, sizeof small), 0u);
}

// Each world's line and each day's: every word in any order, the last line
// of a world winning, and whatever is not quite right refused as a whole.
TEST(RecordsReader, ReadsTheWorldsAndTheDays)
{
    const SeedRecord full = world(42, 1766052000, 600, {100, 200, 300, 400, 500, 600}, {90, 95, 100, 100, 100, 100});
    const std::string full_line = "seed_42=played 1766052000 best 600 splits 100 200 300 400 500 600 segments 90 95 "
                                  "100 100 100 100\n";
    const struct {
        std::string bytes;
        Records expected;
        int bad;
    } cases[] = {
        {full_line, with_worlds({full}), 0},
        {"Seed_42 = segments 90 95 100 100 100 100  best 600\tplayed 1766052000 splits 100 200 300 400 500 600\n",
         with_worlds({full}), 0},
        {"seed_7=played 5\n" + full_line + "seed_7=played 9\n", with_worlds({full, world(7, 9)}), 0},
        {full_line + "seed_42=played 3\n", with_worlds({world(42, 3)}), 0},  // a world's last line wins whole
        {"seed_42=best 600\n", {}, 1},                                       // never played
        {"seed_42=played 1 colour 3\n", {}, 1},
        {"seed_42=played 1 played 2\n", {}, 1},
        {"seed_42=played 1 splits 1 2 3 4 5\n", {}, 1},
        {"seed_42=played 1 best 5184001\n", {}, 1},
        {"seed_42=played 1 best -5\n", {}, 1},
        {"seed_4294967296=played 1\n", {}, 1},
        {"seed_42=\n", {}, 1},
        {"seed_x=played 1\nseed_=1\n", {}, 0},  // no world's key: a newer version's, passed over
        {"daily_20261218=12040\n", with_worlds({}, {{20261218, 12040}}), 0},
        {"daily_20261218=12040\ndaily_20261218=11000\n", with_worlds({}, {{20261218, 11000}}), 0},
        {"daily_20261318=5\ndaily_20260230=0\ndaily_2026121=5\ndaily_00001218=5\ndaily_20261218=x\n", {}, 5},
    };
    for (const auto &c : cases) {
        Records r = {};
        const int bad = parse_records(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), &r);
        EXPECT_TRUE(same_tables(r, c.expected)) << c.bytes << "\nread: " << r;
        EXPECT_EQ(bad, c.bad) << c.bytes;
    }
}

// More worlds than are kept: the ones played last stay, in that order (the
// smaller seed first on a tie); more days: the latest dates.
TEST(RecordsReader, KeepsTheWorldsPlayedLastAndTheLatestDays)
{
    // 300 worlds, two played at each second, and 70 days, in a shuffled order.
    std::string text;
    for (unsigned i = 0; i < SEED_RECORDS_MAX + 44; ++i) {
        const unsigned j = i * 37 % 300;
        text += "seed_" + std::to_string(1000 + j) + "=played " + std::to_string(j / 2) + "\n";
    }
    for (unsigned i = 0; i < DAILY_RECORDS_MAX + 6; ++i) {
        const unsigned v = i * 3 % 70;
        text += "daily_" + std::to_string(20260101 + v / 28 * 100 + v % 28) + "=9\n";
    }
    Records r = {};
    ASSERT_EQ(parse_records(reinterpret_cast<const unsigned char *>(text.data()), text.size(), &r), 0);
    ASSERT_EQ(r.seed_count, static_cast<unsigned>(SEED_RECORDS_MAX));
    for (unsigned i = 0; i < r.seed_count; ++i) {
        // The latest pair first, each pair the smaller seed first; the 44 played first went.
        const unsigned j = 298 - i / 2 * 2 + i % 2;
        EXPECT_EQ(r.seeds[i].seed, 1000 + j) << i;
        EXPECT_EQ(r.seeds[i].played, j / 2) << i;
    }
    ASSERT_EQ(r.daily_count, static_cast<unsigned>(DAILY_RECORDS_MAX));
    for (unsigned i = 1; i < r.daily_count; ++i)
        EXPECT_GT(r.dailies[i - 1].date, r.dailies[i].date) << i;
    EXPECT_EQ(r.dailies[0].date, 20260314u);
    EXPECT_EQ(r.dailies[DAILY_RECORDS_MAX - 1].date, 20260107u) << "the six earliest dates went";
}

TEST(PlayTime, IsMinutesSecondsAndHundredthsOfTicksPlayed)
{
    const struct {
        unsigned long long ticks;
        const char *shown;
    } cases[] = {
        {0, "0:00.00"},    {1, "0:00.01"},    {59, "0:00.98"},    {60, "0:01.00"},       {87, "0:01.45"},
        {3599, "0:59.98"}, {3600, "1:00.00"}, {11535, "3:12.25"}, {360000, "100:00.00"},
    };
    for (const auto &c : cases) {
        char out[32];
        format_play_time(c.ticks, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.ticks;
    }
}

TEST(RecordsPlace, ComesFromTheEnvironment)
{
    const struct {
        const char *xdg, *home;
        const char *expected;  // null: no place
    } cases[] = {
        {"/data", "/home/me", "/data/crystalcore/records"},
        {nullptr, "/home/me", "/home/me/.local/share/crystalcore/records"},
        {"relative", "/home/me", "/home/me/.local/share/crystalcore/records"},
        {nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        char out[RECORDS_PATH_SIZE] = "stale";
        const int r = records_path_from(c.xdg, c.home, out, sizeof out);
        EXPECT_EQ(r, c.expected ? 0 : -1);
        EXPECT_STREQ(out, c.expected ? c.expected : "");
    }
}

int lines_in(const std::string &text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

Records file_records(const std::string &path)
{
    Records r = {};
    const std::string text = read_file(path);
    EXPECT_EQ(parse_records(reinterpret_cast<const unsigned char *>(text.data()), text.size(), &r), 0) << text;
    return r;
}

// A fresh records folder, named by XDG_DATA_HOME; returns the file's path.
std::string fresh_records_home()
{
    const std::string data = make_scratch_dir("records");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    return data + "crystalcore/records";
}

// A records folder with `bytes` as its file, read at start-up (its line, if
// any, on stderr); returns the file's path.
std::string records_home_with(const std::string &bytes)
{
    std::string path = fresh_records_home();
    mkdir((std::string(std::getenv("XDG_DATA_HOME")) + "crystalcore").c_str(), 0700);
    EXPECT_TRUE(write_file(path, bytes));
    load_records();
    return path;
}

// The names in `dir`, sorted.
std::vector<std::string> files_in(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The records of a program over its run: each change saved soon, a won
// game's best time kept with its seed only when it is better.
TEST(PlayerRecords, EachChangeIsSavedAndTheBestTimeKept)
{
    const std::string data = make_scratch_dir("records");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    testing::internal::CaptureStderr();
    load_records();
    EXPECT_EQ(records(), Records{});
    record_game_started();
    record_robots_destroyed(3);
    EXPECT_FALSE(record_game_ended(false, 600, 11));
    record_game_started();
    EXPECT_TRUE(record_game_ended(true, 9000, 12)) << "the first win is the best";
    record_game_started();
    EXPECT_FALSE(record_game_ended(true, 9500, 13));
    record_game_started();
    EXPECT_TRUE(record_game_ended(true, 8000, 14));
    wait_for_saves();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const Records expected = {4, 3, 1, 3, 8000, 14};
    EXPECT_EQ(records(), expected);
    load_records();
    EXPECT_EQ(records(), expected) << "what the file holds";
    testing::internal::CaptureStdout();
    EXPECT_EQ(print_records(stdout), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "games started: 4\ngames won: 3\ngames lost: 1\n"
                                                      "robots destroyed: 3\nbest time to the crystal: 2:13.33 "
                                                      "(seed 14)\nworlds played: 4 (the 256 played last are kept), "
                                                      "3 won\n  seed 14: best 2:13.33\n  seed 12: best 2:30.00\n"
                                                      "  seed 13: best 2:38.33\n");
    unsetenv("XDG_DATA_HOME");
}

// A game won at a slower speed, even in part, keeps a best of that speed's
// own, shown apart and never as the best time.
TEST(PlayerRecords, ABestAtASlowerSpeedIsKeptApart)
{
    const std::string data = make_scratch_dir("records");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    load_records();
    record_game_started();
    EXPECT_TRUE(record_game_ended(true, 5000, 21, 70)) << "the first win at 70 %";
    EXPECT_EQ(records().best_ticks, 0u) << "a slower game's time taken as the best time";
    record_game_started();
    EXPECT_FALSE(record_game_ended(true, 5200, 22, 70));
    record_game_started();
    EXPECT_TRUE(record_game_ended(true, 7000, 23)) << "the first win at 100 %, slower than at 70 %";
    record_game_started();
    EXPECT_TRUE(record_game_ended(true, 6000, 24, 50)) << "50 % is a speed of its own";

    load_records();
    EXPECT_EQ(records(), with_slow_best(with_slow_best({4, 4, 0, 0, 7000, 23}, 70, 5000, 21), 50, 6000, 24));
    testing::internal::CaptureStdout();
    EXPECT_EQ(print_records(stdout), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "games started: 4\ngames won: 4\ngames lost: 0\nrobots destroyed: 0\n"
              "best time to the crystal: 1:56.66 (seed 23)\nbest time at 70 %: 1:23.33 (seed 21)\n"
              "best time at 50 %: 1:40.00 (seed 24)\n"
              "worlds played: 4 (the 256 played last are kept), 1 won\n  seed 23: best 1:56.66\n");
    unsetenv("XDG_DATA_HOME");
}

// A damaged file: what can be used is used, one line names the file, and the
// file is kept as records.bad when the first change writes a new one; a
// records.bad of an earlier time is never written over (records.bad.1, .2).
TEST(PlayerRecords, ADamagedFileIsKeptBesideTheNewOne)
{
    const struct {
        const char *what;
        std::string bytes;  // empty: a directory in the file's place
        Records usable;
        int earlier;  // records.bad files there before
    } cases[] = {
        {"a line not understood", "games_won=2\ngames_lost=lots\n", {0, 2, 0, 0, 0, 0}, 0},
        {"not text", std::string("\x89PNG\r\n\x1a\n\0\0", 10), {}, 0},
        {"cut", "games_won=5\n" + std::string(RECORDS_FILE_MAX, '#'), {0, 5, 0, 0, 0, 0}, 0},
        {"a directory", "", {}, 0},
        {"not understood, beside an earlier damaged one", "games_won=x\n", {}, 1},
        {"a value too large, beside two", "games_won=3\nrobots_destroyed=1000000000000001\n", {0, 3, 0, 0, 0, 0}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = make_scratch_dir("records");
        const std::string dir = data + "crystalcore/";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        const std::string path = dir + "records";
        if (c.bytes.empty())
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else
            ASSERT_TRUE(write_file(path, c.bytes));
        std::vector<std::string> earlier;
        for (int i = 0; i < c.earlier; ++i) {
            earlier.push_back(i == 0 ? path + ".bad" : path + ".bad." + std::to_string(i));
            ASSERT_TRUE(write_file(earlier.back(), "games_started=" + std::to_string(i) + "\n"));
        }
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        testing::internal::CaptureStderr();
        load_records();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines_in(err), 1) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_EQ(records(), c.usable);

        testing::internal::CaptureStderr();
        record_game_started();
        wait_for_saves();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const std::string kept = c.earlier == 0 ? path + ".bad" : path + ".bad." + std::to_string(c.earlier);
        struct stat st;
        EXPECT_EQ(stat(kept.c_str(), &st), 0) << "the damaged file was not kept as " << kept;
        if (!c.bytes.empty()) {
            EXPECT_EQ(read_file(kept), c.bytes);
        }
        for (int i = 0; i < c.earlier; ++i)
            EXPECT_EQ(read_file(earlier[static_cast<std::size_t>(i)]), "games_started=" + std::to_string(i) + "\n");
        Records expected = c.usable;
        ++expected.games_started;
        EXPECT_EQ(file_records(path), expected);
    }
    unsetenv("XDG_DATA_HOME");
}

// Keys this version does not know (a newer version wrote them) and the
// player's comments stay in the file, and nothing is moved aside.
TEST(PlayerRecords, KeysOfANewerVersionAreKept)
{
    const std::string text = "# mine\ngames_started=3\nbest_ticks_at_75=900\nrobot_colour=blue\nbest_seed=5\n";
    testing::internal::CaptureStderr();
    const std::string path = records_home_with(text);
    record_game_started();
    wait_for_saves();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string now = read_file(path);
    EXPECT_EQ(now.rfind("# mine\ngames_started=4\nbest_ticks_at_75=900\nrobot_colour=blue\nbest_seed=5\n", 0), 0u)
        << now;
    EXPECT_EQ(file_records(path), (Records{4, 0, 0, 0, 0, 5}));
    EXPECT_EQ(files_in(path.substr(0, path.rfind('/'))), (std::vector<std::string>{"records", "records.lock"}));
    unsetenv("XDG_DATA_HOME");
}

// The largest file the game writes (every count and seed at its largest)
// reads back whole and saves again.
TEST(PlayerRecords, TheLargestFileSaves)
{
    char text[RECORDS_TEXT_MAX];
    const std::size_t n = format_records(largest_records(), text, sizeof text);
    ASSERT_GT(n, 0u);
    testing::internal::CaptureStderr();
    const std::string path = records_home_with(std::string(text, n));
    EXPECT_EQ(records(), largest_records());
    record_game_started();
    record_game_ended(true, 1, 1);
    wait_for_saves();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Records expected = largest_records();
    expected.best_ticks = 1;
    expected.best_seed = 1;
    EXPECT_EQ(file_records(path), expected);
    EXPECT_TRUE(same_tables(file_records(path), expected)) << "the world played now is the one left out";
    unsetenv("XDG_DATA_HOME");
}

// A save that fails (a folder that cannot be made) costs one line however
// often it is tried, the records go on in memory, and every save tries
// again: once the place can be written, all that waited is saved.
TEST(PlayerRecords, AFailedSaveCostsOneLineAndIsTriedAgain)
{
    const std::string top = make_scratch_dir("records");
    const std::string blocked = top + "file";
    ASSERT_TRUE(write_file(blocked, "x"));
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    testing::internal::CaptureStderr();
    load_records();
    const std::string at_start = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(at_start), 1) << at_start;
    testing::internal::CaptureStderr();
    record_game_started();
    wait_for_saves();
    record_robots_destroyed(2);
    wait_for_saves();
    record_game_ended(true, 100, 1);
    wait_for_saves();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(err), 1) << err;
    EXPECT_NE(err.find(blocked), std::string::npos) << err;
    EXPECT_EQ(records().games_won, 1u);

    // The place made writable: the next save writes everything, silently.
    ASSERT_EQ(unlink(blocked.c_str()), 0);
    testing::internal::CaptureStderr();
    record_robots_destroyed(0);
    save_unsaved_records();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(file_records(blocked + "/crystalcore/records"), (Records{1, 1, 0, 2, 100, 1}));
    unsetenv("XDG_DATA_HOME");

    const std::string empty = make_scratch_dir("records");
    setenv("XDG_DATA_HOME", empty.c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(print_records(stdout), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no games yet\n");
    unsetenv("XDG_DATA_HOME");
}

// A fault made to order in the records' reads: `Fault.left` calls fail with
// `Fault.error`, the later ones go through.
struct {
    std::atomic<int> left{0};
    std::atomic<int> error{0};
} Fault;

int failing_open(const char *path, int flags)
{
    if (Fault.left.fetch_sub(1) > 0) {
        errno = Fault.error.load();
        return -1;
    }
    return open(path, flags);
}

ssize_t failing_read(int fd, void *bytes, std::size_t size)
{
    if (Fault.left.fetch_sub(1) > 0) {
        errno = Fault.error.load();
        return -1;
    }
    return read(fd, bytes, size);
}

// The file cannot be read for a while (no descriptor left, a disk error, a
// file of another user's, a signal): it is never moved aside nor written
// over, and once it can be read again, every count of both reaches it. An
// interrupted call is only tried again.
TEST(PlayerRecords, AFileThatCannotBeReadNowIsNeverMovedAsideNorLost)
{
    const struct {
        const char *what;
        bool on_open;
        int error;
        int calls;  // that fail
    } cases[] = {
        {"open: no descriptor left", true, EMFILE, 1000},   {"open: a disk error", true, EIO, 1000},
        {"open: another user's file", true, EACCES, 1000},  {"open: a signal", true, EINTR, 1},
        {"read: no descriptor left", false, EMFILE, 1000},  {"read: a disk error", false, EIO, 1000},
        {"read: another user's file", false, EACCES, 1000}, {"read: a signal", false, EINTR, 1},
    };
    const std::string text = "games_started=500\ngames_won=20\ngames_lost=470\nrobots_destroyed=9000\n"
                             "best_ticks=4000\nbest_seed=8\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool lasting = c.error != EINTR;
        // At start-up and at the first save alike.
        const std::string path = fresh_records_home();
        mkdir((std::string(std::getenv("XDG_DATA_HOME")) + "crystalcore").c_str(), 0700);
        ASSERT_TRUE(write_file(path, text));
        Fault.error = c.error;
        Fault.left = c.calls;
        set_file_read_calls(c.on_open ? failing_open : nullptr, c.on_open ? nullptr : failing_read);
        testing::internal::CaptureStderr();
        load_records();
        EXPECT_EQ(records().games_started, lasting ? 0u : 500u);
        record_game_started();
        record_robots_destroyed(4);
        wait_for_saves();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines_in(err), lasting ? 2 : 0) << "one at start-up, one for the saves: " << err;
        if (lasting) {
            EXPECT_EQ(read_file(path), text) << "written over";
        }
        set_file_read_calls(nullptr, nullptr);
        Fault.left = 0;

        testing::internal::CaptureStderr();
        save_unsaved_records();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(file_records(path), (Records{501, 20, 470, 9004, 4000, 8}));
        EXPECT_EQ(records(), (Records{501, 20, 470, 9004, 4000, 8})) << "the game shows the file's counts";
        EXPECT_EQ(files_in(path.substr(0, path.rfind('/'))), (std::vector<std::string>{"records", "records.lock"}))
            << "something was moved aside";
    }
    unsetenv("XDG_DATA_HOME");
}

// What a save writes: the file's counts with those of this run since its
// last save added, never past what the reader takes back; the better best
// time with its seed, a tie keeping the file's.
TEST(RecordsMerge, CountsAddAndTheBetterBestTimeStays)
{
    constexpr unsigned long long MAX = RECORD_COUNT_MAX;
    const struct {
        const char *what;
        Records file, unsaved, merged;
    } cases[] = {
        {"nothing either side", {}, {}, {}},
        {"a first save", {}, {1, 0, 1, 7, 0, 0}, {1, 0, 1, 7, 0, 0}},
        {"nothing new", {4, 1, 2, 30, 900, 5}, {}, {4, 1, 2, 30, 900, 5}},
        {"counts add", {4, 1, 2, 30, 900, 5}, {2, 1, 1, 12, 0, 0}, {6, 2, 3, 42, 900, 5}},
        {"the run's first best", {4, 0, 4, 30, 0, 0}, {1, 1, 0, 0, 1200, 8}, {5, 1, 4, 30, 1200, 8}},
        {"the run's better best", {4, 1, 2, 30, 900, 5}, {1, 1, 0, 0, 800, 8}, {5, 2, 2, 30, 800, 8}},
        {"the file's better best (another copy's)", {4, 1, 2, 30, 700, 5}, {1, 1, 0, 0, 800, 8}, {5, 2, 2, 30, 700, 5}},
        {"a tie keeps the file's", {4, 1, 2, 30, 800, 5}, {1, 1, 0, 0, 800, 8}, {5, 2, 2, 30, 800, 5}},
        {"at most the largest count", {MAX - 1, MAX, 0, MAX, 0, 0}, {5, 1, 1, MAX, 0, 0}, {MAX, MAX, 1, MAX, 0, 0}},
        {"a slower speed's best stays its own",
         {4, 1, 2, 30, 900, 5},
         with_slow_best({1, 1, 0, 0, 0, 0}, 70, 600, 8),
         with_slow_best({5, 2, 2, 30, 900, 5}, 70, 600, 8)},
        {"each slower speed's better best", with_slow_best(with_slow_best({}, 70, 500, 1), 50, 400, 2),
         with_slow_best(with_slow_best({}, 70, 600, 3), 50, 300, 4),
         with_slow_best(with_slow_best({}, 70, 500, 1), 50, 300, 4)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(merge_records(c.file, c.unsaved), c.merged) << c.what;
    }
}

// The worlds and days of two copies: a world's latest play, its better best
// time with that game's splits (a tie keeps the file's), each segment's
// better time; a day's better time; no more than are kept.
TEST(RecordsMerge, WorldsAndDaysOfBothCopiesAndNoMoreThanAreKept)
{
    const SeedRecord file_world = world(5, 100, 900, {90, 240, 400, 550, 700, 900}, {90, 150, 160, 150, 150, 200});
    const SeedRecord run_world = world(5, 200, 800, {100, 230, 380, 520, 650, 800}, {100, 130, 150, 140, 130, 150});
    Records full = {};
    for (unsigned i = 0; i < SEED_RECORDS_MAX; ++i)
        full.seeds[full.seed_count++] = world(1000 + i, 1000 - i);
    for (unsigned i = 0; i < DAILY_RECORDS_MAX; ++i)
        full.dailies[full.daily_count++] = {20260301 - i, 50};
    Records full_then_new = full;
    // The world played longest ago makes room for the run's, which goes first.
    for (unsigned i = SEED_RECORDS_MAX - 1; i > 0; --i)
        full_then_new.seeds[i] = full_then_new.seeds[i - 1];
    full_then_new.seeds[0] = world(7, 5000);
    Records full_then_day = full;
    for (unsigned i = DAILY_RECORDS_MAX - 1; i > 0; --i)
        full_then_day.dailies[i] = full_then_day.dailies[i - 1];
    full_then_day.dailies[0] = {20260302, 70};
    const struct {
        const char *what;
        Records file, unsaved, merged;
    } cases[] = {
        {"a world of the run's", with_worlds({world(3, 50)}), with_worlds({world(5, 60)}),
         with_worlds({world(5, 60), world(3, 50)})},
        {"the run's better best and segments", with_worlds({file_world}), with_worlds({run_world}),
         with_worlds({world(5, 200, 800, {100, 230, 380, 520, 650, 800}, {90, 130, 150, 140, 130, 150})})},
        {"the file's better best (another copy's), the run's better segments", with_worlds({run_world}),
         with_worlds({world(5, 150, 900, {90, 240, 400, 550, 700, 900}, {90, 150, 160, 150, 150, 200})}),
         with_worlds({world(5, 200, 800, {100, 230, 380, 520, 650, 800}, {90, 130, 150, 140, 130, 150})})},
        {"a tie keeps the file's splits", with_worlds({world(5, 10, 800, {1, 2, 3, 4, 5, 800})}),
         with_worlds({world(5, 20, 800, {6, 7, 8, 9, 10, 800})}),
         with_worlds({world(5, 20, 800, {1, 2, 3, 4, 5, 800})})},
        {"a lost game's segments", with_worlds({world(5, 10)}),
         with_worlds({world(5, 20, 0, {}, {120, 0, 0, 0, 0, 0})}),
         with_worlds({world(5, 20, 0, {}, {120, 0, 0, 0, 0, 0})})},
        {"days: the better time, and the run's own", with_worlds({}, {{20261218, 900}, {20261217, 800}}),
         with_worlds({}, {{20261218, 700}, {20261217, 850}, {20261219, 1000}}),
         with_worlds({}, {{20261219, 1000}, {20261218, 700}, {20261217, 800}})},
        {"a world more than are kept", full, with_worlds({world(7, 5000)}), full_then_new},
        {"a world played before all those kept", full, with_worlds({world(7, 1)}), full},
        {"a day more than are kept", full, with_worlds({}, {{20260302, 70}}), full_then_day},
        {"a day before all those kept", full, with_worlds({}, {{20250101, 70}}), full},
    };
    for (const auto &c : cases) {
        const Records merged = merge_records(c.file, c.unsaved);
        EXPECT_TRUE(same_tables(merged, c.merged)) << c.what << "\nmerged: " << merged << "\nwanted: " << c.merged;
    }
}

// A game that ended keeps its world (played now, its best time at the usual
// speed with its splits, its best segments) and a day's world its day;
// what was news in it is said. A day's world never sets the best time; a
// slower game never a world's best.
TEST(PlayerRecords, AGameEndKeepsItsWorldAndItsDay)
{
    const std::string path = fresh_records_home();
    load_records();
    const DateNumber today = 20261218;
    const unsigned today_seed = daily_seed(today);
    const struct {
        const char *what;
        GameEnd end;
        GameEndNews news;
    } games[] = {
        {"lost after two gaps", {false, 300, 5, 100, 0, {100, 250, 0, 0, 0, 0}}, {false, false, false}},
        {"the first win", {true, 900, 5, 100, 0, {90, 240, 400, 550, 700, 900}}, {true, true, false}},
        {"slower there", {true, 950, 5, 100, 0, {80, 260, 420, 560, 720, 950}}, {false, false, false}},
        {"faster, at 70 %", {true, 500, 5, 70, 0, {50, 100, 200, 300, 400, 500}}, {true, false, false}},
        {"the day's first", {true, 1200, today_seed, 100, today, {1, 2, 3, 4, 5, 1200}}, {false, true, true}},
        {"the day's again, slower", {true, 1300, today_seed, 100, today, {1, 2, 3, 4, 5, 1300}}, {false, false, false}},
    };
    std::time_t now = 1797638400;
    for (const auto &g : games) {
        record_game_started(g.end.seed, ++now);
        const GameEndNews news = record_game_end(g.end, ++now);
        EXPECT_EQ(news.best, g.news.best) << g.what;
        EXPECT_EQ(news.best_on_world, g.news.best_on_world) << g.what;
        EXPECT_EQ(news.best_of_day, g.news.best_of_day) << g.what;
    }
    save_unsaved_records();
    const Records wanted = with_worlds(
        {world(today_seed, static_cast<unsigned long long>(now), 1200, {1, 2, 3, 4, 5, 1200}, {1, 1, 1, 1, 1, 1195}),
         world(5, 1797638408, 900, {90, 240, 400, 550, 700, 900}, {80, 150, 160, 140, 150, 200})},
        {{today, 1200}});
    load_records();
    EXPECT_TRUE(same_tables(records(), wanted)) << "kept: " << records() << "\nwanted: " << wanted;
    EXPECT_EQ(records().best_ticks, 900u) << "the day's world set the best time";
    EXPECT_EQ(records().slow_best[slow_speed_slot(70)].ticks, 500u);
    EXPECT_NE(read_file(path).find("daily_20261218=1200\n"), std::string::npos) << read_file(path);

    // Another copy saves a faster game on world 5, and a world of its own,
    // into the file as it is then; then this run saves again.
    Records other =
        with_worlds({world(5, 1797638500, 880, {80, 230, 390, 540, 690, 880}, {80, 150, 160, 150, 150, 190}),
                     world(77, 1797638501)});
    const Records theirs = merge_records(file_records(path), other);
    static char text[RECORDS_TEXT_MAX];
    const std::size_t n = format_records(theirs, text, sizeof text);
    ASSERT_TRUE(write_file(path, std::string(text, n)));
    record_game_started(8, 1797700000);
    save_unsaved_records();
    const Records both = file_records(path);
    ASSERT_NE(find_seed_record(both, 77), nullptr) << "the other copy's world went";
    ASSERT_NE(find_seed_record(both, 8), nullptr);
    const SeedRecord *five = find_seed_record(both, 5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->best_ticks, 880u) << "the other copy's better time stays";
    EXPECT_EQ(five->best_segments[5], 190u);
    EXPECT_EQ(five->best_segments[3], 140u) << "this run's better segment stays";
    EXPECT_EQ(read_file(path).find("seed_5=", read_file(path).find("seed_5=") + 1), std::string::npos)
        << "a world has one line: " << read_file(path);
    unsetenv("XDG_DATA_HOME");
}

// Another copy of the game saves (or the file is damaged, or removed) between
// two saves of this run: the next save adds what this run counted since its
// last to what the file holds then, and a damaged file is kept as
// records.bad with what could be used of it carried over.
TEST(PlayerRecords, ASaveAddsToWhatTheFileHoldsThen)
{
    const struct {
        const char *what;
        const char *between;  // the file's text after this run's first save; null: removed
        Records after;        // the file after this run's second save
        bool bad;             // the file in between kept as records.bad
        int lines;            // on stderr
    } cases[] = {
        {"another copy saved",
         "games_started=7\ngames_lost=6\nrobots_destroyed=100\nbest_ticks=5000\nbest_seed=3\n",
         {7, 1, 6, 103, 4000, 2},
         false,
         0},
        {"another copy saved a better time",
         "games_started=7\ngames_won=2\nrobots_destroyed=100\nbest_ticks=3000\nbest_seed=3\n",
         {7, 3, 0, 103, 3000, 3},
         false,
         0},
        {"damaged in between", "games_started=9\nsomething else\n", {9, 1, 0, 3, 4000, 2}, true, 1},
        {"a newer version's key in between", "games_started=9\nrobot_colour=red\n", {9, 1, 0, 3, 4000, 2}, false, 0},
        {"removed in between", nullptr, {0, 1, 0, 3, 4000, 2}, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = fresh_records_home();
        testing::internal::CaptureStderr();
        load_records();
        record_game_started();
        record_robots_destroyed(2);
        wait_for_saves();
        EXPECT_EQ(file_records(path), (Records{1, 0, 0, 2, 0, 0}));
        if (c.between)
            ASSERT_TRUE(write_file(path, c.between));
        else
            ASSERT_EQ(unlink(path.c_str()), 0);
        record_robots_destroyed(3);
        record_game_ended(true, 4000, 2);
        wait_for_saves();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines_in(err), c.lines) << err;
        EXPECT_EQ(file_records(path), c.after);
        EXPECT_EQ(records(), c.after) << "the game shows what the file holds";
        struct stat st;
        EXPECT_EQ(stat((path + ".bad").c_str(), &st) == 0, c.bad);
        if (c.bad) {
            EXPECT_EQ(read_file(path + ".bad"), c.between);
        }
    }
    unsetenv("XDG_DATA_HOME");
}

// A won game's best time is news when neither the file as this run last
// read or saved it nor this run has a better one; a better time another copy
// saved meanwhile stays the best in the file, and shows once a save read it.
TEST(PlayerRecords, ABestTimeIsComparedWithTheFilesToo)
{
    const std::string path = records_home_with("games_started=1\ngames_won=1\nbest_ticks=2000\nbest_seed=7\n");
    EXPECT_FALSE(record_game_ended(true, 2500, 3)) << "the file's 2000 at start-up is better";
    record_game_started();
    wait_for_saves();  // another copy saves after this one (under the lock)
    // The other copy's game: started and won in 1000, added to what this one saved.
    ASSERT_EQ(file_records(path), (Records{2, 2, 0, 0, 2000, 7}));
    ASSERT_TRUE(write_file(path, "games_started=3\ngames_won=3\nbest_ticks=1000\nbest_seed=9\n"));
    EXPECT_TRUE(record_game_ended(true, 1500, 4)) << "better than all this run has seen";
    wait_for_saves();
    EXPECT_EQ(file_records(path), (Records{3, 4, 0, 0, 1000, 9})) << "the other copy's 1000 is better";
    EXPECT_EQ(records(), (Records{3, 4, 0, 0, 1000, 9})) << "the game shows what the file holds";
    EXPECT_FALSE(record_game_ended(true, 1200, 5));
    EXPECT_TRUE(record_game_ended(true, 900, 6));
    wait_for_saves();
    EXPECT_EQ(file_records(path), (Records{3, 6, 0, 0, 900, 6}));
    unsetenv("XDG_DATA_HOME");
}

// Another copy holding the lock for longer than a save waits: no frame waits
// for it, one line says so however many saves it misses, and nothing is
// lost: the next save, or the one at the end of the run, writes all that
// waited.
TEST(PlayerRecords, ALockHeldElsewhereCostsOneLineAndLosesNothing)
{
    const std::string path = fresh_records_home();
    load_records();
    record_game_started();
    wait_for_saves();
    const int held = lock_file((path + ".lock").c_str(), 0);
    ASSERT_GE(held, 0);
    testing::internal::CaptureStderr();
    record_robots_destroyed(4);
    record_game_ended(false, 300, 1);
    record_game_started();
    EXPECT_EQ(records(), (Records{2, 0, 1, 4, 0, 0})) << "the game shows what it counted";
    wait_for_saves();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(err), 1) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(file_records(path), (Records{1, 0, 0, 0, 0, 0})) << "written while the lock was held";
    unlock_file(held);

    testing::internal::CaptureStderr();
    record_robots_destroyed(0);  // the game scene's once-a-second save
    wait_for_saves();
    EXPECT_EQ(file_records(path), (Records{2, 0, 1, 4, 0, 0}));

    // Held again over the end of a game; the end of the run saves it.
    const int again = lock_file((path + ".lock").c_str(), 0);
    ASSERT_GE(again, 0);
    record_game_ended(true, 700, 2);
    wait_for_saves();
    unlock_file(again);
    save_unsaved_records();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(err), 1) << "a lock missed again after a save got through: " << err;
    EXPECT_EQ(file_records(path), (Records{2, 1, 1, 4, 700, 2}));
    unsetenv("XDG_DATA_HOME");
}

// Two processes of the real records code saving as fast as they can, every
// game saved on its own: every count of both arrives in the file, and the
// best time is the better of theirs.
TEST(PlayerRecords, TwoProcessesSavingAtOnceLoseNoCount)
{
    const std::string path = fresh_records_home();
    const std::string dir = std::getenv("XDG_DATA_HOME");
    constexpr int GAMES = 150;
    wait_for_saves();  // no save under way while the process is copied
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] == 0) {
            // What it says (a lock missed) goes to a file of its own.
            if (!std::freopen((dir + "stderr-" + std::to_string(p)).c_str(), "w", stderr))
                _exit(2);
            load_records();
            const unsigned long long robots = p == 0 ? 1 : 2;
            for (int g = 0; g < GAMES; ++g) {
                const int ticks = 10000 - g * 2 - p;
                record_game_started();
                record_robots_destroyed(robots);
                record_robots_destroyed(0);
                record_game_ended(g % 3 == 0, static_cast<unsigned long long>(ticks), 100u + p);
                wait_for_saves();  // a save for every game at least, as fast as they go
            }
            save_unsaved_records();
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const Records r = file_records(path);
    const unsigned long long won = 2 * ((GAMES + 2) / 3);
    EXPECT_EQ(r, (Records{2 * GAMES, won, 2 * GAMES - won, 3 * GAMES, 10000 - 147 * 2 - 1, 101}))
        << "stderr: " << read_file(dir + "stderr-0") << read_file(dir + "stderr-1");
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
