// The recorded games as the Replays page lists them: each file summarised
// as the game's own reader reads it, newest first, a damaged one listed as
// such, and one deleted.
#include "store/replay_file.h"
#include "store/replay_list.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>

namespace {

// A replay's bytes, built record by record.
struct Bytes {
    std::string b;
    // The version's length takes one byte, so it must be under 256 characters. The default seed of
    // 77 is the one the summary test expects back from each case that reads.
    Bytes &header(unsigned format = 1, const std::string &version = CRYSTALCORE_VERSION, unsigned seed = 77)
    {
        b += "CCREPLAY";
        b += static_cast<char>(format);
        b += static_cast<char>(version.size());
        b += version;
        // Least significant byte first: 77 is written as 4D 00 00 00.
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>(seed >> (8 * i));
        return *this;
    }
    // Seven bits a byte, lowest group first, the high bit set while more follow: 300 becomes AC
    // 02. The test comes after the write, so zero still takes one byte.
    Bytes &varint(unsigned long long v)
    {
        do {
            unsigned char c = v & 0x7F;
            v >>= 7;
            b += static_cast<char>(v ? c | 0x80 : c);
        } while (v);
        return *this;
    }
    // The first byte tells the records apart, so a held value of 0xFE or 0xFF would read as the
    // marker of check() or end().
    Bytes &run(unsigned held, unsigned long long ticks)
    {
        b += static_cast<char>(held);
        return varint(ticks);
    }
    // Eight filler bytes follow the marker; the won game has this record between its runs and is
    // still expected to read.
    Bytes &check()
    {
        b += '\xFE';
        b += std::string(8, '\x11');
        return *this;
    }
    // The ticks given here must equal the sum of the runs before it, unless a case wants a
    // mismatch.
    Bytes &end(unsigned long long ticks, int ending, int flags)
    {
        b += '\xFF';
        varint(ticks);
        b += static_cast<char>(ending);
        b += static_cast<char>(flags);
        b += std::string(8, '\x22');
        return *this;
    }
    // n must not exceed the bytes built so far, or the unsigned subtraction wraps round and resize
    // throws.
    Bytes &cut(std::size_t n)
    {
        b.resize(b.size() - n);
        return *this;
    }
};

// Every case as the summary reads it, and the same as the game's reader.
TEST(ReplaySummary, ReadsWhatTheGamesReaderReads)
{
    struct Case {
        const char *what;
        std::string bytes;
        // Expected of both readers; when false, the fields after it are not compared.
        bool reads;
        unsigned long long ticks;
        int ending;
        bool best;
    };
    // In the won game the runs add up to 100 + 20 = 120, the check adding nothing. A cut ending
    // loses only the ending: the run of 100 still counts. Cutting one byte from a run of 1000 (E8
    // 07) leaves E8, which promises another byte, so that run is dropped and 100 remain. FF FF FF
    // 7F is a whole length, 268435455.
    const Case cases[] = {
        {"a game won in the best time", Bytes().header().run(4, 100).check().run(16, 20).end(120, 1, 1).b, true, 120,
         REPLAY_WON, true},
        {"a game lost", Bytes().header().run(0, 300).end(300, 2, 0).b, true, 300, REPLAY_LOST, false},
        {"left unfinished", Bytes().header().run(1, 5).end(5, 0, 0).b, true, 5, REPLAY_UNFINISHED, false},
        {"cut within its ending", Bytes().header().run(4, 100).end(100, 1, 0).cut(3).b, true, 100, REPLAY_ENDING_NONE,
         false},
        {"cut within a run's length", Bytes().header().run(4, 100).run(2, 1000).cut(1).b, true, 100, REPLAY_ENDING_NONE,
         false},
        {"a header only", Bytes().header().b, true, 0, REPLAY_ENDING_NONE, false},
        {"not a replay", "hello, world", false, 0, 0, false},
        {"empty", "", false, 0, 0, false},
        {"cut in its header", Bytes().header().cut(2).b, false, 0, 0, false},
        {"a newer format", Bytes().header(2).b, false, 0, 0, false},
        {"a version that is not text", Bytes().header(1, std::string("1.\x01", 3)).b, false, 0, 0, false},
        {"an empty run", Bytes().header().run(4, 0).b, false, 0, 0, false},
        {"an ending that does not fit", Bytes().header().run(4, 10).end(11, 1, 0).b, false, 0, 0, false},
        {"an unknown record", Bytes().header().run(4, 10).b + "\x40", false, 0, 0, false},
        {"more than a day", Bytes().header().run(4, REPLAY_TICKS_MAX).run(1, 1).b, false, 0, 0, false},
        // A run's length past a day in the last bytes reads as a file cut
        // there, as the game's reader has it; with more after it, as damage.
        {"a length too large at the very end", Bytes().header().run(4, 10).b + "\x04\xff\xff\xff\x7f", true, 10,
         REPLAY_ENDING_NONE, false},
        {"a length too large, then more", Bytes().header().run(4, 10).b + "\x04\xff\xff\xff\x7f\x01\x01", false, 0, 0,
         false},
    };
    for (const Case &c : cases) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(c.bytes.data());
        ReplaySummary s;
        // Starts empty, so that a reason found after a refusal was written by this call.
        char why[80] = "";
        const int got = summarize_replay(bytes, c.bytes.size(), &s, why, sizeof why);
        EXPECT_EQ(got == 0, c.reads) << c.what << ": " << why;
        Replay r;
        char game_why[200];
        EXPECT_EQ(parse_replay(bytes, c.bytes.size(), &r, game_why, sizeof game_why) == 0, c.reads)
            << c.what << ": the game's reader";
        if (c.reads) {
            EXPECT_EQ(s.ticks, c.ticks) << c.what;
            EXPECT_EQ(s.ending, c.ending) << c.what;
            EXPECT_EQ(s.best, c.best) << c.what;
            EXPECT_EQ(s.seed, 77u) << c.what;
            EXPECT_STREQ(s.version, CRYSTALCORE_VERSION) << c.what;
            EXPECT_EQ(s.ticks, r.ticks) << c.what;
            // The full reader keeps a separate flag for a missing ending, where the summary uses
            // REPLAY_ENDING_NONE; this brings the two to one form.
            EXPECT_EQ(s.ending, r.has_ending ? r.ending : REPLAY_ENDING_NONE) << c.what;
        } else {
            EXPECT_NE(why[0], '\0') << c.what << ": no reason";
        }
        // Reached after a refused parse too, so parse_replay must leave r fit to be freed even
        // when it fails.
        free_replay(&r);
    }
}

