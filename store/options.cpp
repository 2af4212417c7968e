// The command line, read with getopt_long.
#include "store/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

// Turns argv into one LaunchOptions and leaves the acting on it to the caller. parse_options lets
// getopt_long match arguments against the table of long options, which returns one of these codes,
// and each code sets its fields in the result. The first mistake ends the scan through bad(),
// which stores the message instead of printing it. The scan uses getopt's global variables, so two
// scans must not run at the same time.
enum OptionCode {
    OPT_HELP = 'h',
    OPT_VERSION = 256,  // long options only from here on
    OPT_FULLSCREEN,
    OPT_WINDOW,
    OPT_STRETCH,
    OPT_NO_STRETCH,
    OPT_MUTE,
    OPT_SEED,
    OPT_DAILY,
    OPT_RECORDS,
    OPT_PLAY,
    OPT_VERIFY,
};

// The null flag in each row makes getopt_long return the row's last value as its code. The row of
// zeros ends the table both for getopt_long and for options_named_by, so it must stay last.
static const option LongOptions[] = {
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"fullscreen", no_argument, nullptr, OPT_FULLSCREEN},
    {"window", no_argument, nullptr, OPT_WINDOW},
    {"stretch", no_argument, nullptr, OPT_STRETCH},
    {"no-stretch", no_argument, nullptr, OPT_NO_STRETCH},
    {"mute", no_argument, nullptr, OPT_MUTE},
    {"seed", required_argument, nullptr, OPT_SEED},
    {"daily", no_argument, nullptr, OPT_DAILY},
    {"records", no_argument, nullptr, OPT_RECORDS},
    {"play", required_argument, nullptr, OPT_PLAY},
    {"verify", required_argument, nullptr, OPT_VERIFY},
    {nullptr, 0, nullptr, 0},
};

// Written with fputs, not a printf call, so the '%' in the text stands as it is.
void print_usage(std::FILE *to)
{
    std::fputs("Usage: crystalcore [OPTION]...\n"
               "Drive a robot through a maze of soil rings to the crystal at its centre.\n"
               "\n"
               "  --fullscreen    start in full screen\n"
               "  --window        start in a window\n"
               "  --stretch       start with Stretch 2x on: every pixel doubled\n"
               "  --no-stretch    start with Stretch 2x off\n"
               "  --mute          start with the music off\n"
               "  --seed N        play the world of seed N, a whole number from 0 to 4294967295\n"
               "  --daily         play the world of the day: every player's on the same UTC date\n"
               "  --records       show your records (games, robots, the best times, per world\n"
               "                  and per day) and exit\n"
               "  --play FILE     watch a recorded game (Space pauses, Right held plays faster,\n"
               "                  Escape ends it)\n"
               "  --verify FILE   play a recorded game without a display and say whether it\n"
               "                  reproduces\n"
               "  -h, --help      show this help and exit\n"
               "  --version       show the version and exit\n"
               "\n"
               "Keys: arrows turn and walk, Control fires, F shows the frame rate, Escape\n"
               "goes to the menu (the game waits), F12 saves a screenshot in your Pictures.\n"
               "F2 (or the controller's fourth button) opens the options in the menu and in\n"
               "the game: the music and effects volumes, the pause when the window loses the\n"
               "focus, the recording of games, a slower game (down to 50 %), and the keys\n"
               "and buttons of each action.\n"
               "\n"
               "The options above set this run only. The menu's and the options' choices are\n"
               "kept in\n"
               "$XDG_CONFIG_HOME/crystalcore/settings (~/.config/crystalcore/settings when\n"
               "XDG_CONFIG_HOME is not set); the records in $XDG_DATA_HOME/crystalcore/records\n"
               "(~/.local/share/crystalcore/records); every game as a replay in\n"
               "$XDG_STATE_HOME/crystalcore/replays (~/.local/state/crystalcore/replays).\n",
               to);
}

// Digits only (no sign, no spaces), at most 4294967295.
static bool read_seed(const char *text, unsigned *out)
{
    // "--seed=" arrives here as an empty string, which would otherwise read as 0.
    if (!text || !*text)
        return false;
    unsigned long long v = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Tested after every digit, so v never grows past 4294967295 * 10 + 9 and cannot overflow.
        // For "4294967296" the ninth digit leaves 429496729, the tenth makes 4294967296, and the
        // seed is refused with `out` untouched.
        if (v > 4294967295ULL)
            return false;
    }
    *out = static_cast<unsigned>(v);
    return true;
}

