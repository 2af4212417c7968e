// Recorded games: what the writer writes reads back; a file cut anywhere
// reads up to its last whole record (or, cut in its header, not at all);
// damaged and foreign files say what is wrong; files of the first format
// still play; verification reproduces a recorded game and finds the tick
// where a changed one departs; reading keys tick by tick keeps its place; the
// folder keeps its newest games and its best times, and never one another
// process is writing; a folder that cannot be made leaves the writer closed,
// and a file that cannot be written is not left behind; games started in the
// same second, by two copies of the game, each get a file of their own.
#include "actors/actors.h"
#include "game/game.h"
#include "shell/display.h"
#include "store/replay_file.h"
#include "store/saves.h"
#include "support/headless.h"
#include "tools/replay/replay.h"
#include "world/world.h"

#include <allegro.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Where the header's fields lie in a file of today's format (a rules version
// below 128 is one byte): the game's version's length, and the header's size.
constexpr std::size_t VERSION_LENGTH_AT = 8 + 1 + 1;
std::size_t header_size(const std::string &bytes)
{
    return VERSION_LENGTH_AT + 1 + static_cast<unsigned char>(bytes[VERSION_LENGTH_AT]) + 4;
}

// The same game in a file of the second format, as the version before the
// splits wrote it: the same records but the splits (0xFD and a byte).
std::string as_second_format(const std::string &bytes)
{
    Replay r;
    char why[200];
    std::string out = bytes.substr(0, header_size(bytes));
    out[8] = 2;
    std::size_t at = out.size();
    while (at < bytes.size()) {
        const unsigned char kind = static_cast<unsigned char>(bytes[at]);
        std::size_t n = 1;
        if (kind <= 0x1F) {
            while (static_cast<unsigned char>(bytes[at + n]) & 0x80)
                ++n;
            ++n;
        } else if (kind == 0xFE) {
            n = 9;
        } else if (kind == 0xFD) {
            at += 2;
            continue;
        } else {
            n = bytes.size() - at;  // the ending, last
        }
        out += bytes.substr(at, n);
        at += n;
    }
    EXPECT_EQ(parse_replay(reinterpret_cast<const unsigned char *>(out.data()), out.size(), &r, why, sizeof why), 0)
        << why;
    free_replay(&r);
    return out;
}

// The same game in a file of the first format, as the game's version
// `version` wrote it: no rules' version in its header.
std::string as_first_format(const std::string &bytes, const std::string &version)
{
    return "CCREPLAY\x01" + std::string(1, static_cast<char>(version.size())) + version +
           bytes.substr(header_size(bytes) - 4);
}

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
    ReplayCursor cursor = {};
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
    std::size_t at = header_size(bytes);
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
    const std::size_t header = header_size(bytes);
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
    const std::string head = good.substr(0, header_size(good));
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
        {"rules of version 0", with(9, 0), "damaged"},
        {"a version of no length", with(VERSION_LENGTH_AT, 0), "damaged"},
        {"a version that is not text", with(VERSION_LENGTH_AT + 1, 0x01), "not text"},
        {"cut in its rules' version", head.substr(0, 9) + "\x81", "cut short"},
        {"an empty run", head + std::string("\x04\x00", 2), "an empty run"},
        {"a run of more than a day", head + std::string("\x04\xff\xff\xff\xff\x7f", 6), "a day"},
        {"an unknown record", head + "\x40\x01", "unknown record"},
        {"a split out of turn", head + std::string("\x04\x05\xfd\x02", 4), "out of turn"},
        {"what the world kept, after a run", head + std::string("\x04\x05\xfc\0\0\0\0\0", 8), "kept"},
        {"a kept angle that is no number", head + std::string("\xfc\0\0\xc0\x7f\0", 6), "kept"},
        {"a kept shot in slot 0", head + std::string("\xfc\0\0\0\0\x01", 6) + std::string(30, '\0'), "kept"},
        {"a kept shot not in flight", head + std::string("\xfc\0\0\0\0\x01\x05", 7) + std::string(29, '\0'), "kept"},
        {"a split twice", head + std::string("\x04\x05\xfd\x01\x04\x05\xfd\x01", 8), "out of turn"},
        {"a sixth split",
         head + std::string("\x04\x01\xfd\x01\x04\x01\xfd\x02\x04\x01\xfd\x03\x04\x01\xfd\x04\x04\x01\xfd\x05\xfd\x06",
                            22),
         "out of turn"},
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

    // Other rules, and in the first format a version of the game whose rules
    // are not known: read, but not played, and the reason says whose.
    const struct {
        const char *what;
        std::string bytes;
        const char *says;
    } foreign[] = {
        {"newer rules", with(9, REPLAY_RULES + 1), "newer rules"},
        {"another version's, in the first format", as_first_format(good, "9.9.9"), "9.9.9, whose rules"},
    };
    for (const auto &c : foreign) {
        Replay r;
        char why[200] = "";
        ASSERT_EQ(
            parse_replay(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), &r, why, sizeof why),
            0)
            << c.what << ": " << why;
        EXPECT_EQ(replay_is_playable(r, why, sizeof why), -1) << c.what;
        EXPECT_NE(std::string(why).find(c.says), std::string::npos) << c.what << ": " << why;
        free_replay(&r);
    }
    Replay r;
    char why[200] = "";

    // Not a regular file, and none at all.
    EXPECT_EQ(read_replay_file(dir.c_str(), &r, why, sizeof why), -1);
    EXPECT_EQ(read_replay_file((dir + "none.ccreplay").c_str(), &r, why, sizeof why), -1);
}

