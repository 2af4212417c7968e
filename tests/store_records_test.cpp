// The player's records: the reader on any bytes, the play time as a person
// reads it, the file's place, and the program's records over runs: damaged
// files kept as records.bad before a new one is written, a folder that cannot
// be written costing one line, and --records' text.
#include "store/records.h"
#include "support/headless.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static bool operator==(const Records &a, const Records &b)
{
    return a.games_started == b.games_started && a.games_won == b.games_won && a.games_lost == b.games_lost &&
           a.robots_destroyed == b.robots_destroyed && a.best_ticks == b.best_ticks && a.best_seed == b.best_seed;
}

static std::ostream &operator<<(std::ostream &out, const Records &r)
{
    return out << "started=" << r.games_started << " won=" << r.games_won << " lost=" << r.games_lost
               << " robots=" << r.robots_destroyed << " best=" << r.best_ticks << " seed=" << r.best_seed;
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
        {"score=10\n", {}, 1},
        {"games_won\n", {}, 1},
        {std::string("games_won=1\0\n", 13), {}, 1},
        {"games_won=" + std::string(RECORDS_LINE_MAX, ' ') + "1\n", {}, 1},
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
    const Records cases[] = {{},
                             {1, 0, 1, 0, 0, 0},
                             {12, 2, 9, 311, 11535, 4294967295ull},
                             {RECORD_COUNT_MAX, RECORD_COUNT_MAX, 0, RECORD_COUNT_MAX, 1, 7}};
    for (const Records &r : cases) {
        char text[512];
        const std::size_t n = format_records(r, text, sizeof text);
        ASSERT_GT(n, 0u);
        Records back = {7, 7, 7, 7, 7, 7};
        EXPECT_EQ(parse_records(reinterpret_cast<const unsigned char *>(text), n, &back), 0) << text;
        EXPECT_EQ(back, r) << text;
    }
    char small[32];
    EXPECT_EQ(format_records(Records{}, small, sizeof small), 0u);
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

std::string read_all(const std::string &path)
{
    std::string text;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// The records of a program over its run: each change saved at once, a won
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
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const Records expected = {4, 3, 1, 3, 8000, 14};
    EXPECT_EQ(records(), expected);
    load_records();
    EXPECT_EQ(records(), expected) << "what the file holds";
    testing::internal::CaptureStdout();
    EXPECT_EQ(print_records(stdout), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "games started: 4\ngames won: 3\ngames lost: 1\n"
                                                      "robots destroyed: 3\nbest time to the crystal: 2:13.33 "
                                                      "(seed 14)\n");
    unsetenv("XDG_DATA_HOME");
}

// A damaged file: what can be used is used, one line names the file, and the
// file is kept as records.bad when the first change writes a new one.
TEST(PlayerRecords, ADamagedFileIsKeptBesideTheNewOne)
{
    const struct {
        const char *what;
        std::string bytes;  // empty: a directory in the file's place
        Records usable;
    } cases[] = {
        {"a line not understood", "games_won=2\nhighscore=lots\n", {0, 2, 0, 0, 0, 0}},
        {"not text", std::string("\x89PNG\r\n\x1a\n\0\0", 10), {}},
        {"cut", "games_won=5\n" + std::string(RECORDS_FILE_MAX, '#'), {0, 5, 0, 0, 0, 0}},
        {"a directory", "", {}},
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
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        testing::internal::CaptureStderr();
        load_records();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines_in(err), 1) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_EQ(records(), c.usable);

        testing::internal::CaptureStderr();
        record_game_started();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        struct stat st;
        EXPECT_EQ(stat((path + ".bad").c_str(), &st), 0) << "the damaged file was not kept";
        if (!c.bytes.empty()) {
            EXPECT_EQ(read_all(path + ".bad"), c.bytes);
        }
        Records back = {};
        const std::string text = read_all(path);
        EXPECT_EQ(parse_records(reinterpret_cast<const unsigned char *>(text.data()), text.size(), &back), 0);
        Records expected = c.usable;
        ++expected.games_started;
        EXPECT_EQ(back, expected);
    }
    unsetenv("XDG_DATA_HOME");
}

// A folder that cannot be written costs one line for the first failed save
// and none after it; the records go on in memory.
TEST(PlayerRecords, AFolderThatCannotBeWrittenCostsOneLine)
{
    const std::string blocked = make_scratch_dir("records") + "file";
    ASSERT_TRUE(write_file(blocked, "x"));
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    testing::internal::CaptureStderr();
    load_records();
    const std::string at_start = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(at_start), 1) << at_start;
    testing::internal::CaptureStderr();
    record_game_started();
    record_robots_destroyed(2);
    record_game_ended(true, 100, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_in(err), 1) << err;
    EXPECT_NE(err.find(blocked), std::string::npos) << err;
    EXPECT_EQ(records().games_won, 1u);
    unsetenv("XDG_DATA_HOME");

    const std::string empty = make_scratch_dir("records");
    setenv("XDG_DATA_HOME", empty.c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(print_records(stdout), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no games yet\n");
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
