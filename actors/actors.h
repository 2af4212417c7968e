// The simulation: everything one tick of the game reads and writes, and the
// verbs the rest of the program drives it with.
//
// A tick (step_world) reads the held keys, the WorldMap and the tables below,
// and writes the Actor and Shot tables, the AwakeList and its countdown, the
// OccupancyGrid and PushVector (world/world.h), the Camera, the item bytes of
// the WorldMap, and nothing else; sounds go out through PlayActorSample. The
// renderer and the game scene only read what a tick wrote. Actor slot 1 is
// the player, 2..1023 the enemy robots; slot 0 of every table is never used.
// Only robots in the AwakeList are simulated and drawn.
#pragma once

#include "shell/data_layout.h"
#include "store/world_carry.h"

#include <allegro.h>

#include <cstdint>

constexpr int ACTOR_SLOTS = 1024;
constexpr int SHOT_SLOTS = 256;
constexpr int AWAKE_SLOTS = 256;
constexpr int PLAYER_SLOT = 1;
constexpr int PLAYER_AWAKE_ENTRY = 1;  // the player is always first in the AwakeList
constexpr int PLAYER_MAX_ENERGY = 64;

// Who reads and writes what: a new world spawns and sets level and energy;
// player control and the robots move, turn and animate; the shot update
// destroys robots and lowers energy; the renderer only reads.
struct Actor {
    float x;  // world position of the centre
    float y;
    float heading;                // radians; forward is (-sin h, -cos h)
    std::int32_t walk_phase;      // 0..31
    std::int32_t frame;           // 0..9 (5 added while the gun is hot)
    std::int32_t cooldown;        // ticks until the gun is ready
    std::uint32_t gun_side : 2;   // 1: last shot left from the right gun
    std::uint32_t alive : 2;      // 0: free slot
    std::uint32_t turn_dir : 2;   // 1: turning towards decreasing heading
    std::uint32_t awake : 2;      // listed in the AwakeList
    std::uint32_t won : 2;        // player: entered the crystal's cell
    std::int32_t target_heading;  // robots: whole radians towards the player
    std::int32_t level;           // 0 player; robots 6 - distance/20, may be below 0
    std::int32_t wait;            // robots: ticks left after a bump
    std::int32_t energy;          // player: 64 full, lost at 0 or below
};

struct Shot {
    float x;
    float y;
    float spin;               // drawing rotation, radians
    float heading;            // direction of flight
    float age;                // ticks of flight
    std::uint32_t state : 2;  // 0 free, 1 in use
    std::uint32_t owner : 2;  // 1: fired by the player
    std::int32_t level;       // the shooter's level
    std::int32_t impact;      // 0 flying; 15..1 showing the impact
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

// What the view shows: the world turned clockwise by `angle` about the point
// that maps to view (0, 0), which is (origin_x, origin_y) in the world. It is
// rule state: the player walks along last tick's angle and writes it.
struct CameraRecord {
    float angle;  // radians, never wrapped: a copy of the player's heading
    float origin_x;
    float origin_y;
};
extern CameraRecord Camera;

// Where the player stands on the view.
constexpr float VIEW_FOCUS_X = 160.0f;
constexpr float VIEW_FOCUS_Y = 200.0f;

// Moves the Camera's origin so that (fx, fy) shows at (160, 200); the angle stays.
void place_camera(float fx, float fy);

// Whether a new world is due; the game scene keeps it.
struct GameSessionRecord {
    std::int32_t generate_world;  // a new world is due on the next game_init
    std::int32_t game_won;        // the current game has been won
};
extern GameSessionRecord GameSession;

// The keys the player's robot obeys in one tick, as bits. The game scene
// reads them from the keyboard and the controller and passes them in.
enum HeldKey : unsigned {
    HELD_LEFT = 1u << 0,
    HELD_RIGHT = 1u << 1,
    HELD_UP = 1u << 2,
    HELD_DOWN = 1u << 3,
    HELD_FIRE = 1u << 4,  // either Control key
};

// One simulation tick with the `held` keys: awake upkeep, player, robots,
// shots, in that order.
void step_world(unsigned held);

// What one update of the game did.
enum TickOutcome {
    TICK_PLAYED,  // the world stepped: a tick of play
    TICK_LOST,    // the update that noticed the game lost
    TICK_WON,     // the update that noticed the game won
    TICK_STILL,   // an ended game, standing still
};

// One update of a game in play: step_world while the player has energy and
// has not won; a lost or a won game is noticed once and then stands still.
TickOutcome play_tick(unsigned held);

// The enemy robots alive in the world now.
int living_robots();

// Whether the next game must start in a new world: the last one was lost or won.
bool new_world_due();
// A new world from the simulation's stream (world/world.h builds the terrain and says where
// everyone starts), the player and the robots put in it, the Camera placed at
// its current angle, then NewWorldHook; no new world is due any more. The
// records of free Actor and Shot slots are made as at start-up first: no
// rule reads them, and a new world is then the same whatever came before it
// but for what it keeps (WorldCarry).
void new_world();

// What a new world keeps of the game before it: the view's angle (the world
// is first shown turned as the last game left it) and the shots still in
// flight. Everything else of a world comes from its seed; a recorded game
// keeps this beside its seed.
static_assert(CARRY_SHOT_SLOTS == SHOT_SLOTS, "a world carries the whole shot table");
// What the world just made kept: call right after new_world.
void take_world_carry(WorldCarry *out);
// Makes the world just made start as one did that kept `carry`: its angle
// (the Camera placed at the player again) and its shots in flight.
void put_world_carry(const WorldCarry &carry);

// Called at the end of every new_world when set; test builds of the game
// rearrange their worlds through it. Null in the game.
using NewWorldHookFn = void (*)();
extern NewWorldHookFn NewWorldHook;
// Called at the end of every play_tick with the keys it was given, when set;
// a test build of the game traces its ticks through it. Null in the game.
using PlayTickHookFn = void (*)(unsigned held);
extern PlayTickHookFn PlayTickHook;

// Every table as it is when the program starts: no actor, no shot, an empty
// AwakeList, grid and map, the Camera at 0 and a new world due.
void reset_simulation();

// FNV-1a over the whole simulation state: WorldMap, OccupancyGrid, Actors,
// Shots, AwakeList and its countdown, Camera, PushVector and GameSession.
// Two runs from the same seed and keys agree tick for tick.
std::uint64_t simulation_digest();

// The player, alive in slot 1, stands at (x, y) facing `heading`; the view
// turns to it and follows; its grid mark moves with it, and the robots now
// within reach wake while those beyond it sleep.
void place_player(float x, float y, float heading);

// Every sample the actors play goes through this one seam; the tests and the
// replay tool replace it to see (sample, volume, pan, frequency) without sound.
using PlaySampleFn = void (*)(SAMPLE *sample, int volume, int pan, int frequency);
extern PlaySampleFn PlayActorSample;
