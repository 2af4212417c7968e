// The game scene: a new world when one is due, each from a seed of its own,
// one simulation tick per update while the game is on, the end of a game
// noticed and kept in the records, and the order of a frame.
#include "game/game.h"

#include "actors/actors.h"
#include "game/game_internal.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/loop.h"
#include "shell/pad.h"
#include "shell/sound.h"
#include "store/files.h"
#include "store/records.h"
#include "store/replay_file.h"
#include "store/settings.h"
#include "world/world.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool GameShowsFps = false;
// What fire and walking by toggle hold between ticks.
static HoldLatch HoldLatched = {};
GameRun ThisGame = {};
static unsigned FirstWorldSeed = 1;
static bool FirstWorldDone = false;
// What the banner of the ended game says under it.
static char BannerNote[BANNER_NOTE_SIZE] = "";

// The replay of the game in play.
static bool RecordingFailed = false;  // said once; this run records no more
static ReplayWriter Recorder = {-1, "", 0, 0, 0, false};
// The replays folder keeps this many games, and every best time.
static constexpr int REPLAYS_KEPT = 50;
// Flushed at least this often while played, and whenever the game pauses.
static constexpr int RECORDING_FLUSH_TICKS = 5 * TICKS_PER_SECOND;

static void recording_failed(const char *what)
{
    if (!RecordingFailed)
        std::fprintf(stderr, "crystalcore: cannot %s (%s); games are not recorded\n", what, std::strerror(errno));
    RecordingFailed = true;
}

static void start_recording(unsigned seed)
{
    if (!settings_in_force().record_games || RecordingFailed)
        return;
    char dir[PATH_MAX];
    if (xdg_file_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), ".local/state", "crystalcore/replays", dir,
                      sizeof dir) != 0)
        return;  // no home to keep them in: nothing to say
    if (replay_writer_open(&Recorder, dir, seed) != 0) {
        char what[PATH_MAX + 32];
        std::snprintf(what, sizeof what, "record the game in %s", dir);
        recording_failed(what);
        return;
    }
    prune_replays(dir, REPLAYS_KEPT, Recorder.path);
}

static void flush_recording()
{
    if (Recorder.fd >= 0 && replay_writer_flush(&Recorder, simulation_digest()) != 0)
        recording_failed("write the game's replay");
}

static void end_recording(int ending, bool best)
{
    if (Recorder.fd >= 0 && replay_writer_end(&Recorder, ending, best, simulation_digest()) != 0)
        recording_failed("write the game's replay");
}

void finish_game_recording()
{
    end_recording(REPLAY_UNFINISHED, false);
}

static unsigned long long robots_not_yet_recorded();

void end_waiting_game()
{
    if (new_world_due())
        return;
    record_robots_destroyed(robots_not_yet_recorded());
    end_recording(REPLAY_UNFINISHED, false);
}

void set_first_world_seed(unsigned seed)
{
    FirstWorldSeed = seed;
    FirstWorldDone = false;
}

// Robots destroyed since they were last counted into the records.
static unsigned long long robots_not_yet_recorded()
{
    const int destroyed = ThisGame.robots_at_start - living_robots();
    const unsigned long long now = destroyed > 0 ? static_cast<unsigned long long>(destroyed) : 0;
    const unsigned long long fresh = now - ThisGame.robots_recorded;
    ThisGame.robots_recorded = now;
    return fresh;
}

// A new world from a seed of its own: the first from the start-up seed
// (--seed, or the clock), every later one from a seed drawn when it is due.
static void enter_new_world()
{
    // Later seeds come from the C library's stream, which start-up seeded
    // with the first: the simulation's own stream is not drawn from for them.
    const unsigned seed = FirstWorldDone ? static_cast<unsigned>(std::rand()) : FirstWorldSeed;
    FirstWorldDone = true;
    seed_simulation(seed);
    new_world();
    ThisGame = {seed, 0, living_robots(), 0, settings_in_force().game_speed};
    BannerNote[0] = '\0';
    record_game_started();
    start_recording(seed);
}

static int game_init()
{
    forget_game_frame();      // other scenes have drawn into the BackBuffer meanwhile
    hold_back_pad_buttons();  // the button that chose Play is no shot
    // Only a formality here: the game is entered from the menu, after the
    // intro's init loaded every asset (a failure there ended the program).
    load_assets();
    if (new_world_due())
        enter_new_world();
    set_music_level(MUSIC_IN_GAME);
    const Settings &s = settings_in_force();
    set_view_options({s.north_view != 0, s.north_minimap != 0, s.safe_colours != 0});
    // Back from a pause nothing walks or fires by itself: a toggle starts
    // again from its first press.
    HoldLatched = {};
    // A slower game is the same ticks, fewer of them a second; a game played
    // slower even in part keeps its time apart from the best time.
    const int speed = settings_in_force().game_speed;
    set_tick_rate(TICKS_PER_SECOND * speed / 100);
    if (speed < ThisGame.slowest_speed)
        ThisGame.slowest_speed = speed;
    return 0;
}

