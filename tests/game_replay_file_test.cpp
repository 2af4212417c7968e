// Recorded games: what the writer writes reads back; a file cut anywhere
// reads up to its last whole record (or, cut in its header, not at all);
// damaged and foreign files say what is wrong; verification reproduces a
// recorded game and finds the tick where a changed one departs; the folder
// keeps its newest games and its best times; a folder that cannot be made
// leaves the writer closed; games started in the same second, by two copies
// of the game, each get a file of their own.
#include "actors/actors.h"
#include "game/game.h"
#include "game/replay_file.h"
#include "shell/display.h"
#include "support/headless.h"
#include "world/world.h"

#include <allegro.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One key change at each of these ticks, as HeldKey bits.
struct KeyChange {
    std::uint64_t tick;
    unsigned held;
};

// A real game of `ticks` ticks from `seed` with the keys of `changes`,
// recorded into `dir` as the game scene records one: a flush every 300
// ticks, and the ending.
std::string record_game(const std::string &dir, unsigned seed, std::uint64_t ticks,
                        const std::vector<KeyChange> &changes, std::uint64_t *digest_at_end = nullptr)
{
    start_headless(32);
    create_minimap_image();
    reset_simulation();
    seed_simulation(seed);
    new_world();
    ReplayWriter w;
    if (replay_writer_open(&w, dir.c_str(), seed) != 0)
        return "";
    unsigned held = 0;
    std::size_t next = 0;
    int ending = REPLAY_UNFINISHED;
    for (std::uint64_t t = 0; t < ticks; ++t) {
        while (next < changes.size() && changes[next].tick == t)
            held = changes[next++].held;
        const TickOutcome outcome = play_tick(held);
        if (outcome == TICK_WON || outcome == TICK_LOST) {
            ending = outcome == TICK_WON ? REPLAY_WON : REPLAY_LOST;
            break;
        }
        if (outcome == TICK_PLAYED)
            replay_writer_tick(&w, held);
        if ((t + 1) % 300 == 0)
            replay_writer_flush(&w, simulation_digest());
    }
    if (digest_at_end)
        *digest_at_end = simulation_digest();
    replay_writer_end(&w, ending, false, simulation_digest());
    return w.path;
}

const std::vector<KeyChange> WALK_AND_FIRE = {{0, HELD_UP}, {40, HELD_UP | HELD_FIRE}, {200, HELD_LEFT | HELD_UP},
                                              {420, 0},     {500, HELD_RIGHT},         {700, HELD_DOWN | HELD_FIRE}};

TEST(Recording, ReadsBackAsWrittenAndReproduces)
{
    const std::string dir = make_scratch_dir("replays");
    std::uint64_t digest = 0;
    const std::string path = record_game(dir, 1704067200u, 1000, WALK_AND_FIRE, &digest);
    ASSERT_FALSE(path.empty());
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(name.size(), std::string("YYYYMMDD-HHMMSS-seed-1704067200.ccreplay").size()) << name;
    EXPECT_NE(name.find("-seed-1704067200.ccreplay"), std::string::npos) << name;
    EXPECT_LT(read_file(path).size(), 200u) << "the keys are not run-length coded";

    Replay r;
    char why[200] = "";
    ASSERT_EQ(read_replay_file(path.c_str(), &r, why, sizeof why), 0) << why;
    EXPECT_EQ(r.seed, 1704067200u);
    EXPECT_EQ(r.ticks, 1000u);
    EXPECT_TRUE(r.has_ending);
    EXPECT_EQ(r.ending, REPLAY_UNFINISHED);
    EXPECT_EQ(r.digest, digest);
    EXPECT_EQ(r.check_count, 3u);
    EXPECT_EQ(replay_is_playable(r, why, sizeof why), 0) << why;
    std::size_t cursor = 0;
    for (const KeyChange &c : WALK_AND_FIRE)
        EXPECT_EQ(replay_keys_at(r, c.tick, &cursor), c.held) << "tick " << c.tick;
    EXPECT_EQ(replay_keys_at(r, 10, &cursor), static_cast<unsigned>(HELD_UP)) << "an earlier tick after a later one";

    ReplayVerdict verdict;
    verify_replay(r, &verdict);
    EXPECT_TRUE(verdict.reproduces) << verdict.detail;
    EXPECT_EQ(verdict.ticks, 1000u);
    free_replay(&r);
}

