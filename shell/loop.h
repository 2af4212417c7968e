// The scenes and the fixed-rate loop that drives them: 60 updates a second
// counted by the timer, one draw after every pass that updated, and the frame
// rate over one-second windows; between passes it sleeps until the next tick.
// Scenes hand over to each other by id; the top of the program owns the table
// that says which scene an id is, so no scene names another and the loop knows
// none of them.
#pragma once

struct Scene {
    int (*init)();  // 0 ready, -1 failed
    void (*leave)();
    void (*update)();  // once per tick, 60 a second
    void (*draw)();    // into the BackBuffer, only after at least one update
};

enum SceneId { SCENE_INTRO, SCENE_MENU, SCENE_GAME, SCENE_REPLAY, SCENE_OPTIONS, SCENE_COUNT };

struct SceneTable {
    const Scene *scene[SCENE_COUNT];
};

constexpr int TICKS_PER_SECOND = 60;
// Most updates one pass of the loop runs before it draws. A stall longer than
// this (a quarter second) is not replayed: the backlog beyond it is dropped, so
// a suspended or overloaded machine resumes at normal speed instead of running
// the game on unseen, and a machine that cannot keep up still draws.
constexpr int MAX_CATCHUP_UPDATES = 15;

extern volatile int TickCount;  // counted up by tick_handler; run_scene_loop zeroes it before the timer starts
extern int FramesPerSecond;     // frames drawn in the last one-second window
extern SceneId CurrentScene;
extern SceneId PreviousScene;  // the scene switch_scene left last
extern int TickRate;           // ticks a second now: TICKS_PER_SECOND unless a slower game asked for fewer

// The timer's rate from now on, in ticks a second (1..TICKS_PER_SECOND): a
// slower game is the same updates at fewer ticks a second.
void set_tick_rate(int per_second);

// Installs the 60 Hz timer and runs the scenes of `scenes`, from `first`,
// until Quit or SIGTERM, SIGINT or SIGHUP. Returns 0 after either, -1 when
// `first`'s init failed or a scene gave up with quit_with_failure (the
// failure message has then been shown).
int run_scene_loop(const SceneTable &scenes, SceneId first);
// Leaves the current scene and enters `next`; returns next's init result.
// Call from inside an update.
int switch_scene(SceneId next);
// Ends the loop after its current pass (the menu's Quit).
void request_quit();
// The timer callback: TickCount += 1, then wakes the loop if it waits.
void tick_handler();
// For a scene that finds the program cannot go on (no display mode left, a
// scene that could not be built): shows the failure message and ends the loop
// after its current pass, as a failed start (run_scene_loop returns -1).
void quit_with_failure();

// For the tests:

// What the loop needs from the platform; the tests drive the loop with their own.
struct LoopPlatform {
    int (*read_ticks)();  // the tick counter, read afresh on every call
    // Sleeps until read_ticks() reaches `tick`; may return sooner, and the
    // loop then only looks again.
    void (*wait_for_tick)(int tick);
    void (*present)();  // show the frame just drawn
};

// Non-zero ends the loop after its current pass; request_quit sets it.
extern int QuitRequested;

// SIGTERM, SIGINT or SIGHUP from now on ends the loop after its pass, with
// status 0, as Quit does; a second one ends the program. run_scene_loop
// calls it.
void catch_stop_signals();
// The loop itself, on the given platform; run_scene_loop uses the real one.
int run_scene_loop_on(const SceneTable &scenes, SceneId first, const LoopPlatform &platform);

// Makes `scenes` the table switch_scene looks ids up in, for a test that calls
// scene operations by hand instead of running the loop.
void use_scenes(const SceneTable &scenes);
