// replay: runs the game headless from a seed and a script of held keys and
// prints a digest of the whole state, and every sound the actors play.
//
//   replay SEED TICKS [SCRIPT] [--every N] [--check] [--continue] [--quiet]
//   replay FILE.ccreplay [--every N] [--check] [--quiet]
//   replay SEED TICKS [SCRIPT] [--pilot] --record FILE.ccreplay
//
// The second form plays a game the program recorded (its seed and keys, as
// crystalcore --verify does) tick by tick, with the same output.
//
// SCRIPT is a list such as 0-300:UP,100-400:CTRL,301-599:LEFT+UP (ticks
// count from 0, both ends included). --every N prints the digest after every
// Nth tick (default: only after the last); --check tests the rules'
// invariants after every tick and stops at the first violation; --continue
// follows a lost or won game with a new world; --quiet leaves out the sounds.
// --pilot plays with the tool's own player (replay.h) instead of a script;
// --record writes the game to FILE as the game records one (the menu's show
// game is made so at build time), and prints nothing.
// Exit status: 0, 1 on a violation or a file not written, 2 on a bad command line.
#include "tools/replay/replay.h"

#include "actors/actors.h"
#include "shell/assets.h"
#include "store/replay_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int CurrentTick = 0;
bool PrintSounds = true;
KeyScript Script;

unsigned script_keys(long tick)
{
    return script_keys_at(Script, static_cast<int>(tick));
}

unsigned piloted_keys(long tick)
{
    if (tick == 0)
        pilot_start();
    return pilot_keys();
}

void print_sound(SAMPLE *sample, int volume, int pan, int frequency)
{
    if (!PrintSounds)
        return;
    const char *name = sample == StepSample ? "step" : sample == FireSample ? "fire" : "other";
    std::printf("sound %d %s volume %d pan %d frequency %d\n", CurrentTick, name, volume, pan, frequency);
}

// Stand-ins that tell the two samples apart; nothing is played.
SAMPLE StepStandIn, FireStandIn;

bool read_count(const char *text, long max, long *out)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > max)
        return false;
    *out = v;
    return true;
}

int usage(const char *why)
{
    std::fprintf(stderr,
                 "replay: %s\nusage: replay SEED TICKS [SCRIPT] [--every N] [--check] [--continue] [--quiet]\n"
                 "       replay FILE.ccreplay [--every N] [--check] [--quiet]\n"
                 "       replay SEED TICKS [SCRIPT] [--pilot] --record FILE.ccreplay\n",
                 why);
    return 2;
}

void print_digest(int tick)
{
    const Actor &p = Actors[PLAYER_SLOT];
    int awake = 0, shots = 0;
    for (int j = 1; j < AWAKE_SLOTS; ++j)
        awake += AwakeList[j] != 0;
    for (int k = 1; k < SHOT_SLOTS; ++k)
        shots += Shots[k].state != 0;
    std::printf("tick %d digest %016" PRIx64 " energy %d won %u awake %d shots %d\n", tick, simulation_digest(),
                p.energy, p.won, awake, shots);
}

}  // namespace

int main(int argc, char **argv)
{
    long seed = 0, ticks = 0, every = 0;
    const char *script_text = "";
    const char *recorded = nullptr;
    const char *record_to = nullptr;
    bool check = false, continue_games = false, pilot = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--every") == 0) {
            if (++i == argc || !read_count(argv[i], 1000000000L, &every) || every == 0)
                return usage("--every needs a count of 1 or more");
        } else if (std::strcmp(arg, "--check") == 0) {
            check = true;
        } else if (std::strcmp(arg, "--continue") == 0) {
            continue_games = true;
        } else if (std::strcmp(arg, "--quiet") == 0) {
            PrintSounds = false;
        } else if (std::strcmp(arg, "--pilot") == 0) {
            pilot = true;
        } else if (std::strcmp(arg, "--record") == 0) {
            if (++i == argc)
                return usage("--record needs a file");
            record_to = argv[i];
        } else if (positional == 0 && std::strstr(arg, ".ccreplay")) {
            recorded = arg;
            positional = 3;
        } else if (positional == 0) {
            if (!read_count(arg, 4294967295L, &seed))
                return usage("SEED must be a whole number from 0 to 4294967295");
            ++positional;
        } else if (positional == 1) {
            if (!read_count(arg, 2000000000L, &ticks))
                return usage("TICKS must be a whole number from 0 to 2000000000");
            ++positional;
        } else if (positional == 2) {
            script_text = arg;
            ++positional;
        } else {
            return usage("too many arguments");
        }
    }
    if (positional < 2)
        return usage("SEED and TICKS are needed");

    KeyScript &script = Script;
    char error[200];
    static Replay replay;
    if (recorded) {
        if (read_replay_file(recorded, &replay, error, sizeof error) != 0) {
            std::fprintf(stderr, "replay: %s: %s\n", recorded, error);
            return 1;
        }
        if (replay_is_playable(replay, error, sizeof error) != 0)
            std::fprintf(stderr, "replay: %s: %s; played all the same\n", recorded, error);
        seed = replay.seed;
        ticks = static_cast<long>(replay.ticks);
    } else if (parse_key_script(script_text, &script, error, sizeof error) != 0) {
        return usage(error);
    }

    if (record_to) {
        if (recorded)
            return usage("--record makes a game from a seed, not from a replay");
        if (record_game_to(static_cast<unsigned>(seed), ticks, pilot ? piloted_keys : script_keys, record_to, error,
                           sizeof error) != 0) {
            std::fprintf(stderr, "replay: %s\n", error);
            return 1;
        }
        return 0;
    }
    if (replay_start(static_cast<unsigned>(seed)) != 0) {
        std::fprintf(stderr, "replay: the library could not start\n");
        return 1;
    }
    if (recorded)
        put_world_carry(replay.carry);
    StepSample = &StepStandIn;
    FireSample = &FireStandIn;
    PlayActorSample = print_sound;

    ReplayCursor cursor = {};
    for (CurrentTick = 0; CurrentTick < ticks; ++CurrentTick) {
        static TickBefore before;
        tick_before(&before);
        const unsigned held = recorded ? replay_keys_at(replay, static_cast<std::uint64_t>(CurrentTick), &cursor)
                              : pilot  ? piloted_keys(CurrentTick)
                                       : script_keys_at(script, CurrentTick);
        const int renewed = replay_tick(held, continue_games);
        if (renewed)
            std::printf("tick %d new world\n", CurrentTick);
        if (check && !renewed && check_invariants(before, CurrentTick % 64 == 0, error, sizeof error) != 0) {
            std::printf("tick %d violation: %s\n", CurrentTick, error);
            print_digest(CurrentTick);
            return 1;
        }
        if ((every != 0 && (CurrentTick + 1) % every == 0) || CurrentTick + 1 == ticks)
            print_digest(CurrentTick);
    }
    return 0;
}
