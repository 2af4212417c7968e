// Games recorded as they are played, in .ccreplay files, read back to be
// watched or verified, and shared as files.
//
// A file holds, little-endian:
//
//   "CCREPLAY", the format (3), the version of the rules (a LEB128 varint),
//   the game's version (a length byte and its text), the world's seed (4
//   bytes);
//   then records: first, when the world kept anything of the game before it
//   (store/world_carry.h), what it kept (0xFC, the view's angle as a
//   float's 4 bytes, the number of shots in flight, a byte, and each shot:
//   its slot, a byte, then x, y, spin, heading and age, floats of 4 bytes,
//   a byte of its state and owner, its level and impact, 4 bytes each); a
//   run of ticks (a byte 0..31, the HeldKey bits, then the
//   number of ticks as a LEB128 varint), a checkpoint (0xFE and the
//   simulation_digest after the ticks so far, 8 bytes), a split (0xFD and
//   its number, 1 to 5, a byte: the player passed that ring's gap, the
//   outermost first, in the tick before it), and last the ending (0xFF, the
//   ticks as a varint, how the game ended, a flags byte with bit 0 set when
//   it was a new best time, and the digest at the end, 8 bytes).
//
// Format 1, the first, lacks the rules' version: its rules are those of the
// game's version that wrote it. Formats 1 and 2 have no splits (the rules
// were the same: they are found again by playing the file) and nothing kept
// (their games after the first of a run do not reproduce).
//
// The world of a game is built from its seed alone, so the seed and the held
// keys of every tick played reproduce the whole game. A file cut short (a
// crash, a kill) holds whole records up to where it was last flushed and
// plays up to there as an unfinished game.
#pragma once

#include "store/world_carry.h"

#include <cstddef>
#include <cstdint>

// The file's layout: a new one is read beside the older ones.
constexpr unsigned REPLAY_FORMAT = 3;
// The version of the rules: what a seed and the held keys of every tick
// play. Bumped by hand with any change to the simulation that could play a
// recorded game differently; a file of other rules is refused, not played
// into a departure. The game's own version (its changelog) is not it.
constexpr unsigned REPLAY_RULES = 1;
constexpr std::size_t REPLAY_FILE_MAX = 16 * 1024 * 1024;
// The longest game a file may hold: a day of play. A file claiming more is
// damaged, and nothing could play it through in reason anyway.
constexpr std::uint64_t REPLAY_TICKS_MAX = 60ull * 60 * 60 * 24;
constexpr int REPLAY_VERSION_SIZE = 64;

enum ReplayEnding {
    REPLAY_UNFINISHED = 0,  // left (the program quit) with the game in play
    REPLAY_WON = 1,
    REPLAY_LOST = 2,
};

struct ReplayRun {
    std::uint8_t held;    // HeldKey bits
    std::uint32_t ticks;  // one or more
};

struct ReplayCheck {
    std::uint64_t tick;    // the ticks played before it
    std::uint64_t digest;  // simulation_digest then
};

// The rings' gaps a game can pass, each a split.
constexpr int REPLAY_SPLITS_MAX = 5;

// A replay read from a file. Its arrays are the reader's (free_replay).
struct Replay {
    unsigned format;
    unsigned rules;                     // the rules' version; 0 in format 1 (its game version's)
    char version[REPLAY_VERSION_SIZE];  // the game's version that recorded it
    std::uint32_t seed;
    WorldCarry carry;  // what the world kept of the game before it (none: angle 0, no shot)
    ReplayRun *runs;
    std::size_t run_count;
    ReplayCheck *checks;
    std::size_t check_count;
    std::uint64_t ticks;                           // played, the sum of the runs
    int split_count;                               // the splits recorded, in order
    std::uint64_t split_ticks[REPLAY_SPLITS_MAX];  // the ticks played when each gap was passed
    bool has_ending;                               // false: cut short before its ending was written
    int ending;                                    // a ReplayEnding, with has_ending
    bool best;                                     // it set a best time
    std::uint64_t digest;                          // at the ending
};

// Reads a replay from any bytes. Every length and count is checked against
// what is there before it is trusted. A file cut within its records reads
// up to its last whole record, without an ending. Returns 0, or -1 with what
// is wrong in `why` (a phrase such as "not a crystalcore replay").
int parse_replay(const unsigned char *bytes, std::size_t size, Replay *out, char *why, std::size_t why_size);
// The same from the file at `path` (at most REPLAY_FILE_MAX bytes, a regular file).
int read_replay_file(const char *path, Replay *out, char *why, std::size_t why_size);
void free_replay(Replay *r);

// Whether this program can play `r` the same: a format it reads, and the
// rules it plays by (for format 1, a version of the game known to have
// played by them). Returns 0, or -1 with why not.
int replay_is_playable(const Replay &r, char *why, std::size_t why_size);

// Where replay_keys_at stood last: start it at {}.
struct ReplayCursor {
    std::size_t run;      // the run it stands in
    std::uint64_t first;  // that run's first tick
};

// The held keys at `tick` (from 0), or 0 past the end. `cursor` keeps its
// place, so that reading tick after tick costs the same at any length; an
// earlier tick starts it again from the first run.
unsigned replay_keys_at(const Replay &r, std::uint64_t tick, ReplayCursor *cursor);

// The game's recorder: writes the game in play to a new file in `dir`, named
// YYYYMMDD-HHMMSS-seed-N.ccreplay (with -2, -3... when taken). The file is
// only ever created new, never opened when a file has its name, so two
// copies of the game starting in the same second never write into one. It
// holds a shared lock (flock) on the file while it writes, which pruning
// respects. The disk's own wait (fdatasync) is the saving thread's
// (store/saves.h): no call here waits on it.
struct ReplayWriter {
    int fd;  // -1: not recording
    char path[1024];
    std::uint8_t held;        // the keys of the run being counted
    std::uint32_t run_ticks;  // ticks in it, not written yet
    std::uint64_t ticks;      // played in all
    bool has_records;         // a record was written after the header
    int splits;               // written so far
};

// Starts a recording of the world of `seed`, which kept `carry` of the game
// before it (none: null). Returns 0, or -1 with errno set (then `w` records
// nothing, its calls do nothing, and no file is left).
int replay_writer_open(ReplayWriter *w, const char *dir, std::uint32_t seed, const WorldCarry *carry = nullptr);
// One tick played with `held`.
void replay_writer_tick(ReplayWriter *w, unsigned held);
// The player passed gap `number` (1 the outermost) in the tick just counted.
// Returns 0, or -1 (a number out of turn is not written; a failed write stops
// the recording, errno set).
int replay_writer_split(ReplayWriter *w, int number);
// Writes what was counted and a checkpoint of `digest`, and has the saving
// thread hand the file to the disk. Returns 0, or -1 with errno set (a write
// failed, or an earlier hand-over to the disk did; the recording stops, and
// a file that got no record past its header is removed).
int replay_writer_flush(ReplayWriter *w, std::uint64_t digest);
// Writes the ending, and has the saving thread hand the file to the disk and
// close it. Returns 0, or -1 with errno set.
int replay_writer_end(ReplayWriter *w, int ending, bool best, std::uint64_t digest);

// The fastest won game in `dir` that this program can play: its path into
// `out`. Returns 0, or -1 when there is none (or no folder).
int find_fastest_replay(const char *dir, char *out, std::size_t size);

// Keeps the newest `keep` replays of `dir` and every one that set a best time;
// removes the rest, never `writing` nor one another copy of the game is still
// writing (its lock held). Returns how many were removed.
int prune_replays(const char *dir, int keep, const char *writing);
