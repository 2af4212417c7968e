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
#include "store/ghosts.h"
#include "store/records.h"
#include "store/replay_file.h"
#include "store/settings.h"
#include "store/worlds.h"
#include "world/world.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static_assert(RUN_SPLITS == MAZE_WALLS + 1, "a split for each ring's gap, and the crystal");
static_assert(REPLAY_SPLITS_MAX == MAZE_WALLS, "a replay holds a split for each ring's gap");

bool GameShowsFps = false;
// What fire and walking by toggle hold between ticks.
static HoldLatch HoldLatched = {};
GameRun ThisGame = {};
static WorldId FirstWorld = {1, 0};
static bool FirstWorldDone = false;
// What the banner of the ended game says under it.
static char BannerNote[BANNER_NOTE_SIZE] = "";

// The splits of the best run on this world when the game began (0: none),
// and the last split's difference to it, shown for a while under the timer.
static unsigned BestSplits[RUN_SPLITS] = {};
static constexpr int SPLIT_SHOWN_UPDATES = 2 * TICKS_PER_SECOND;
static struct {
    int updates_left;
    long long ticks_behind;  // below 0: ahead
} SplitShown = {};
// Where the player stood after every tick of the game in play: its world's
// ghost if it turns out the best run there.
static GhostPath RunPath;

// The replay of the game in play.
static bool RecordingFailed = false;  // said once; this run records no more
static ReplayWriter Recorder = {-1, "", 0, 0, 0, false, 0};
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