// How many long options `arg` ("--name" or "--name=value") abbreviates.
static int options_named_by(const char *arg)
{
    if (std::strncmp(arg, "--", 2) != 0)
        return 0;
    const char *name = arg + 2;
    // Stops at the '=' so that a value given along does not count as part of the name. "--ver" is
    // the start of both version and verify and gives 2; "--st=1" is the start of stretch alone and
    // gives 1.
    const std::size_t n = std::strcspn(name, "=");
    int count = 0;
    for (const option *o = LongOptions; o->name; ++o)
        count += std::strncmp(o->name, name, n) == 0;
    return count;
}

// `what` is a printf format that must hold exactly one %s, which `name` fills. A long argument is
// cut to the size of `error`, still ended with a NUL.
static void bad(LaunchOptions *out, const char *what, const char *name)
{
    out->action = LAUNCH_BAD;
    std::snprintf(out->error, sizeof out->error, what, name);
}

void parse_options(int argc, char **argv, LaunchOptions *out)
{
    *out = LaunchOptions{LAUNCH_PLAY, -1, -1, 0, 0, 0u, 0, nullptr, ""};
    int replay_options = 0;
    // In glibc, 0 rather than 1 also resets getopt's hidden state, such as a place within a group
    // of short options.
    optind = 0;  // a fresh scan, also when called again
    opterr = 0;  // the messages are ours
    int code;
    // The leading ':' in ":h" makes a missing value come back as ':' instead of '?', so it gets a
    // message of its own below.
    while ((code = getopt_long(argc, argv, ":h", LongOptions, nullptr)) != -1) {
        // The argument just read; getopt_long has moved past it.
        const char *arg = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        switch (code) {
        case OPT_HELP:
            // Set only while nothing else was asked for, so the first of --help, --version,
            // --records and --verify wins. The scan goes on, and a mistake later in the line still
            // turns the action into LAUNCH_BAD.
            if (out->action == LAUNCH_PLAY)
                out->action = LAUNCH_HELP;
            break;
        case OPT_VERSION:
            if (out->action == LAUNCH_PLAY)
                out->action = LAUNCH_VERSION;
            break;
        case OPT_RECORDS:
            if (out->action == LAUNCH_PLAY)
                out->action = LAUNCH_RECORDS;
            break;
        case OPT_PLAY:
        case OPT_VERIFY:
            // One count serves both options, so two --play are refused just as --play with
            // --verify is.
            if (++replay_options > 1) {
                bad(out, "%s: one replay at a time, to watch or to verify", arg);
                return;
            }
            // Points into argv and is not copied, so argv must outlive the result. --play leaves
            // the action at LAUNCH_PLAY; this path alone marks the run as a replay.
            out->replay_path = optarg;
            if (code == OPT_VERIFY && out->action == LAUNCH_PLAY)
                out->action = LAUNCH_VERIFY;
            break;
        case OPT_FULLSCREEN: out->fullscreen = 1; break;
        case OPT_WINDOW: out->fullscreen = 0; break;
        case OPT_STRETCH: out->stretch = 1; break;
        case OPT_NO_STRETCH: out->stretch = 0; break;
        case OPT_MUTE: out->mute = 1; break;
        case OPT_SEED:
            if (!read_seed(optarg, &out->seed)) {
                bad(out, "--seed needs a whole number from 0 to 4294967295, not '%s'", optarg);
                return;
            }
            // Each of --seed and --daily clears the other's flag, so the last one wins. After
            // "--seed 7 --daily" `seed` still holds 7, but seed_given is 0.
            out->seed_given = 1;
            out->daily = 0;
            break;
        case OPT_DAILY:
            out->daily = 1;
            out->seed_given = 0;
            break;
        case ':': bad(out, "option '%s' needs a value", arg); return;
        default:
            // An option that takes no value was given one (--mute=1), or an unknown one.
            if (optopt >= OPT_VERSION || optopt == OPT_HELP) {
                bad(out, "option '%s' takes no value", arg);
            } else if (optopt != 0) {
                // Built from optopt because `arg` may be wrong here: in a group such as "-xy",
                // getopt_long has not yet moved past the argument when it refuses the x.
                const char letter[3] = {'-', static_cast<char>(optopt), '\0'};
                bad(out, "unknown option '%s'", letter);
            } else if (options_named_by(arg) > 1) {
                bad(out, "ambiguous option '%s': more than one option starts so", arg);
            } else {
                bad(out, "unknown option '%s'", arg);
            }
            return;
        }
    }
    // getopt_long moves arguments that are not options to the end, so the first of them stands at
    // optind. What follows "--" lands here too: "-- --mute" reports '--mute'. This overrides an
    // action set earlier, --help included.
    if (optind < argc)
        bad(out, "unexpected argument '%s'", argv[optind]);
}