// The game's first 600 ticks in the world of seed 42, with random keys held
// 37 ticks each, as crystalcore 0.1.0 recorded them in the first format
// (a file cut after its second checkpoint).
const char FIRST_FORMAT_GAME[] = "43435245504c41590105302e312e302a000000022506250225112500250925132518251404fe51ae"
                                 "a078e74399021421012504250e251f251d25152505250a08fe55b8a033c873f58f";

std::string from_hex(const char *hex)
{
    std::string bytes;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

// The game's first 249 ticks in the world of seed 42 (Up, then Left and Up),
// as crystalcore 0.1.0 recorded them in the second format, before the
// splits: left unfinished.
const char SECOND_FORMAT_GAME[] = "43435245504c4159020105302e312e302a0000000026048101054304060008fec146d4b4a762063b00"
                                  "01fff90100007760afd5270fa80b";

// Files of the first format, which carry the game's version alone, play on
// when that version played by today's rules: one the old writer wrote, and a
// game of today's in that format.
TEST(Recording, FilesOfTheFirstFormatStillPlay)
{
    const std::string dir = make_scratch_dir("replays");
    const std::string today = read_file(record_game(dir, 11u, 900, WALK_AND_FIRE));
    const struct {
        const char *what;
        std::string bytes;
        std::uint64_t ticks;
        std::size_t checks;
    } cases[] = {
        {"recorded by 0.1.0", from_hex(FIRST_FORMAT_GAME), 600, 2},
        {"today's game in the first format", as_first_format(today, "0.1.0"), 900, 3},
    };
    for (const auto &c : cases) {
        Replay r;
        char why[200] = "";
        ASSERT_EQ(
            parse_replay(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), &r, why, sizeof why),
            0)
            << c.what << ": " << why;
        EXPECT_EQ(r.format, 1u) << c.what;
        EXPECT_STREQ(r.version, "0.1.0") << c.what;
        EXPECT_EQ(replay_is_playable(r, why, sizeof why), 0) << c.what << ": " << why;
        EXPECT_EQ(r.ticks, c.ticks) << c.what;
        EXPECT_EQ(r.check_count, c.checks) << c.what;
        ReplayVerdict verdict;
        verify_replay(r, &verdict);
        EXPECT_TRUE(verdict.reproduces) << c.what << ": " << verdict.detail;
        EXPECT_EQ(verdict.ticks, c.ticks) << c.what;
        free_replay(&r);
    }
}