// A folder of recordings and other files: the recordings newest first (by
// the date their name begins with, else the file's time), one that does not
// read listed as such, the rest left out; one deleted, file and row.
TEST(ReplayList, NewestFirstEveryOneListedAndOneDeleted)
{
    const std::string dir = make_scratch_dir("replay-list");
    // The same bytes go into every readable file, so the order can come only from the names and
    // the file times.
    const std::string won = Bytes().header(1, CRYSTALCORE_VERSION, 5).run(0, 60).end(60, 1, 0).b;
    ASSERT_TRUE(write_file(dir + "20240102-101500-seed-5.ccreplay", won));
    // The latest date of all, so a file that does not read must still come first.
    ASSERT_TRUE(write_file(dir + "20240103-090000-seed-7.ccreplay", "damaged"));
    ASSERT_TRUE(write_file(dir + "20231231-235959-seed-9-2.ccreplay", won));
    ASSERT_TRUE(write_file(dir + "from-a-friend.ccreplay", won));  // dated by its file's time
    // Without this the file would carry the time of the test run and be listed first.
    utimbuf old = {1000000000, 1000000000};                        // 2001
    ASSERT_EQ(utime((dir + "from-a-friend.ccreplay").c_str(), &old), 0);
    ASSERT_TRUE(write_file(dir + "notes.txt", "not a replay"));
    ASSERT_TRUE(write_file(dir + ".hidden.ccreplay", won));
    // The name ends as a recording's does, so it is listed, but a folder cannot be read as one.
    ASSERT_EQ(mkdir((dir + "folder.ccreplay").c_str(), 0700), 0);
    // In 1985, before the 2001 file, which puts the folder last.
    utimbuf older = {500000000, 500000000};
    ASSERT_EQ(utime((dir + "folder.ccreplay").c_str(), &older), 0);

    static ReplayList list;
    ASSERT_EQ(list_replays(dir.c_str(), &list), 0);
    // Seven entries were made, less the notes and the hidden file. Asserted, since the loop below
    // reads five rows.
    ASSERT_EQ(list.count, 5) << "a folder is listed as what does not read";
    const char *order[] = {"20240103-090000-seed-7.ccreplay", "20240102-101500-seed-5.ccreplay",
                           "20231231-235959-seed-9-2.ccreplay", "from-a-friend.ccreplay", "folder.ccreplay"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(list.entries[i].name, order[i]) << i;
    EXPECT_FALSE(list.entries[4].readable);
    EXPECT_FALSE(list.entries[0].readable);
    EXPECT_NE(list.entries[0].why[0], '\0');
    EXPECT_TRUE(list.entries[1].readable);
    EXPECT_EQ(list.entries[1].summary.seed, 5u);
    EXPECT_EQ(list.entries[1].summary.ticks, 60u);
    EXPECT_EQ(list.entries[3].date, 1000000000);

    // Row 1 is the game of 20240102; the later rows move up, so the one from 20231231 goes from 2
    // to 1.
    ASSERT_EQ(delete_replay(&list, 1), 0);
    EXPECT_EQ(list.count, 4);
    EXPECT_STREQ(list.entries[1].name, "20231231-235959-seed-9-2.ccreplay");
    struct stat st;
    EXPECT_NE(stat((dir + "20240102-101500-seed-5.ccreplay").c_str(), &st), 0) << "the file is still there";
    // Past the four rows left, so it is refused.
    EXPECT_EQ(delete_replay(&list, 7), -1);

    // A missing folder counts as an empty one, and the four rows of the earlier listing must be
    // gone.
    ASSERT_EQ(list_replays((dir + "no-such-folder").c_str(), &list), 0);
    EXPECT_EQ(list.count, 0);
}

}  // namespace
