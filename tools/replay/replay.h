// The game run headless from a seed and a script of held keys: for
// reproducing a bug report, for long deterministic tests, and as the driver
// of the simulation benchmark. A seed and a script give the same game, bit
// for bit, on every run.
#pragma once

#include <cstddef>
#include <cstdint>

// Held keys over a range of ticks, both ends included.
struct KeySpan {
    int first;
    int last;
    unsigned held;  // HeldKey bits
};

constexpr int KEY_SCRIPT_MAX_SPANS = 256;

struct KeyScript {
    int count;
    KeySpan spans[KEY_SCRIPT_MAX_SPANS];
};

// Reads a script such as "0-300:UP,100-400:CTRL,301-599:LEFT+UP" (keys UP,
// DOWN, LEFT, RIGHT, CTRL). An empty text is an empty script. Returns 0, or
// -1 with a one-line reason in `error`.
int parse_key_script(const char *text, KeyScript *script, char *error, std::size_t error_size);

// Every key that some span holds at `tick`.
unsigned script_keys_at(const KeyScript &script, int tick);

// Starts the library headless (once) and makes the world of `seed`, as the
// first Play of a game started with that seed would. Returns 0, or -1 when
// the library or the minimap image could not be made.
int replay_start(unsigned seed);

// One update of the game in play with the `held` keys and no command. With
// `continue_games`, a game that has ended is followed by a new world, as if
// the player had pressed Escape and then Play. Returns 1 when it made a new
// world, else 0.
int replay_tick(unsigned held, bool continue_games);

// What check_invariants needs from before the tick: the energy, and where
// every listed actor stood, since a tick writes grid marks only there.
struct TickBefore {
    std::int32_t energy;
    bool simulated;  // the game was on, so the tick ran the simulation
    int listed;      // entries used in `x` and `y`
    float x[256];
    float y[256];
};
void tick_before(TickBefore *before);

// The rules' invariants after a tick: grid marks name listed, awake robots
// standing in the marked cell; no index, frame, level or phase out of range;
// the player's energy changed only by one pick-up and whole hits. The grid is
// checked at every cell the tick can have written, and in full with
// `whole_grid`. Returns 0, or -1 with the first violation in `message`.
int check_invariants(const TickBefore &before, bool whole_grid, char *message, std::size_t size);

// A player of the tool's own, for the game the menu shows and for tests that
// need a game passing the rings' gaps: it takes the shortest way over the
// open floor (found when pilot_start looks at the world just built) towards
// the crystal, turning to each next step, walking when it faces it and firing
// all the while. The same world gives the same keys.
void pilot_start();
// The keys for the next tick, from where the player stands now.
unsigned pilot_keys();

// Plays the world of `seed` (replay_start) for `ticks` ticks at most, a game
// that ends stopping there, with the keys `keys` gives for each tick, and
// records it as the game records a game (its splits, a checkpoint every 300
// ticks, its ending) in `path`. Returns 0, or -1 with a reason in `error`.
int record_game_to(unsigned seed, long ticks, unsigned (*keys)(long tick), const char *path, char *error,
                   std::size_t error_size);
