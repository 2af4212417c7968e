// The recorded games as the options' Replays page lists them: the replays
// folder, newest first, each file's seed, length and ending read from its
// bytes; and the one chosen to watch, which the replay scene takes from here
// (scenes hand over by id, so the choice waits in a record both can reach).
// Each file is read by the one reader of replays (store/replay_file.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/replay_file.h"

// A summary's ending when the file was cut short before its ending.
constexpr int REPLAY_ENDING_NONE = -1;

struct ReplaySummary {
    char version[REPLAY_VERSION_SIZE];  // the game's version that recorded it
    std::uint32_t seed;
    std::uint64_t ticks;  // played, all runs together
    int ending;           // a ReplayEnding, or REPLAY_ENDING_NONE
    bool best;            // it set a best time
};

// A replay's summary, read by parse_replay: a file cut within its records
// summarises up to its last whole record, without an ending. Returns 0, or
// -1 with what is wrong in `why` ("not a crystalcore replay").
int summarize_replay(const unsigned char *bytes, std::size_t size, ReplaySummary *out, char *why, std::size_t why_size);

// The most files the list holds: the newest ones.
constexpr int REPLAY_LIST_MAX = 200;
constexpr int REPLAY_NAME_SIZE = 256;

struct ReplayEntry {
    char name[REPLAY_NAME_SIZE];  // in the folder
    long long date;               // when it was recorded (from its name, else the file's time), Unix seconds
    bool readable;                // the summary holds; else `why` says what is wrong
    ReplaySummary summary;
    char why[64];
};

struct ReplayList {
    char dir[1024];
    int count;  // entries, newest first
    int total;  // .ccreplay files in the folder; more than `count` past REPLAY_LIST_MAX
    ReplayEntry entries[REPLAY_LIST_MAX];
};

// Lists the .ccreplay files of `dir`, newest first, each summarised; a file
// that does not read is listed as such and never stops the list. A missing
// folder is an empty list. Returns 0, or -1 with errno set when the folder
// cannot be read (the list then empty).
int list_replays(const char *dir, ReplayList *out);

// The path of entry `i` into `out`. Returns 0, or -1 when out of range or
// too long.
int replay_entry_path(const ReplayList &list, int i, char *out, std::size_t size);

// Removes entry `i`'s file and the entry. Returns 0, or -1 with errno set.
int delete_replay(ReplayList *list, int i);

// The replay the player chose to watch, for the replay scene, and what the
// replay scene says back when it cannot play it.
struct ReplayChoice {
    char path[1024];    // "" when none is chosen
    char refusal[200];  // why it could not be played; "" when it was
};
extern ReplayChoice ChosenReplay;