// The game waits in the menu or the options: its replay so far goes to the
// disk, and the other scenes run at the usual rate.
static void game_leave()
{
    flush_recording();
    set_tick_rate(TICKS_PER_SECOND);
}

// The menu's command leaves for the menu at once (this update still
// finishes), the options' for the options; the frame rate's shows or hides
// the counter.
static void obey_command(unsigned command)
{
    // The menu and the options were built on the way here; their init fails
    // only when they cannot be made, and then there is no program to go on with.
    if (command == COMMAND_MENU) {
        if (switch_scene(SCENE_MENU) != 0)
            quit_with_failure();
    } else if (command == COMMAND_OPTIONS) {
        if (switch_scene(SCENE_OPTIONS) != 0)
            quit_with_failure();
    } else {
        GameShowsFps = !GameShowsFps;
    }
}

// The end of a game: the records, and the line under its banner.
static void end_game(bool won)
{
    record_robots_destroyed(robots_not_yet_recorded());
    const int speed = ThisGame.slowest_speed;
    const int slow = slow_speed_slot(speed);
    const bool best = record_game_ended(won, ThisGame.ticks, ThisGame.seed, speed);
    // The best time after the save: another copy of the game may have set it.
    const unsigned long long best_ticks = slow >= 0 ? records().slow_best[slow].ticks : records().best_ticks;
    // A slower game's best is its speed's own, never a best time of the replays.
    end_recording(won ? REPLAY_WON : REPLAY_LOST, won && best && slow < 0);
    char time[24];
    format_play_time(ThisGame.ticks, time, sizeof time);
    char at_speed[16] = "";
    if (slow >= 0)
        std::snprintf(at_speed, sizeof at_speed, " at %d%%", speed);
    if (won && best) {
        std::snprintf(BannerNote, sizeof BannerNote, "%s \xc2\xb7 a new best%s!", time, at_speed);
    } else if (won) {
        char best_time[24];
        format_play_time(best_ticks, best_time, sizeof best_time);
        std::snprintf(BannerNote, sizeof BannerNote, "%s \xc2\xb7 best%s %s", time, at_speed, best_time);
    } else {
        std::snprintf(BannerNote, sizeof BannerNote, "%s \xc2\xb7 %llu robot%s destroyed", time,
                      ThisGame.robots_recorded, ThisGame.robots_recorded == 1 ? "" : "s");
    }
}

static void game_update(const TickInput &input)
{
    // F pressed twice in one tick shows the counter and hides it again.
    for (int i = command_presses(input, COMMAND_FRAME_RATE); i > 0; --i)
        obey_command(COMMAND_FRAME_RATE);
    // The window's close button leaves for the menu, as Escape does, and so
    // does losing the focus or the controller: the game waits there. The
    // update still plays its tick.
    const bool pause_unfocused = settings_in_force().pause_on_focus_loss != 0;
    if (input.close || (input.focus_lost && pause_unfocused) || input.pad_unplugged || (input.commands & COMMAND_MENU))
        obey_command(COMMAND_MENU);
    else if (input.commands & COMMAND_OPTIONS)
        obey_command(COMMAND_OPTIONS);

    const Settings &s = settings_in_force();
    const unsigned held = held_keys(input, {s.fire_toggle != 0, s.walk_toggle != 0}, &HoldLatched);
    switch (play_tick(held)) {
    case TICK_PLAYED:
        ++ThisGame.ticks;
        replay_writer_tick(&Recorder, held);
        // Robots destroyed reach the records at most once a second.
        if (ThisGame.ticks % TICKS_PER_SECOND == 0)
            record_robots_destroyed(robots_not_yet_recorded());
        if (ThisGame.ticks % RECORDING_FLUSH_TICKS == 0)
            flush_recording();
        break;
    case TICK_LOST:
        set_music_level(MUSIC_FULL);  // a lost game brings the music back up, once
        end_game(false);
        break;
    case TICK_WON: end_game(true); break;
    case TICK_STILL: break;
    }
}

static void game_draw()
{
    draw_game_frame(GameShowsFps, BannerNote);
}

const Scene GameScene = {game_init, game_leave, game_update, game_draw};
