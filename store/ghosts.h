// The ghosts: the path of the best run on each world (where the player stood
// and faced after every tick), kept in a small file of its own so that a
// later game on that world can show it beside the player, drawn only.
//
// $XDG_STATE_HOME/crystalcore/ghosts/seed-N.ccghost (~/.local/state/...),
// little-endian: "CCGHOST" and the format (1), the seed (4 bytes), the steps
// (4 bytes, one a tick, at most GHOST_STEPS_MAX), then each step: x times 8,
// y times 16, the heading in 65536ths of a turn (2 bytes each), the robot's
// frame (a byte, 0 to 9) and a byte 0. The folder keeps the GHOSTS_KEPT
// ghosts shown or saved last. A file that is not exactly that is damaged:
// one line on stderr, and no ghost.
//
// Both the reads and the writes are the saving thread's (store/saves.h): a
// frame never waits for the disk, and a ghost shows once it has been read.
#pragma once

#include <cstddef>
#include <cstdint>

// Fifteen minutes of play; a longer best run keeps no ghost.
constexpr unsigned GHOST_STEPS_MAX = 15 * 60 * 60;
constexpr int GHOSTS_KEPT = 256;
constexpr std::size_t GHOST_HEADER_SIZE = 16;
constexpr std::size_t GHOST_FILE_MAX = GHOST_HEADER_SIZE + 8 * std::size_t{GHOST_STEPS_MAX};
constexpr int GHOST_FRAMES = 10;

// Where the robot is after one tick, as the file keeps it.
struct GhostStep {
    std::uint16_t x;        // world x times 8
    std::uint16_t y;        // world y times 16
    std::uint16_t heading;  // 65536ths of a turn
    std::uint8_t frame;     // the robot's frame, 0..9
    std::uint8_t unused;    // 0
};

struct GhostPath {
    unsigned seed;
    unsigned steps;  // one a tick of play, from the first
    GhostStep step[GHOST_STEPS_MAX];
};

// A place, heading and frame as a step (clamped into what a step holds; a
// value that is no number is 0), and back.
GhostStep ghost_step(float x, float y, float heading, int frame);
void ghost_place(const GhostStep &step, float *x, float *y, float *heading, int *frame);

// Reads a ghost of the world of `seed` from any bytes. Returns 0, or -1 with
// what is wrong in `why`.
int parse_ghost(const unsigned char *bytes, std::size_t size, unsigned seed, GhostPath *out, char *why,
                std::size_t why_size);
// The file's bytes for the first `path.steps` steps of `path`, into `out`
// (GHOST_FILE_MAX bytes will do). Returns the length, or 0 when it does not fit.
std::size_t format_ghost(const GhostPath &path, unsigned char *out, std::size_t size);

// The folder of the ghosts from the variables' values (either may be null),
// as the replays' folder is found. Returns 0, or -1 (an empty `out`).
int ghosts_folder_from(const char *xdg_state_home, const char *home, char *out, std::size_t size);

// Keeps `path` as its world's ghost: copied now, written by the saving
// thread, unless the folder holds a faster one already (another copy of the
// game set it). The folder is then pruned to GHOSTS_KEPT files.
void save_ghost_soon(const GhostPath &path);

// Asks the saving thread for the ghost of `seed`; shown_ghost gives it once
// read. A damaged file costs one line on stderr.
void load_ghost_soon(unsigned seed);
// The ghost of `seed` when it has been read; null before, or when there is
// none. Valid until the next call.
const GhostPath *shown_ghost(unsigned seed);