// Files of the second format, before the splits, play and verify as they
// did, and the splits are found by playing them: one the writer of that
// version wrote, and a game of today's that passes a gap, in that format.
TEST(Recording, FilesOfTheSecondFormatStillVerify)
{
    const std::string dir = make_scratch_dir("replays");
    const std::string today = read_file(record_game(dir, 5u, 1200, {}));
    const struct {
        const char *what;
        std::string bytes;
        std::uint64_t ticks;
    } cases[] = {
        {"recorded by 0.1.0", from_hex(SECOND_FORMAT_GAME), 249},
        {"today's game in the second format", as_second_format(today), 1200},
    };
    for (const auto &c : cases) {
        Replay r;
        char why[200] = "";
        ASSERT_EQ(
            parse_replay(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), &r, why, sizeof why),
            0)
            << c.what << ": " << why;
        EXPECT_EQ(r.format, 2u) << c.what;
        EXPECT_EQ(r.split_count, 0) << c.what;
        EXPECT_TRUE(r.has_ending) << c.what;
        ReplayVerdict verdict;
        verify_replay(r, &verdict);
        EXPECT_TRUE(verdict.reproduces) << c.what << ": " << verdict.detail;
        EXPECT_TRUE(verdict.splits_match) << c.what;
        EXPECT_EQ(verdict.ticks, c.ticks) << c.what;
        free_replay(&r);
    }
}

// A world with no robot in it: the tool's player then walks through every
// gap to the crystal, and the game is won.
void empty_the_world()
{
    for (int j = 2; j < AWAKE_SLOTS; ++j) {
        const int a = AwakeList[j];
        if (a > PLAYER_SLOT && a < ACTOR_SLOTS)
            mark_cell(Actors[a].x, Actors[a].y, 0);
        if (a > PLAYER_SLOT)
            AwakeList[j] = 0;
    }
    for (int a = PLAYER_SLOT + 1; a < ACTOR_SLOTS; ++a)
        Actors[a].alive = Actors[a].awake = 0;
}

unsigned piloted(long tick)
{
    if (tick == 0)
        pilot_start();
    return pilot_keys();
}

// The lattice distance of a place from the maze's middle, worked out here.
double lattice_distance(float x, float y)
{
    return std::hypot(x / 32.0 - 128.0, y / 16.0 - 128.0);
}

