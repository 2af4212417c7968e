// The scene framework: a fixed 60 Hz update rate counted by the timer, one draw
// after every pass that updated, a frame-rate measure over one-second windows,
// and a sleep until the next tick in between.
#include "shell/loop.h"

#include "shell/background.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/screenshot.h"

#include <allegro.h>
#include <semaphore.h>
#include <signal.h>

#include <cerrno>
#include <ctime>
#include <initializer_list>

volatile int TickCount = 0;
int FramesPerSecond = 0;
int QuitRequested = 0;
SceneId CurrentScene = SCENE_INTRO;
SceneId PreviousScene = SCENE_INTRO;
int TickRate = TICKS_PER_SECOND;
// The timer is installed: a new rate goes to it at once.
static bool TimerRuns = false;

// The table the ids are looked up in, handed over by whoever runs the loop.
static const SceneTable *Scenes = nullptr;

static const Scene &scene(SceneId id)
{
    return *Scenes->scene[id];
}

// What the loop returns once QuitRequested ends it: -1 after quit_with_failure.
static int QuitStatus = 0;

// Posted by tick_handler after each tick, so that the loop can sleep until
// the tick it waits for instead of looking every millisecond.
static sem_t TickPosted;
static volatile bool TickPostedReady = false;

void tick_handler()
{
    TickCount = TickCount + 1;
    if (TickPostedReady)
        sem_post(&TickPosted);
}
END_OF_FUNCTION(tick_handler)

static int read_timer_ticks()
{
    return TickCount;
}

// The longest one wait lasts: a timer that stopped posting costs the loop a
// look four times a second, never a hang.
constexpr long WAIT_LIMIT_NS = 250000000;

static void wait_for_timer_tick(int tick)
{
    // Posts of ticks the loop has already caught up on are dropped first. A
    // tick that comes after this still wakes the wait below: the handler
    // counts before it posts.
    while (sem_trywait(&TickPosted) == 0) {
    }
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += WAIT_LIMIT_NS;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_nsec -= 1000000000;
        ++deadline.tv_sec;
    }
    while (TickCount < tick) {
        if (sem_clockwait(&TickPosted, CLOCK_MONOTONIC, &deadline) != 0 && errno == ETIMEDOUT)
            return;
    }
}

// A stop asked from outside (the session ending, Ctrl+C in a terminal, a
// kill) ends the loop after its pass as Quit does, so that the scene is left
// and the game's replay and records are written. The library's own handler
// aborts the program when the signal lands while it holds its X lock.
static volatile sig_atomic_t StopSignalled = 0;

static void note_stop_signal(int)
{
    StopSignalled = 1;
    if (TickPostedReady)
        sem_post(&TickPosted);  // the loop may be waiting for a tick
}

void catch_stop_signals()
{
    StopSignalled = 0;
    struct sigaction action = {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // a second signal ends the program at once
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

void request_quit()
{
    QuitRequested = 1;
}

static void present_and_flush()
{
    // The frame just drawn is what the player sees.
    if (take_screenshot_request())
        save_screenshot(BackBuffer);
    present_frame();
    flush_display();
}

void quit_with_failure()
{
    report_failed_start();
    QuitStatus = -1;
    QuitRequested = 1;
}

void use_scenes(const SceneTable &scenes)
{
    Scenes = &scenes;
}

void set_tick_rate(int per_second)
{
    if (per_second < 1 || per_second > TICKS_PER_SECOND || per_second == TickRate)
        return;
    TickRate = per_second;
    // The same handler at another speed: the library changes its period.
    if (TimerRuns)
        install_int_ex(tick_handler, BPS_TO_TIMER(TickRate));
}

int switch_scene(SceneId next)
{
    scene(CurrentScene).leave();
    PreviousScene = CurrentScene;
    CurrentScene = next;
    return scene(next).init();
}

int run_scene_loop_on(const SceneTable &scenes, SceneId first, const LoopPlatform &platform)
{
    use_scenes(scenes);
    CurrentScene = first;
    if (scene(CurrentScene).init() != 0) {
        report_failed_start();
        return -1;
    }

    FramesPerSecond = 0;
    int frames = 0;
    int window_start = platform.read_ticks();
    int last_drawn = window_start;
    int next_update = window_start;
    QuitRequested = 0;
    QuitStatus = 0;

    for (;;) {
        // Catch up on every due tick, reading the clock afresh each time, but
        // never more than MAX_CATCHUP_UPDATES in one pass: a longer backlog is
        // dropped so the game resumes at normal speed.
        int updates = 0;
        while (next_update <= platform.read_ticks()) {
            if (updates == MAX_CATCHUP_UPDATES) {
                next_update = platform.read_ticks() + 1;
                break;
            }
            TickInput input;
            platform.read_input(&input);
            // A screenshot is taken in any scene, of the next frame drawn.
            if (input.commands & COMMAND_SCREENSHOT)
                request_screenshot();
            scene(CurrentScene).update(input);
            ++next_update;
            ++updates;
        }

        if (last_drawn < next_update) {
            ++frames;
            scene(CurrentScene).draw();
            platform.present();
            int now = platform.read_ticks();
            if (now - window_start > TickRate - 1) {
                FramesPerSecond = frames;
                window_start = now;
                frames = 0;
            }
            last_drawn = next_update;
        } else {
            platform.wait_for_tick(next_update);
        }

        if (QuitRequested || StopSignalled)
            break;
    }

    scene(CurrentScene).leave();
    StopSignalled = 0;
    return QuitStatus;
}

int run_scene_loop(const SceneTable &scenes, SceneId first)
{
    LOCK_VARIABLE(TickCount);
    LOCK_FUNCTION(tick_handler);
    TickCount = 0;
    if (!TickPostedReady && sem_init(&TickPosted, 0, 0) == 0)
        TickPostedReady = true;
    install_int_ex(tick_handler, BPS_TO_TIMER(TickRate));
    TimerRuns = true;
    catch_stop_signals();
    const LoopPlatform platform = {read_timer_ticks, wait_for_timer_tick, present_and_flush, read_tick_input};
    return run_scene_loop_on(scenes, first, platform);
}
