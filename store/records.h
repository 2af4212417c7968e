// The player's records, kept between runs in a few key=value lines a person
// can read:
//
//     games_started=12
//     games_won=2
//     games_lost=9
//     robots_destroyed=311
//     best_ticks=11535
//     best_seed=1704067200
//     best_ticks_at_70=13020
//     best_seed_at_70=1704067200
//     seed_1704067200=played 1766052000 best 11535 splits 1200 3400 5600 7800 9900 11535 segments 1100 2000 ...
//     daily_20261218=12040
//
// in $XDG_DATA_HOME/crystalcore/records (~/.local/share/... without it). Times
// are game ticks actually played, 60 a second: a pause in the menu never
// counts, and the same keys from the same seed give the same time. A game
// played at a slower speed, even in part, keeps its best time apart for the
// slowest speed it was played at, never as the best time.
//
// Each world played has a line of its own (the SEED_RECORDS_MAX played last;
// the one played longest ago drops out): when it was last played (seconds
// since 1970, UTC), its best time at the usual speed with that game's splits
// (the ticks at which it passed each ring's gap, outermost first, and reached
// the crystal), and the best time of each segment between two splits over
// every game there. A world of the day keeps its best time on its date too
// (the DAILY_RECORDS_MAX latest dates), never as the best time, which is the
// other worlds'. Keys this version does not know (a newer one's) are kept as
// they are. A damaged file never
// stops the game: what can be used is used, one line on stderr names the
// file, and it is kept as records.bad (records.bad.1 ... when that is taken)
// before a new one is written. A file that cannot be read now is never
// written over: this run's counts wait until it can be.
#pragma once

#include "store/player_file.h"
#include "store/worlds.h"

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <type_traits>

// The speeds below the usual, 90 % down to 50 %, each with a best of its own.
constexpr int SLOW_SPEEDS = 5;
// The slot of a slower speed in percent (90 is 0, 50 is 4); -1 for the usual
// speed or any other value.
int slow_speed_slot(int speed_percent);

struct SlowBest {
    unsigned long long ticks;  // 0: none won at that speed yet
    unsigned long long seed;
};

// A run's splits: the ticks of play after which it had passed each ring's
// gap, outermost first, and the tick it reached the crystal; 0: not reached.
constexpr int RUN_SPLITS = 6;
// The longest time a world's line holds: a day of play, as a replay does.
constexpr unsigned RUN_TICKS_MAX = 60u * 60 * 60 * 24;
constexpr int SEED_RECORDS_MAX = 256;
constexpr int DAILY_RECORDS_MAX = 64;

// One world's line.
struct SeedRecord {
    unsigned long long played;  // when last played, in seconds since 1970 (UTC)
    unsigned seed;
    unsigned best_ticks;                 // the fastest game to the crystal at the usual speed; 0: none won yet
    unsigned best_splits[RUN_SPLITS];    // that game's splits
    unsigned best_segments[RUN_SPLITS];  // the fastest of each segment (from the split before, or the start) over
                                         // every game here at the usual speed; 0: none yet
};

// One day's world, won: its best time.
struct DailyRecord {
    DateNumber date;
    unsigned best_ticks;
};

struct Records {
    unsigned long long games_started;
    unsigned long long games_won;
    unsigned long long games_lost;
    unsigned long long robots_destroyed;
    unsigned long long best_ticks;         // the fastest game to the crystal; 0: none won yet
    unsigned long long best_seed;          // the world of that game
    SlowBest slow_best[SLOW_SPEEDS] = {};  // by slow_speed_slot
    unsigned seed_count = 0;
    unsigned daily_count = 0;
    SeedRecord seeds[SEED_RECORDS_MAX] = {};      // the most recently played first (then by seed)
    DailyRecord dailies[DAILY_RECORDS_MAX] = {};  // the latest date first
};
// Compared and copied as bytes (the fuzz target does): no padding anywhere.
static_assert(std::has_unique_object_representations_v<Records>, "records have no padding");

// The world of `seed` in `r`, or null when it has no line.
const SeedRecord *find_seed_record(const Records &r, unsigned seed);
// The best time on `date`'s world of the day in `r`, or null.
const DailyRecord *find_daily_record(const Records &r, DateNumber date);
// The sum of a world's best segments, the best time it could have; 0 until
// every segment has a time.
unsigned long long sum_of_best(const SeedRecord &s);

// A records file longer than this is read only this far.
constexpr std::size_t RECORDS_FILE_MAX = PLAYER_FILE_MAX;
constexpr std::size_t RECORDS_LINE_MAX = 200;
constexpr std::size_t RECORDS_PATH_SIZE = 1024;
// The largest count a line may hold; a game's counts never come near it.
constexpr unsigned long long RECORD_COUNT_MAX = 1000000000000000ull;

