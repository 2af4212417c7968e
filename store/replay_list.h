// The recorded games as the options' Replays page lists them: the replays
// folder, newest first, each file's seed, length and ending read from its
// bytes; and the one chosen to watch, which the replay scene takes from here
// (scenes hand over by id, so the choice waits in a record both can reach).
// The layout of a .ccreplay file is game/replay_file.h's; the summary walks
// it without keeping its runs, so a list of many long games stays cheap.
#pragma once

#include <cstddef>
#include <cstdint>

// The .ccreplay layout, byte for byte as game/replay_file.cpp writes it.
namespace replay_layout {
constexpr char MAGIC[8] = {'C', 'C', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr unsigned FORMAT = 1;
constexpr unsigned HELD_BITS = 0x1F;  // a run's first byte is 0..HELD_BITS
constexpr unsigned char RECORD_CHECK = 0xFE;
constexpr unsigned char RECORD_END = 0xFF;
constexpr std::uint64_t TICKS_MAX = 60ull * 60 * 60 * 24;
constexpr int VERSION_SIZE = 64;
constexpr std::size_t FILE_MAX = 16 * 1024 * 1024;
// How a game ended, as the ending record says; NONE for a file cut short
// before its ending was written.
enum Ending { ENDING_NONE = -1, ENDING_UNFINISHED = 0, ENDING_WON = 1, ENDING_LOST = 2 };
}  // namespace replay_layout

struct ReplaySummary {
    char version[replay_layout::VERSION_SIZE];  // the game's version that recorded it
    std::uint32_t seed;
    std::uint64_t ticks;  // played, all runs together
    int ending;           // a replay_layout::Ending
    bool best;            // it set a best time
};

// Reads a replay's header and walks its records, checking every length and
// count as the reader of the game does: a file cut within its records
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
