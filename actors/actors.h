// The robot and shot tables, the AwakeList of robots near the player, and the
// operations that keep them: clearing, spawning, firing, waking and sleeping.
//
// Actor slot 1 is the player, 2..1023 the enemy robots; slot 0 of every table
// is never used. Only robots in the AwakeList are simulated and drawn.
#pragma once

#include "shell/assets.h"

#include <allegro.h>

#include <cstdint>

constexpr int ACTOR_SLOTS = 1024;
constexpr int SHOT_SLOTS = 256;
constexpr int AWAKE_SLOTS = 256;
constexpr int PLAYER_SLOT = 1;
constexpr int PLAYER_AWAKE_ENTRY = 1;  // the player is always first in the AwakeList
constexpr int ROBOT_LEVELS = 7;  // rows of RobotFrames and LaserFrames
constexpr int PLAYER_MAX_ENERGY = 64;

// Who reads and writes what: generation spawns and sets level and energy;
// player control and the robots move, turn and animate; the shot update
// destroys robots and lowers energy; the renderer only reads.
struct Actor {
    float x;                     // world position of the centre
    float y;
    float heading;               // radians; forward is (-sin h, -cos h)
    std::int32_t walk_phase;     // 0..31
    std::int32_t frame;          // 0..9 (5 added while the gun is hot)
    std::int32_t cooldown;       // ticks until the gun is ready
    std::uint32_t gun_side : 2;  // 1: last shot left from the right gun
    std::uint32_t alive : 2;     // 0: free slot
    std::uint32_t turn_dir : 2;  // 1: turning towards decreasing heading
    std::uint32_t awake : 2;     // listed in the AwakeList
    std::uint32_t won : 2;       // player: entered the crystal's cell
    std::int32_t target_heading; // robots: whole radians towards the player
    std::int32_t level;          // 0 player; robots 6 - distance/20, may be below 0
    std::int32_t wait;           // robots: ticks left after a bump
    std::int32_t energy;         // player: 64 full, lost at 0 or below
};

struct Shot {
    float x;
    float y;
    float spin;                // drawing rotation, radians
    float heading;             // direction of flight
    float age;                 // ticks of flight
    std::uint32_t state : 2;   // 0 free, 1 in use
    std::uint32_t owner : 2;   // 1: fired by the player
    std::int32_t level;        // the shooter's level
    std::int32_t impact;       // 0 flying; 15..1 showing the impact
};

extern Actor Actors[ACTOR_SLOTS];
extern Shot Shots[SHOT_SLOTS];
extern std::int32_t AwakeList[AWAKE_SLOTS];  // Actor slot numbers, 0 = empty
extern std::int32_t awake_countdown;         // ticks until the next refresh

// A level clamped into 0..6, for indexing the frame tables; the stored level is never changed.
inline int level_row(int level)
{
    return level < 0 ? 0 : level > ROBOT_LEVELS - 1 ? ROBOT_LEVELS - 1 : level;
}

// Frees every actor slot, empties the AwakeList, zeroes the countdown.
void clear_actors();

// Takes the first free slot 1..1023, zeroes it, stores the position and
// heading and marks it alive. Returns the slot, or 0 when none is free.
int spawn_actor(float x, float y, float heading);
// spawn_actor for a caller that fills the table in order: the search starts
// at slot `first`, every slot below which the caller knows to be taken, so it
// takes the same slot without scanning them again. Returns 0 when no slot
// from `first` on is free.
int spawn_actor_from(int first, float x, float y, float heading);

// The actor in `slot` fires from its next gun: sets its cooldown, takes the
// first free Shot slot (none when full) and plays the fire sample.
void fire_laser(int slot);

// Wakes the alive actors within 300 px of the player and puts to sleep the
// listed ones beyond it, keeping their grid marks.
void refresh_awake();

// Once per simulation tick: refresh_awake when the countdown is 0 (then 60), else count down.
void tick_awake();

// Every sample the actors play goes through this one seam; the tests replace
// it to see (sample, volume, pan, frequency) without sound.
using PlaySampleFn = void (*)(SAMPLE *sample, int volume, int pan, int frequency);
extern PlaySampleFn PlayActorSample;
void play_actor_sample(SAMPLE *sample, int volume, int pan, int frequency);

// ---------------------------------------------------------------------------
// The rules and the game scene
// ---------------------------------------------------------------------------

// The keys the player's robot obeys in one tick, as bits. The game scene
// reads them from the keyboard and the controller and passes them in.
enum HeldKey : unsigned {
    HELD_LEFT = 1u << 0,
    HELD_RIGHT = 1u << 1,
    HELD_UP = 1u << 2,
    HELD_DOWN = 1u << 3,
    HELD_FIRE = 1u << 4,  // either Control key
};

// One tick of the player's robot: turn, fire, walk, animate, follow with the
// Camera, pick up energy, reach the crystal.
void update_player(unsigned held);
// One tick of every awake enemy robot, in AwakeList order.
void update_robots();
// One tick of every shot in use: fly, hit, age, show the impact, free.
void update_shots();

// Whether a new world is due, and the frame counter; the game scene keeps it.
struct GameSessionRecord {
    std::int32_t generate_world;  // a new world is due on the next game_init
    std::int32_t game_won;        // the current game has been won
    std::int32_t show_fps;        // draw the frame counter
};
extern GameSessionRecord GameSession;

// One simulation tick with the `held` keys: awake upkeep, player, robots,
// shots, in that order.
void step_world(unsigned held);

// One update of a game in play: step_world while the player has energy and
// has not won; a lost or a won game is noticed once and then stands still.
// Returns 1 on the update that noticed the game lost, else 0.
int play_tick(unsigned held);

// Whether the next game must start in a new world: the last one was lost or won.
bool new_world_due();
// A new world from rand(), and no new world due any more.
void new_world();