// One flipped key: the world departs from the recording, and the verdict
// names a tick at or after the change.
TEST(Recording, AFlippedKeyIsADeparture)
{
    const std::string dir = make_scratch_dir("replays");
    const std::string path = record_game(dir, 7u, 1000, WALK_AND_FIRE);
    std::string bytes = read_file(path);
    Replay r;
    char why[200] = "";
    ASSERT_EQ(parse_replay(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &r, why, sizeof why),
              0);
    // The second run's keys (Up and fire from tick 40) become Up alone.
    ASSERT_GE(r.run_count, 2u);
    free_replay(&r);
    const std::size_t header = 8 + 1 + 1 + bytes[9] + 4;
    std::size_t at = header;
    at += 1;
    while (static_cast<unsigned char>(bytes[at]) & 0x80)
        ++at;
    ++at;  // past the first run's count
    ASSERT_EQ(static_cast<unsigned char>(bytes[at]), HELD_UP | HELD_FIRE);
    bytes[at] = static_cast<char>(HELD_UP);
    ASSERT_EQ(parse_replay(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &r, why, sizeof why),
              0);
    ReplayVerdict verdict;
    verify_replay(r, &verdict);
    EXPECT_FALSE(verdict.reproduces);
    EXPECT_GE(verdict.ticks, 40u) << verdict.detail;
    EXPECT_LE(verdict.ticks, 300u) << "the first checkpoint already departs: " << verdict.detail;
    EXPECT_NE(std::string(verdict.detail).find("departs"), std::string::npos) << verdict.detail;
    free_replay(&r);
}

// Cut at every length: in the header it does not read; within the records
// it reads up to its last whole record, with no ending, and plays that far.
TEST(Recording, AFileCutAnywhereReadsUpToItsLastWholeRecord)
{
    const std::string dir = make_scratch_dir("replays");
    const std::string path = record_game(dir, 3u, 700, WALK_AND_FIRE);
    const std::string bytes = read_file(path);
    const std::size_t header = 8 + 1 + 1 + static_cast<unsigned char>(bytes[9]) + 4;
    std::uint64_t last_ticks = 0;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Replay r;
        char why[200] = "";
        const int result = parse_replay(reinterpret_cast<const unsigned char *>(bytes.data()), n, &r, why, sizeof why);
        if (n < header) {
            EXPECT_EQ(result, -1) << n << " bytes";
            EXPECT_NE(why[0], '\0');
        } else {
            ASSERT_EQ(result, 0) << n << " bytes: " << why;
            EXPECT_FALSE(r.has_ending) << n << " bytes";
            EXPECT_GE(r.ticks, last_ticks) << "a longer cut reads fewer ticks";
            last_ticks = r.ticks;
            ReplayVerdict verdict;
            verify_replay(r, &verdict);
            EXPECT_TRUE(verdict.reproduces) << n << " bytes: " << verdict.detail;
            EXPECT_EQ(verdict.ticks, r.ticks);
        }
        free_replay(&r);
    }
    EXPECT_GT(last_ticks, 0u);
}

TEST(Recording, DamagedAndForeignFilesSayWhatIsWrong)
{
    const std::string dir = make_scratch_dir("replays");
    const std::string good = read_file(record_game(dir, 5u, 100, {{0, HELD_UP}}));
    const std::size_t header = 8 + 1 + 1 + static_cast<unsigned char>(good[9]) + 4;
    const std::string head = good.substr(0, header);
    auto with = [&](std::size_t at, unsigned char byte) {
        std::string b = good;
        b[at] = static_cast<char>(byte);
        return b;
    };
    const struct {
        const char *what;
        std::string bytes;
        const char *says;
    } cases[] = {
        {"empty", "", "not a crystalcore replay"},
        {"another file", "\x89PNG\r\n\x1a\n", "not a crystalcore replay"},
        {"a newer format", with(8, REPLAY_FORMAT + 1), "newer format"},
        {"format 0", with(8, 0), "damaged"},
        {"a version of no length", with(9, 0), "damaged"},
        {"a version that is not text", with(10, 0x01), "not text"},
        {"an empty run", head + std::string("\x04\x00", 2), "an empty run"},
        {"a run of more than a day", head + std::string("\x04\xff\xff\xff\xff\x7f", 6), "a day"},
        {"an unknown record", head + "\x40\x01", "unknown record"},
        {"an ending that does not fit its ticks",
         head + std::string("\x04\x05\xff\x06\x01\x00", 6) + std::string(8, '\0'), "does not fit"},
        {"bytes after the ending", good + "x", "does not fit"},
    };
    for (const auto &c : cases) {
        Replay r;
        char why[200] = "";
        EXPECT_EQ(
            parse_replay(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), &r, why, sizeof why),
            -1)
            << c.what;
        EXPECT_NE(std::string(why).find(c.says), std::string::npos) << c.what << ": " << why;
        free_replay(&r);
    }

    // Another version of the game: read, but not played.
    std::string other = good;
    other[10] = other[10] == '9' ? '8' : '9';
    Replay r;
    char why[200] = "";
    ASSERT_EQ(parse_replay(reinterpret_cast<const unsigned char *>(other.data()), other.size(), &r, why, sizeof why),
              0);
    EXPECT_EQ(replay_is_playable(r, why, sizeof why), -1);
    EXPECT_NE(std::string(why).find("rules may differ"), std::string::npos) << why;
    free_replay(&r);

    // Not a regular file, and none at all.
    EXPECT_EQ(read_replay_file(dir.c_str(), &r, why, sizeof why), -1);
    EXPECT_EQ(read_replay_file((dir + "none.ccreplay").c_str(), &r, why, sizeof why), -1);
}

int replays_in(const std::string &dir)
{
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            n += std::string(e->d_name).find(".ccreplay") != std::string::npos;
        closedir(d);
    }
    return n;
}