// Reads records lines from any bytes over `out`: each understood line sets its
// key, the last one wins (a world's or a day's line as a whole); a key this
// version does not know is passed over. Of more worlds than
// SEED_RECORDS_MAX, the most recently played are kept, of more days the
// latest. Returns the number of lines not understood (a value of a known key
// that is not a whole number up to RECORD_COUNT_MAX, a seed past 4294967295,
// a world's line with a word it does not know, a time past RUN_TICKS_MAX, a
// date that is none, no '=', too long, or not text).
int parse_records(const unsigned char *bytes, std::size_t size, Records *out);

// The longest text format_records writes: every count and seed at its
// largest, every world and day with a line at its longest.
constexpr std::size_t RECORDS_TEXT_MAX = 48 * 1024;
static_assert(RECORDS_TEXT_MAX <= RECORDS_FILE_MAX, "the largest records file is read back whole");

// The file's text for `r`. Returns its length, or 0 when `size` is too small.
std::size_t format_records(const Records &r, char *out, std::size_t size);

// The records file's path from the variables' values (either may be null):
// $XDG_DATA_HOME/crystalcore/records when it is an absolute path, else
// $HOME/.local/share/crystalcore/records. Returns 0, or -1 (and an empty
// `out`) when there is no place for it or the path does not fit.
int records_path_from(const char *xdg_data_home, const char *home, char *out, std::size_t size);

// The records to save: the counts of `file` (what the file holds now) with
// those of `unsaved` (what this run counted since its last save) added, at
// most RECORD_COUNT_MAX; each best time, at the usual speed and at each
// slower one, the better of the two (0 is none, and a tie keeps the file's).
// The worlds and days of both: a world's latest play, its better best time
// with that game's splits, and each of its segments' better time; a day's
// better time; then only the SEED_RECORDS_MAX most recently played worlds
// and the DAILY_RECORDS_MAX latest days.
Records merge_records(const Records &file, const Records &unsaved);

// `ticks` of play as minutes, seconds and hundredths ("3:12.40").
void format_play_time(unsigned long long ticks, char *out, std::size_t size);

// The records of this program, kept here: read once at start-up, changed by
// the verbs below, which hand each change to the saving thread
// (store/saves.h) and return: a frame never waits for the disk. A save takes
// the lock file records.lock beside the records (flock), reads the file, adds
// what this run counted since its last save (merge_records) and writes the
// sum, its unknown keys kept, through a temporary file renamed over the old
// one. A save that fails (another copy holding the lock for a second, a file
// that cannot be read now, a full disk) keeps this run's counts for the next
// save and the end of the run, and costs one line on stderr until a save
// gets through; the game plays on either way.
void load_records();
// What the file held when last read or written, with this run's counts since.
const Records &records();
// A new world entered; with its seed, the world's line says it was played `now`.
void record_game_started();
void record_game_started(unsigned seed, std::time_t now);
// `count` more robots destroyed; with 0, only a save that failed is tried again.
void record_robots_destroyed(unsigned long long count);
// A game ended after `ticks` of play in the world of `seed`, played at
// `speed_percent` at the slowest. Returns true when it was won in the best
// time yet at that speed, as far as this run knows (the file as last read or
// saved, with this run's games): the best time at 100, a best of its own at a
// slower speed.
bool record_game_ended(bool won, unsigned long long ticks, unsigned long long seed, int speed_percent = 100);

// A game that ended, with all the records keep of it.
struct GameEnd {
    bool won;
    unsigned long long ticks;  // of play
    unsigned seed;
    int speed_percent;  // the slowest any of it was played at
    DateNumber daily;   // the date whose world of the day it was; 0: none
    unsigned splits[RUN_SPLITS];
};
// What was news in it, as far as this run knows (the file as last read or
// saved, with this run's games).
struct GameEndNews {
    bool best;           // the best time yet (or at its slower speed); never a day's world
    bool best_on_world;  // the best time on its world, at the usual speed
    bool best_of_day;    // the best time on its day's world, at the usual speed
};
// Keeps a game that ended (played `now`): what record_game_ended keeps, but a
// world of the day's time is its date's and never the best time; at the
// usual speed the world's best time with its splits, and its best segments.
GameEndNews record_game_end(const GameEnd &end, std::time_t now);
// Saves what waits, waiting up to a second for another copy's lock, and
// returns once the save is made or has failed: for the end of the run, when
// no frame waits on it.
void save_unsaved_records();

// A world's line as a person reads it: "seed 42: best 3:12.25, sum of best
// 3:05.10", "seed 7: not won yet". Returns the length written.
int format_seed_record(const SeedRecord &s, char *out, std::size_t size);
// A day's line: "daily 2026-12-18 (seed 2851097375): best 3:12.25".
int format_daily_record(const DailyRecord &d, char *out, std::size_t size);
// The worlds of `r` with a best time, the fastest first (the smaller seed on
// a tie), at most `most` of them into `out`. Returns how many there are in all.
int fastest_worlds(const Records &r, const SeedRecord **out, int most);

// How many of the fastest worlds and the latest days --records lists.
constexpr int RECORDS_PRINTED = 10;

// The records as a person reads them, for --records; "no games yet" without
// a file. Returns 0, or -1 when the file is damaged (after its message on
// stderr; what could be used is printed all the same).
int print_records(std::FILE *to);
