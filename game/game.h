// The game scene: a new world when one is due, one simulation tick per update
// while the game is on with the keys the player holds, Escape and F obeyed,
// the end of a game noticed, and the game's frame drawn.
#pragma once

#include "shell/loop.h"
#include "store/replay_file.h"

#include <cstdint>

extern const Scene GameScene;

struct Replay;
// A recorded game watched from its first tick, as crystalcore --play shows
// it, or as chosen in the options' list of replays (store/replay_list.h's
// ChosenReplay, read when the scene is entered): Space or the first button
// pauses, Right or the stick or D-pad held right plays four times as fast,
// Escape or the menu's button ends it; at its end the last frame stays two
// seconds under its banner. Then the list it was chosen in opens again, or
// the menu, where Play starts a new world of the player's own. A chosen
// replay that cannot be played goes back at once, its reason in
// ChosenReplay.refusal.
extern const Scene ReplayScene;
// The replay ReplayScene shows when none is chosen; it must stay readable
// while the scene runs.
void set_replay_to_watch(const Replay *replay);
// Whether the replay scene shows its game as the menu's show: any input ends
// it at once, and a line says what it is. Left off when the scene is left.
void watch_replay_as_show(bool show);

// The game the menu shows when nobody plays and no game is won yet: a data
// file beside the others, made by the replay tool.
constexpr const char *SHOW_REPLAY_FILE = "show.ccreplay";
// The menu's idle show (menu/menu.h): the fastest won game of the replays
// folder that this program plays, or with none the shipped one, watched
// once through ReplayScene. Returns false, showing nothing, while a game
// waits (its world would be lost) or when there is nothing to show (a
// damaged shipped file costs one line, once).
bool start_idle_show();

// The game in play that waits in the menu or the options ends, as when the
// program quits: what it destroyed counted, its replay kept as unfinished.
// Nothing without one.
void end_waiting_game();

// What playing a replay again showed.
struct ReplayVerdict {
    bool reproduces;
    std::uint64_t ticks;  // played before the departure, or in all
    char detail[200];     // where and how it departs, when it does
    // The splits found on the way: each ring's gap passed, the outermost
    // first, then the crystal when it was won; and whether the file's own
    // splits (none before format 3) are those.
    int split_count;
    std::uint64_t split_ticks[REPLAY_SPLITS_MAX + 1];
    bool splits_match;
};

// Plays `r` headless as fast as it can through the real simulation (the
// library started without a display, the minimap made) and compares every
// checkpoint, the ending and the last digest.
void verify_replay(const Replay &r, ReplayVerdict *out);

// crystalcore --verify FILE: plays the file headless as fast as it can and
// prints one line, "FILE: seed N, 12345 ticks (3:25.75), won, reproduces", or
// where it departs, or what is wrong with the file; after a game that
// reproduces, a line for each split ("split 1, ring 1's gap: tick 5025
// (1:23.75)", the last "split 6, the crystal: ..."). Returns the exit status:
// 0 when it reproduces with the splits it recorded, else 1.
int verify_replay_file(const char *path);

// The seed of the first world (the command line's, or the clock's); every
// later world gets a seed of its own, drawn when it is due, unless the player
// chose one (store/worlds.h). set_first_world also names a world of the day.
void set_first_world_seed(unsigned seed);
struct WorldId;
void set_first_world(WorldId world);

// Every game is recorded as a replay in $XDG_STATE_HOME/crystalcore/replays
// (~/.local/state/...) unless the player chose otherwise; the game scene
// reads that choice, the pause on a lost focus, the speed and the controls
// from the remembered settings whenever it is entered or reads its input.
//
// A game still in play when the program ends is kept in its replay as
// unfinished; call once the scene loop has returned.
void finish_game_recording();