// A whole game through every gap: the splits the file holds are the ticks
// after which the player first stood inside each ring's wall, outermost
// first, as the game's own positions show them; verification finds them
// again, with the crystal's tick last, and --verify prints each.
TEST(Recording, SplitsAreTheTicksThePlayerPassesEachGap)
{
    const std::string dir = make_scratch_dir("replays");
    const std::string path = dir + "through.ccreplay";
    NewWorldHook = empty_the_world;
    char error[200] = "";
    ASSERT_EQ(record_game_to(3u, 60000, piloted, path.c_str(), error, sizeof error), 0) << error;
    Replay r;
    char why[200] = "";
    ASSERT_EQ(read_replay_file(path.c_str(), &r, why, sizeof why), 0) << why;
    ASSERT_TRUE(r.has_ending);
    ASSERT_EQ(r.ending, REPLAY_WON) << "the pilot did not reach the crystal in " << r.ticks << " ticks";

    // The ticks at which the player first stands within each wall's inner edge.
    std::vector<std::uint64_t> passed;
    reset_simulation();
    seed_simulation(r.seed);
    new_world();
    ReplayCursor cursor = {};
    for (std::uint64_t t = 0; t < r.ticks; ++t) {
        play_tick(replay_keys_at(r, t, &cursor));
        const double d = lattice_distance(Actors[PLAYER_SLOT].x, Actors[PLAYER_SLOT].y);
        while (passed.size() < 5 && d < 20.0 * static_cast<double>(5 - passed.size()))
            passed.push_back(t + 1);
    }
    ASSERT_EQ(passed.size(), 5u);
    EXPECT_LT(passed[0], passed[4]) << "the gaps are passed one after another";
    ASSERT_EQ(r.split_count, 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(r.split_ticks[k], passed[static_cast<std::size_t>(k)]) << "split " << k + 1;

    ReplayVerdict verdict;
    verify_replay(r, &verdict);
    EXPECT_TRUE(verdict.reproduces) << verdict.detail;
    EXPECT_TRUE(verdict.splits_match);
    ASSERT_EQ(verdict.split_count, 6);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(verdict.split_ticks[k], passed[static_cast<std::size_t>(k)]) << "split " << k + 1;
    EXPECT_EQ(verdict.split_ticks[5], r.ticks) << "the crystal";

    testing::internal::CaptureStdout();
    EXPECT_EQ(verify_replay_file(path.c_str()), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(", won, reproduces\nsplit 1, ring 1's gap: tick " + std::to_string(passed[0]) + " ("),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\nsplit 5, ring 5's gap: tick " + std::to_string(passed[4]) + " ("), std::string::npos)
        << said;
    EXPECT_NE(said.find("\nsplit 6, the crystal: tick " + std::to_string(r.ticks) + " ("), std::string::npos) << said;

    // A split a tick off: the world reproduces, its splits do not.
    r.split_ticks[1] += 1;
    verify_replay(r, &verdict);
    EXPECT_TRUE(verdict.reproduces);
    EXPECT_FALSE(verdict.splits_match);
    free_replay(&r);
    NewWorldHook = nullptr;
}

// The fastest game won that this program plays, of every file in the folder.
TEST(Recording, TheFastestWonGameIsFound)
{
    const std::string real = read_file(record_game(make_scratch_dir("head"), 5u, 10, {}));
    const std::string head = real.substr(0, header_size(real));
    const std::string dir = make_scratch_dir("replays");
    char out[1024] = "";
    EXPECT_EQ(find_fastest_replay(dir.c_str(), out, sizeof out), -1) << "an empty folder";
    // A game of `ticks` Up, ended as `ending`.
    auto game = [&](unsigned ticks, int ending, const std::string &header) {
        std::string b = header + "\x04";
        for (unsigned v = ticks;; v >>= 7) {
            b += static_cast<char>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
            if (v < 0x80)
                break;
        }
        std::string end = "\xff" + b.substr(header.size() + 1);
        end += static_cast<char>(ending);
        end += std::string(9, '\0');
        return b + end;
    };
    std::string other_rules = head;
    other_rules[9] = static_cast<char>(REPLAY_RULES + 1);
    write_file(dir + "20260101-000000-seed-1.ccreplay", game(500, REPLAY_WON, head));
    write_file(dir + "20260101-000001-seed-2.ccreplay", game(100, REPLAY_LOST, head));
    write_file(dir + "20260101-000002-seed-3.ccreplay", game(300, REPLAY_WON, other_rules));
    write_file(dir + "20260101-000003-seed-4.ccreplay", game(400, REPLAY_WON, head));
    write_file(dir + "20260101-000004-seed-5.ccreplay", "CCREPLAY damaged");
    write_file(dir + "20260101-000005-seed-6.ccreplay", game(400, REPLAY_WON, head));
    write_file(dir + "notes.txt", "mine");
    const std::string folder = dir.substr(0, dir.size() - 1);
    ASSERT_EQ(find_fastest_replay(folder.c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), folder + "/20260101-000003-seed-4.ccreplay")
        << "the fastest this program plays, the older of a tie";
    EXPECT_EQ(find_fastest_replay((dir + "none").c_str(), out, sizeof out), -1);
}

// A world after the first of a run keeps the last game's view angle and its
// shots in flight, and nothing else of it: its seed and what it kept make the
// same world, which the recording keeps and reads back.
TEST(Recording, ALaterWorldIsItsSeedAndWhatItKept)
{
    start_headless(32);
    create_minimap_image();
    reset_simulation();
    seed_simulation(7);
    new_world();
    for (int t = 0; t < 300; ++t)
        play_tick(t < 100 ? HELD_LEFT | HELD_FIRE : HELD_UP | HELD_FIRE);
    // What the last game leaves: a shot in flight, a free slot and a dead
    // robot's record with old values, the view turned.
    Shots[12] = Shot{};
    Shots[12].state = 1;
    Shots[12].x = 500.0f;
    Shots[12].y = 700.0f;
    Shots[12].heading = 2.0f;
    Shots[12].level = 3;
    Shots[13] = Shots[12];
    Shots[13].state = 0;
    Actors[ACTOR_SLOTS - 1].x = 123.0f;
    Actors[ACTOR_SLOTS - 1].alive = 0;
    Camera.angle = 1.1f;

    seed_simulation(9);
    new_world();
    static WorldCarry kept;
    take_world_carry(&kept);
    const std::uint64_t in_game = simulation_digest();
    EXPECT_EQ(kept.angle, 1.1f);
    ASSERT_GE(kept.shot_count, 1);
    EXPECT_EQ(kept.shot_slot[kept.shot_count - 1], 12);

    reset_simulation();
    seed_simulation(9);
    new_world();
    put_world_carry(kept);
    EXPECT_EQ(simulation_digest(), in_game) << "the world is not its seed and what it kept";

    const std::string dir = make_scratch_dir("replays");
    ReplayWriter w;
    ASSERT_EQ(replay_writer_open(&w, dir.c_str(), 9u, &kept), 0);
    replay_writer_tick(&w, HELD_UP);
    ASSERT_EQ(replay_writer_end(&w, REPLAY_UNFINISHED, false, 0), 0);
    Replay r;
    char why[200] = "";
    ASSERT_EQ(read_replay_file(w.path, &r, why, sizeof why), 0) << why;
    EXPECT_EQ(r.carry.angle, kept.angle);
    ASSERT_EQ(r.carry.shot_count, kept.shot_count);
    for (int i = 0; i < kept.shot_count; ++i) {
        const CarriedShot &a = r.carry.shot[i], &b = kept.shot[i];
        EXPECT_EQ(r.carry.shot_slot[i], kept.shot_slot[i]);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.spin == b.spin && a.heading == b.heading && a.age == b.age &&
                    a.state == b.state && a.owner == b.owner && a.level == b.level && a.impact == b.impact)
            << "shot " << i;
    }
    EXPECT_EQ(r.ticks, 1u);
    free_replay(&r);
}

// A crafted file of millions of one-tick runs, its keys read tick after tick
// as the replay scene and the replay tool read them: each read goes on from
// the last, so the whole takes as long as the file is (summing every run
// before the cursor on each tick would take days here).
TEST(Recording, ReadingKeysTickByTickKeepsItsPlace)
{
    constexpr std::size_t RUNS = 3000000;
    Replay r = {};
    r.runs = static_cast<ReplayRun *>(std::malloc(RUNS * sizeof(ReplayRun)));
    ASSERT_NE(r.runs, nullptr);
    r.run_count = RUNS;
    for (std::size_t i = 0; i < RUNS; ++i)
        r.runs[i] = {static_cast<std::uint8_t>(i % 32), 1};
    r.ticks = RUNS;
    ReplayCursor cursor = {};
    std::size_t wrong = 0;
    for (std::uint64_t t = 0; t < RUNS; ++t)
        wrong += replay_keys_at(r, t, &cursor) != t % 32;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(replay_keys_at(r, RUNS, &cursor), 0u) << "past the end";
    EXPECT_EQ(replay_keys_at(r, 33, &cursor), 1u) << "back to an earlier tick";
    free_replay(&r);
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

// Another process writing a replay (a second copy of the game, waiting in its
// menu mid-game) while this one prunes the folder down to nothing: the file
// being written stays, whole, and the others go.
TEST(Recording, PruningLeavesAReplayAnotherProcessIsWriting)
{
    const std::string dir = make_scratch_dir("replays");
    const std::string old = dir + "20200101-000000-seed-1.ccreplay";
    ASSERT_TRUE(write_file(old, read_file(record_game(dir, 5u, 10, {}))));
    int opened[2], go_on[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go_on), 0);
    wait_for_saves();  // no save under way while the process is copied
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ReplayWriter w;
        if (replay_writer_open(&w, dir.c_str(), 9u) != 0)
            _exit(2);
        for (int t = 0; t < 100; ++t)
            replay_writer_tick(&w, HELD_UP);
        replay_writer_flush(&w, 1);
        const bool told = write(opened[1], w.path, std::strlen(w.path) + 1) > 0;
        char byte;
        const bool waited = read(go_on[0], &byte, 1) == 1;
        replay_writer_tick(&w, HELD_LEFT);
        const int ended = replay_writer_end(&w, REPLAY_LOST, false, 2);
        wait_for_saves();
        _exit(told && waited && ended == 0 ? 0 : 3);
    }
    char path[1024] = "";
    ASSERT_GT(read(opened[0], path, sizeof path), 0);
    EXPECT_GE(prune_replays(dir.c_str(), 0, nullptr), 1);
    struct stat st;
    EXPECT_EQ(stat(path, &st), 0) << "the replay being written was removed";
    EXPECT_NE(stat(old.c_str(), &st), 0) << "an old replay was kept";
    ASSERT_EQ(write(go_on[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Replay r;
    char why[200] = "";
    ASSERT_EQ(read_replay_file(path, &r, why, sizeof why), 0) << why;
    EXPECT_TRUE(r.has_ending);
    EXPECT_EQ(r.ticks, 101u);
    free_replay(&r);
    for (int fd : {opened[0], opened[1], go_on[0], go_on[1]})
        close(fd);
}

// A disk that takes no more (a file size limit stands in for a full disk):
// a file that got no record past its header is removed, so that no empty
// replay is left to be listed; one that got some keeps them and reads as an
// unfinished game up to there.
TEST(Recording, AFileThatCannotBeWrittenIsNotLeftBehind)
{
    start_headless(32);
    const struct {
        const char *what;
        rlim_t room;  // bytes the disk takes
        bool left;
    } cases[] = {
        {"nothing", 0, false},
        {"half a header", 12, false},
        {"the header alone", 30, false},
        {"some records", 60, true},
    };
    struct sigaction ignore = {}, was = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &was);
    rlimit limit = {}, usual = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
    for (const auto &c : cases) {
        const std::string dir = make_scratch_dir("full");
        limit = usual;
        limit.rlim_cur = c.room;
        ReplayWriter w;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        int opened = replay_writer_open(&w, dir.c_str(), 3u);
        int flushed = -1;
        for (int run = 0; run < 20 && w.fd >= 0; ++run) {
            for (int t = 0; t < 5; ++t)
                replay_writer_tick(&w, static_cast<unsigned>(run % 2 ? HELD_UP : HELD_LEFT));
            flushed = replay_writer_flush(&w, 7);
        }
        replay_writer_end(&w, REPLAY_UNFINISHED, false, 7);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &usual), 0);
        wait_for_saves();
        EXPECT_TRUE(opened != 0 || flushed != 0) << c.what << ": the disk took it all";
        std::vector<std::string> left;
        if (DIR *d = opendir(dir.c_str())) {
            while (const dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    left.emplace_back(e->d_name);
            closedir(d);
        }
        ASSERT_EQ(left.size(), c.left ? 1u : 0u) << c.what;
        if (c.left) {
            Replay r;
            char why[200] = "";
            EXPECT_EQ(read_replay_file((dir + left[0]).c_str(), &r, why, sizeof why), 0) << c.what << ": " << why;
            EXPECT_GT(r.ticks, 0u) << c.what;
            EXPECT_FALSE(r.has_ending) << c.what;
            free_replay(&r);
        }
    }
    sigaction(SIGXFSZ, &was, nullptr);
}

}  // namespace