static void start_recording(unsigned seed, const WorldCarry &carry)
{
    if (!settings_in_force().record_games || RecordingFailed)
        return;
    char dir[PATH_MAX];
    if (xdg_file_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), ".local/state", "crystalcore/replays", dir,
                      sizeof dir) != 0)
        return;  // no home to keep them in: nothing to say
    if (replay_writer_open(&Recorder, dir, seed, &carry) != 0) {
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

const char *ended_game_note()
{
    return BannerNote;
}

void set_first_world_seed(unsigned seed)
{
    set_first_world({seed, 0});
}

void set_first_world(WorldId world)
{
    FirstWorld = world;
    FirstWorldDone = false;
}

int note_splits(GameRun *run, float x, float y)
{
    const int was = run->gaps_passed;
    const int passed = maze_gaps_passed(x, y, was);
    for (int k = was; k < passed && k < MAZE_WALLS; ++k)
        run->splits[k] = static_cast<unsigned>(run->ticks);
    run->gaps_passed = passed;
    return passed - was;
}

// The split `k` just made, against the best run's, for the timer to show.
static void show_split(int k)
{
    if (BestSplits[k] == 0)
        return;
    SplitShown = {SPLIT_SHOWN_UPDATES,
                  static_cast<long long>(ThisGame.splits[k]) - static_cast<long long>(BestSplits[k])};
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

// Whether the ghost of the world in play was asked for since it began: a
// world played again may have a new ghost, saved at the end of the last game.
static bool GhostAsked = false;

// Asks for the ghost of the world in play, once, when it is to be shown.
static void want_ghost()
{
    if (!settings_in_force().ghost || GhostAsked)
        return;
    load_ghost_soon(ThisGame.seed);
    GhostAsked = true;
}

// A new world: the one the player chose (again, a seed, the day's), else the
// first from the start-up (--seed, --daily, or the clock), every later one
// from a seed drawn when it is due.
static void enter_new_world(const WorldId *chosen)
{
    // Later seeds come from the C library's stream, which start-up seeded
    // with the first: the simulation's own stream is not drawn from for them.
    WorldId world = FirstWorld;
    if (chosen)
        world = *chosen;
    else if (FirstWorldDone)
        world = {static_cast<unsigned>(std::rand()), 0};
    FirstWorldDone = true;
    seed_simulation(world.seed);
    new_world();
    // What the world kept of the last game goes into its replay beside the seed.
    static WorldCarry carry;
    take_world_carry(&carry);
    ThisGame = {world.seed, 0, living_robots(), 0, settings_in_force().game_speed, world.daily};
    BannerNote[0] = '\0';
    SplitShown = {};
    GhostAsked = false;
    const SeedRecord *best = find_seed_record(records(), world.seed);
    for (int k = 0; k < RUN_SPLITS; ++k)
        BestSplits[k] = best && best->best_ticks != 0 ? best->best_splits[k] : 0;
    set_world_in_play(world);
    record_game_started(world.seed, std::time(nullptr));
    start_recording(world.seed, carry);
}

static int game_init()
{
    forget_game_frame();      // other scenes have drawn into the BackBuffer meanwhile
    hold_back_pad_buttons();  // the button that chose Play is no shot
    // Only a formality here: the game is entered from the menu, after the
    // intro's init loaded every asset (a failure there ended the program).
    load_assets();
    // A world the player chose starts now, even over a game in play.
    WorldId chosen;
    const bool choice = take_world_choice(&chosen);
    if (choice && !new_world_due()) {
        record_robots_destroyed(robots_not_yet_recorded());
        end_recording(REPLAY_UNFINISHED, false);
    }
    if (choice || new_world_due())
        enter_new_world(choice ? &chosen : nullptr);
    want_ghost();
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

// The second line under the banner: the world, and its best time when it says more.
static void world_note(const GameEndNews &news, bool won, char *out, std::size_t size)
{
    if (ThisGame.daily != 0) {
        char date[16];
        format_date(ThisGame.daily, date, sizeof date);
        std::snprintf(out, size, "daily %s \xc2\xb7 seed %u", date, ThisGame.seed);
        return;
    }
    const SeedRecord *world = find_seed_record(records(), ThisGame.seed);
    if (won && news.best_on_world && !news.best) {
        std::snprintf(out, size, "seed %u \xc2\xb7 a best on this world", ThisGame.seed);
    } else if (!news.best && slow_speed_slot(ThisGame.slowest_speed) < 0 && world && world->best_ticks != 0 &&
               !(won && records().best_seed == ThisGame.seed && records().best_ticks == world->best_ticks)) {
        // (A won game's line above gives the best time of all already.)
        char best[24];
        format_play_time(world->best_ticks, best, sizeof best);
        std::snprintf(out, size, "seed %u \xc2\xb7 best here %s", ThisGame.seed, best);
    } else {
        std::snprintf(out, size, "seed %u", ThisGame.seed);
    }
}

// The end of a game: the records, the ghost of a world's best run, and the
// lines under its banner.
static void end_game(bool won)
{
    record_robots_destroyed(robots_not_yet_recorded());
    if (won) {
        ThisGame.splits[RUN_SPLITS - 1] = static_cast<unsigned>(ThisGame.ticks);
        show_split(RUN_SPLITS - 1);
    }
    const int speed = ThisGame.slowest_speed;
    const int slow = slow_speed_slot(speed);
    GameEnd end = {won, ThisGame.ticks, ThisGame.seed, speed, ThisGame.daily, {}};
    for (int k = 0; k < RUN_SPLITS; ++k)
        end.splits[k] = ThisGame.splits[k];
    const GameEndNews news = record_game_end(end, std::time(nullptr));
    if (news.best_on_world && ThisGame.ticks <= GHOST_STEPS_MAX) {
        RunPath.seed = ThisGame.seed;
        RunPath.steps = static_cast<unsigned>(ThisGame.ticks);
        save_ghost_soon(RunPath);
    }
    // The best time after the save: another copy of the game may have set it.
    const unsigned long long best_ticks = slow >= 0 ? records().slow_best[slow].ticks : records().best_ticks;
    // A slower game's best is its speed's own, never a best time of the replays.
    end_recording(won ? REPLAY_WON : REPLAY_LOST, won && news.best && slow < 0);
    char time[24];
    format_play_time(ThisGame.ticks, time, sizeof time);
    char at_speed[16] = "";
    if (slow >= 0)
        std::snprintf(at_speed, sizeof at_speed, " at %d%%", speed);
    char first[80], second[64];
    const DailyRecord *day = find_daily_record(records(), ThisGame.daily);
    if (won && ThisGame.daily != 0 && slow < 0 && news.best_of_day) {
        std::snprintf(first, sizeof first, "%s \xc2\xb7 a best of the day!", time);
    } else if (won && ThisGame.daily != 0 && slow < 0 && day) {
        char best_time[24];
        format_play_time(day->best_ticks, best_time, sizeof best_time);
        std::snprintf(first, sizeof first, "%s \xc2\xb7 best of the day %s", time, best_time);
    } else if (won && ThisGame.daily != 0) {
        std::snprintf(first, sizeof first, "%s%s", time, at_speed);
    } else if (won && news.best) {
        std::snprintf(first, sizeof first, "%s \xc2\xb7 a new best%s!", time, at_speed);
    } else if (won) {
        char best_time[24];
        format_play_time(best_ticks, best_time, sizeof best_time);
        std::snprintf(first, sizeof first, "%s \xc2\xb7 best%s %s", time, at_speed, best_time);
    } else {
        std::snprintf(first, sizeof first, "%s \xc2\xb7 %llu robot%s destroyed", time, ThisGame.robots_recorded,
                      ThisGame.robots_recorded == 1 ? "" : "s");
    }
    world_note(news, won, second, sizeof second);
    constexpr int LINE = BANNER_NOTE_SIZE / 2 - 1;
    std::snprintf(BannerNote, sizeof BannerNote, "%.*s\n%.*s", LINE, first, LINE, second);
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

    if (SplitShown.updates_left > 0)
        --SplitShown.updates_left;
    const Settings &s = settings_in_force();
    const unsigned held = held_keys(input, {s.fire_toggle != 0, s.walk_toggle != 0}, &HoldLatched);
    switch (play_tick(held)) {
    case TICK_PLAYED: {
        ++ThisGame.ticks;
        replay_writer_tick(&Recorder, held);
        const Actor &player = Actors[PLAYER_SLOT];
        if (ThisGame.ticks <= GHOST_STEPS_MAX)
            RunPath.step[ThisGame.ticks - 1] = ghost_step(player.x, player.y, player.heading, player.frame);
        // Each gap passed is a split, kept in the replay after its tick.
        for (int passed = note_splits(&ThisGame, player.x, player.y); passed > 0; --passed) {
            const int k = ThisGame.gaps_passed - passed;
            replay_writer_split(&Recorder, k + 1);
            show_split(k);
        }
        // Robots destroyed reach the records at most once a second.
        if (ThisGame.ticks % TICKS_PER_SECOND == 0)
            record_robots_destroyed(robots_not_yet_recorded());
        if (ThisGame.ticks % RECORDING_FLUSH_TICKS == 0)
            flush_recording();
        break;
    }
    case TICK_LOST:
        set_music_level(MUSIC_FULL);  // a lost game brings the music back up, once
        end_game(false);
        break;
    case TICK_WON: end_game(true); break;
    case TICK_STILL: break;
    }
}

// The timer and the last split's difference, when the player wants them.
static void timer_overlay(RunOverlay *run)
{
    if (!settings_in_force().timer)
        return;
    format_play_time(ThisGame.ticks, run->timer, sizeof run->timer);
    if (SplitShown.updates_left <= 0)
        return;
    const long long behind = SplitShown.ticks_behind;
    char time[sizeof run->split - 2];
    format_play_time(static_cast<unsigned long long>(behind < 0 ? -behind : behind), time, sizeof time);
    // Even is neither ahead nor behind.
    std::snprintf(run->split, sizeof run->split, "%s%s", behind < 0 ? "-" : behind > 0 ? "+" : "\xc2\xb1", time);
    run->split_behind = behind < 0 ? -1 : behind > 0 ? 1 : 0;
}

// The best run on this world at the same tick, when the player wants it and
// it is still on its way.
static void ghost_overlay(RunOverlay *run)
{
    if (!settings_in_force().ghost || ThisGame.ticks == 0)
        return;
    const GhostPath *ghost = shown_ghost(ThisGame.seed);
    if (!ghost || ThisGame.ticks > ghost->steps)
        return;
    GhostPose &pose = run->ghost;
    ghost_place(ghost->step[ThisGame.ticks - 1], &pose.x, &pose.y, &pose.heading, &pose.frame);
    pose.shown = true;
}

static void game_draw()
{
    RunOverlay run = {};
    timer_overlay(&run);
    ghost_overlay(&run);
    draw_game_frame(GameShowsFps, BannerNote, &run);
}

const Scene GameScene = {game_init, game_leave, game_update, game_draw};