// The folder keeps its newest games and every best time, never the one being
// written; other files are left alone.
TEST(Recording, TheFolderKeepsTheNewestAndTheBest)
{
    const std::string dir = make_scratch_dir("replays");
    const std::string recorded = record_game(dir, 5u, 10, {});
    const std::string real = read_file(recorded);
    ASSERT_EQ(std::remove(recorded.c_str()), 0);
    // 60 games, old to new by name; the 4th and the 11th set best times.
    for (int i = 0; i < 60; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20260101-%06d-seed-%d.ccreplay", i, i);
        std::string bytes = real;
        if (i == 3 || i == 10)
            bytes[bytes.size() - 9] = 1;  // the ending's flags: a best time
        write_file(dir + name, bytes);
    }
    write_file(dir + "notes.txt", "mine");
    const std::string writing = dir + "20260101-000000-seed-0.ccreplay";
    // Of the ten oldest, the one being written and the best time stay.
    EXPECT_EQ(prune_replays(dir.c_str(), 50, writing.c_str()), 8);
    EXPECT_EQ(replays_in(dir), 52);
    struct stat st;
    for (const char *kept : {"20260101-000000-seed-0.ccreplay", "20260101-000003-seed-3.ccreplay",
                             "20260101-000010-seed-10.ccreplay", "20260101-000059-seed-59.ccreplay", "notes.txt"})
        EXPECT_EQ(stat((dir + kept).c_str(), &st), 0) << kept;
    EXPECT_NE(stat((dir + "20260101-000001-seed-1.ccreplay").c_str(), &st), 0);
}

// A replays folder that cannot be made (a file in its place, which holds even
// for root) fails the open cleanly, and the closed writer takes the rest of
// the game without writing anywhere.
TEST(Recording, AFolderThatCannotBeMadeLeavesTheWriterClosed)
{
    const std::string dir = make_scratch_dir("blocked");
    write_file(dir + "replays", "not a folder");
    ReplayWriter w;
    EXPECT_NE(replay_writer_open(&w, (dir + "replays/more").c_str(), 1u), 0);
    EXPECT_LT(w.fd, 0);
    replay_writer_tick(&w, HELD_UP);
    EXPECT_NE(replay_writer_flush(&w, 0), 0);
    EXPECT_NE(replay_writer_end(&w, REPLAY_WON, true, 0), 0);
    EXPECT_EQ(read_file(dir + "replays"), "not a folder");
}

std::string name_of(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// Two copies of the game starting a game of the same seed in the same second
// (a double click): the second file takes the first's name with -2, the
// third -3, each is created only when no file has its name, and each reads
// back as the game written into it.
TEST(Recording, GamesStartedInTheSameSecondGetFilesOfTheirOwn)
{
    const std::string dir = make_scratch_dir("replays");
    constexpr int COPIES = 3;
    ReplayWriter w[COPIES];
    // The three opened within one second of the clock (a try that spans a
    // second's change is made again).
    bool same_second = false;
    for (int tries = 0; tries < 20 && !same_second; ++tries) {
        for (int i = 0; i < COPIES; ++i)
            ASSERT_EQ(replay_writer_open(&w[i], dir.c_str(), 7u), 0) << i;
        same_second = name_of(w[0].path).substr(0, 15) == name_of(w[COPIES - 1].path).substr(0, 15);
        if (!same_second) {
            for (ReplayWriter &each : w) {
                replay_writer_end(&each, REPLAY_UNFINISHED, false, 0);
                unlink(each.path);
            }
        }
    }
    ASSERT_TRUE(same_second);
    const std::string first = w[0].path;
    const std::string stem = first.substr(0, first.size() - std::strlen(".ccreplay"));
    EXPECT_EQ(name_of(first).substr(15), "-seed-7.ccreplay");
    EXPECT_EQ(std::string(w[1].path), stem + "-2.ccreplay");
    EXPECT_EQ(std::string(w[2].path), stem + "-3.ccreplay");

    // Written side by side, each its own game: i + 1 runs of i + 2 ticks.
    for (int run = 0; run < COPIES; ++run)
        for (int i = run; i < COPIES; ++i)
            for (int t = 0; t < i + 2; ++t)
                replay_writer_tick(&w[i], static_cast<unsigned>(run + 1));
    for (int i = 0; i < COPIES; ++i)
        ASSERT_EQ(replay_writer_end(&w[i], REPLAY_LOST, false, 100u + static_cast<unsigned>(i)), 0) << i;
    for (int i = 0; i < COPIES; ++i) {
        Replay r;
        char why[160] = "";
        ASSERT_EQ(read_replay_file(w[i].path, &r, why, sizeof why), 0) << w[i].path << ": " << why;
        EXPECT_EQ(r.run_count, static_cast<std::size_t>(i + 1)) << w[i].path;
        EXPECT_EQ(r.ticks, static_cast<std::uint64_t>((i + 1) * (i + 2))) << w[i].path;
        EXPECT_EQ(r.digest, 100u + static_cast<unsigned>(i)) << w[i].path;
        free_replay(&r);
    }
}

}  // namespace
