// The command line: what this run was asked to do. Options set only this
// run's start-up; nothing of them is saved.
#pragma once

#include <cstdio>

enum LaunchAction {
    LAUNCH_PLAY,     // start the game
    LAUNCH_HELP,     // print the usage on standard output, status 0
    LAUNCH_VERSION,  // print the version on standard output, status 0
    LAUNCH_RECORDS,  // print the player's records on standard output, status 0
    LAUNCH_VERIFY,   // verify the replay `replay_path`, no display
    LAUNCH_BAD,      // print `error` and the usage on standard error, status 2
};

constexpr int LAUNCH_ERROR_SIZE = 160;

struct LaunchOptions {
    int action;      // a LaunchAction
    int fullscreen;  // -1: as remembered, 0: a window, 1: full screen
    int stretch;     // -1: as remembered, 0: off, 1: on
    int mute;        // 1: the music starts paused
    int seed_given;  // 1: `seed` names the first world
    unsigned seed;
    int daily;                      // 1: the first world is the world of the day (the last of --seed and --daily wins)
    const char *replay_path;        // --play FILE (with LAUNCH_PLAY) or --verify FILE; null without
    char error[LAUNCH_ERROR_SIZE];  // with LAUNCH_BAD: what was wrong, one line
};

// Reads argv with the usual conventions (getopt_long: --name, --name=value,
// "--" ends the options, the last of two opposite options wins). An unknown
// option, a missing or bad value, --play and --verify together, and any
// argument that is not an option make LAUNCH_BAD. Never prints; may reorder argv as getopt_long does.
void parse_options(int argc, char **argv, LaunchOptions *out);

// The usage text, for --help and after a bad command line.
void print_usage(std::FILE *to);
