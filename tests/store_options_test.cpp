// The command line: what each option sets for the run, and every way a
// command line can be wrong.
#include "store/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the parser on a command line as `main` would get it and hands back the filled-in options.
// The tests below pass only the words after the program's name and compare the result field by
// field, so each row of their tables starts from a fresh `LaunchOptions`.
LaunchOptions parsed(std::vector<std::string> args)
{
    // The name goes in before any pointer is taken: inserting at the front moves the strings, and
    // pointers into them would no longer hold.
    args.insert(args.begin(), "crystalcore");
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    // By reference, since `argv` must point into the strings of `args`, which outlive the call; a
    // copy would be gone after each turn of the loop.
    for (std::string &a : args)
        argv.push_back(a.data());
    // The closing null that `main`'s `argv` has too. It is not counted: {"--mute"} gives a count
    // of 2 and three pointers.
    argv.push_back(nullptr);
    LaunchOptions o;
    parse_options(static_cast<int>(args.size()), argv.data(), &o);
    return o;
}

TEST(CommandLine, OptionsSetTheRunsStartUp)
{
    // For `fullscreen` and `stretch`, -1 means that no option spoke of them, apart from an
    // explicit 0 or 1. `seed_given` tells "--seed 0" from no seed at all, as `seed` is 0 in both.
    struct Case {
        std::vector<std::string> args;
        int action, fullscreen, stretch, mute, seed_given;
        unsigned seed;
    };
    const Case cases[] = {
        {{}, LAUNCH_PLAY, -1, -1, 0, 0, 0},
        {{"--help"}, LAUNCH_HELP, -1, -1, 0, 0, 0},
        {{"-h"}, LAUNCH_HELP, -1, -1, 0, 0, 0},
        {{"--version"}, LAUNCH_VERSION, -1, -1, 0, 0, 0},
        {{"--version", "--help"}, LAUNCH_VERSION, -1, -1, 0, 0, 0},
        {{"--window"}, LAUNCH_PLAY, 0, -1, 0, 0, 0},
        {{"--fullscreen"}, LAUNCH_PLAY, 1, -1, 0, 0, 0},
        {{"--fullscreen", "--window"}, LAUNCH_PLAY, 0, -1, 0, 0, 0},  // the last one wins
        {{"--window", "--fullscreen"}, LAUNCH_PLAY, 1, -1, 0, 0, 0},
        {{"--stretch"}, LAUNCH_PLAY, -1, 1, 0, 0, 0},
        {{"--stretch", "--no-stretch"}, LAUNCH_PLAY, -1, 0, 0, 0, 0},
        {{"--mute"}, LAUNCH_PLAY, -1, -1, 1, 0, 0},
        {{"--full", "--no-s"}, LAUNCH_PLAY, 1, 0, 0, 0, 0},  // unambiguous abbreviations
        {{"--seed", "0"}, LAUNCH_PLAY, -1, -1, 0, 1, 0},
        {{"--seed=4294967295"}, LAUNCH_PLAY, -1, -1, 0, 1, 4294967295u},
        {{"--seed", "1704067200", "--mute", "--window", "--stretch"}, LAUNCH_PLAY, 0, 1, 1, 1, 1704067200u},
        {{"--seed", "007"}, LAUNCH_PLAY, -1, -1, 0, 1, 7},
        {{"--mute", "--"}, LAUNCH_PLAY, -1, -1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        const LaunchOptions o = parsed(c.args);
        std::string line;
        for (const std::string &a : c.args)
            line += a + " ";
        // The parser's own message is added here, so a row refused by mistake shows the reason.
        EXPECT_EQ(o.action, c.action) << line << o.error;
        EXPECT_EQ(o.fullscreen, c.fullscreen) << line;
        EXPECT_EQ(o.stretch, c.stretch) << line;
        EXPECT_EQ(o.mute, c.mute) << line;
        EXPECT_EQ(o.seed_given, c.seed_given) << line;
        EXPECT_EQ(o.seed, c.seed) << line;
    }
}

// --daily names the world of the day, and --seed a world of its own: the
// last of the two wins.
TEST(CommandLine, TheWorldOfTheDayAndASeedTheLastWins)
{
    // The later option also clears what the earlier one set: "--seed 5 --daily" ends with
    // `seed_given` 0.
    const struct {
        std::vector<std::string> args;
        int daily, seed_given;
    } cases[] = {
        {{}, 0, 0},
        {{"--daily"}, 1, 0},
        {{"--dai"}, 1, 0},
        {{"--seed", "5", "--daily"}, 1, 0},
        {{"--daily", "--seed", "5"}, 0, 1},
        {{"--daily", "--mute", "--daily"}, 1, 0},
    };
    for (const auto &c : cases) {
        const LaunchOptions o = parsed(c.args);
        EXPECT_EQ(o.action, LAUNCH_PLAY) << o.error;
        EXPECT_EQ(o.daily, c.daily) << c.args.size();
        EXPECT_EQ(o.seed_given, c.seed_given) << c.args.size();
    }
    // Kept out of the table, whose loop expects every row to start the game.
    EXPECT_EQ(parsed({"--daily=1"}).action, LAUNCH_BAD) << "--daily takes no value";
}

// Every bad command line is refused as a whole, with a line that names what
// was wrong, whatever good options came with it.
TEST(CommandLine, ABadCommandLineNamesWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        const char *named;
    };
    // A seed is digits only, so the sign and the leading blank that `strtoul` would let through
    // are refused. 4294967296 is one past the largest 32-bit seed, and the 23-digit number
    // overflows 64 bits as well.
    const Case cases[] = {
        {{"--bogus"}, "'--bogus'"},
        {{"--window", "-x"}, "'-x'"},
        {{"stray"}, "'stray'"},
        {{"--window", "stray", "--mute"}, "'stray'"},
        {{"--", "--window"}, "'--window'"},  // after "--" nothing is an option
        {{"--help", "stray"}, "'stray'"},
        {{"--mute=yes"}, "'--mute=yes'"},
        {{"--s"}, "ambiguous option '--s'"},  // --stretch or --seed
        {{"--seed"}, "'--seed' needs a value"},
        {{"--seed", ""}, "not ''"},
        {{"--seed", "-1"}, "not '-1'"},
        {{"--seed", "+5"}, "not '+5'"},
        {{"--seed", " 5"}, "not ' 5'"},
        {{"--seed", "12x"}, "not '12x'"},
        {{"--seed", "4294967296"}, "not '4294967296'"},
        {{"--seed", "99999999999999999999999"}, "not '99999999999999999999999'"},
        {{"--seed=0x10"}, "not '0x10'"},
    };
    for (const Case &c : cases) {
        const LaunchOptions o = parsed(c.args);
        EXPECT_EQ(o.action, LAUNCH_BAD) << c.named;
        EXPECT_NE(std::string(o.error).find(c.named), std::string::npos) << o.error;
        // The message must stay a single line, with no line break even at its end.
        EXPECT_EQ(std::string(o.error).find('\n'), std::string::npos) << o.error;
    }
}

TEST(CommandLine, TheUsageNamesEveryOption)
{
    char text[4096] = {};
    // One byte is held back from the stream, so the zeroed array still ends in a null however much
    // is written.
    std::FILE *f = fmemopen(text, sizeof text - 1, "w");
    ASSERT_NE(f, nullptr);
    print_usage(f);
    // Closing flushes the stream; until then the text may not have reached the array.
    std::fclose(f);
    for (const char *name : {"--fullscreen", "--window", "--stretch", "--no-stretch", "--mute", "--seed N", "--help",
                             "--version", "crystalcore/settings"})
        EXPECT_NE(std::string(text).find(name), std::string::npos) << name;
}

}  // namespace
