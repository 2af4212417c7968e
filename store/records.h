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
//
// in $XDG_DATA_HOME/crystalcore/records (~/.local/share/... without it). Times
// are game ticks actually played, 60 a second: a pause in the menu never
// counts, and the same keys from the same seed give the same time. A game
// played at a slower speed, even in part, keeps its best time apart for the
// slowest speed it was played at, never as the best time. A damaged
// file never stops the game: what can be used is used, one line on stderr
// names the file, and it is kept as records.bad before a new one is written.
#pragma once

#include <cstddef>
#include <cstdio>

// The speeds below the usual, 90 % down to 50 %, each with a best of its own.
constexpr int SLOW_SPEEDS = 5;
// The slot of a slower speed in percent (90 is 0, 50 is 4); -1 for the usual
// speed or any other value.
int slow_speed_slot(int speed_percent);

struct SlowBest {
    unsigned long long ticks;  // 0: none won at that speed yet
    unsigned long long seed;
};

struct Records {
    unsigned long long games_started;
    unsigned long long games_won;
    unsigned long long games_lost;
    unsigned long long robots_destroyed;
    unsigned long long best_ticks;         // the fastest game to the crystal; 0: none won yet
    unsigned long long best_seed;          // the world of that game
    SlowBest slow_best[SLOW_SPEEDS] = {};  // by slow_speed_slot
};

// A records file longer than this is read only this far.
constexpr std::size_t RECORDS_FILE_MAX = 4096;
constexpr std::size_t RECORDS_LINE_MAX = 200;
constexpr std::size_t RECORDS_PATH_SIZE = 1024;
// The largest count a line may hold; a game's counts never come near it.
constexpr unsigned long long RECORD_COUNT_MAX = 1000000000000000ull;

// Reads records lines from any bytes over `out`: each understood line sets its
// key, the last one wins. Returns the number of lines not understood (unknown
// key, a value that is not a whole number up to RECORD_COUNT_MAX, a seed
// past 4294967295, too long, or not text).
int parse_records(const unsigned char *bytes, std::size_t size, Records *out);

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
Records merge_records(const Records &file, const Records &unsaved);

// `ticks` of play as minutes, seconds and hundredths ("3:12.40").
void format_play_time(unsigned long long ticks, char *out, std::size_t size);

// The records of this program, kept here: read once at start-up, changed by
// the verbs below, each change saved at once. A save takes the lock file
// records.lock beside the records (flock), reads the file, adds what this run
// counted since its last save (merge_records) and writes the sum through a
// temporary file renamed over the old one. A lock another copy of the game
// holds for more than a few milliseconds costs one line on stderr (until a
// save gets through again) and leaves the counts for the next save: the game
// never waits on it in a frame. The first save that fails otherwise prints
// one line on stderr and this run saves nothing more; the game plays on
// either way.
void load_records();
// What the file held when last read or written, with this run's counts since.
const Records &records();
// A new world entered.
void record_game_started();
// `count` more robots destroyed; with 0, only a save a missed lock left
// waiting is tried again.
void record_robots_destroyed(unsigned long long count);
// A game ended after `ticks` of play in the world of `seed`, played at
// `speed_percent` at the slowest. Returns true when it was won in the best
// time yet at that speed (the file's included): the best time at 100, a best
// of its own at a slower speed.
bool record_game_ended(bool won, unsigned long long ticks, unsigned long long seed, int speed_percent = 100);
// Saves what a missed lock left waiting, waiting up to a second for the lock:
// for the end of the run, when no frame waits on it.
void save_unsaved_records();

// The records as a person reads them, for --records; "no games yet" without
// a file. Returns 0, or -1 when the file is damaged (after its message on
// stderr; what could be used is printed all the same).
int print_records(std::FILE *to);
