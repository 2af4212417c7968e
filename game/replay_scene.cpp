// Watching a recorded game in the real program (crystalcore --play FILE), and
// verifying one headless (crystalcore --verify FILE, verify_replay): the world
// built from the file's seed, and its held keys fed to the simulation tick by
// tick, with the picture and sounds of the game. A replay never touches the
// records and is not itself recorded.
#include "game/game.h"

#include "actors/actors.h"
#include "game/game_internal.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/idle.h"
#include "shell/input.h"
#include "shell/loop.h"
#include "shell/notes.h"
#include "shell/pad.h"
#include "shell/sound.h"
#include "store/pad_names.h"
#include "store/records.h"
#include "store/replay_file.h"
#include "store/replay_list.h"
#include "store/settings.h"
#include "world/world.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

namespace {

// What --play hands over, and the replay chosen in the options' list.
const Replay *Given = nullptr;
Replay Chosen = {};
const Replay *Watched = nullptr;
// Where the watching ends: the list it was chosen in, or the menu.
SceneId ReturnTo = SCENE_MENU;
// The chosen replay could not be played: the first update goes back.
bool Refused = false;
// The hint at the foot of the picture, as the last update names it.
char Hint[NOTE_CHARS + 1] = "";
std::uint64_t Tick = 0;
ReplayCursor Cursor = {};
bool Paused = false;
bool Ended = false;
int EndWait = 0;
char Note[BANNER_NOTE_SIZE] = "";
// The menu's show: any input of the player's ends it.
bool Show = false;
PointerSpot ShowPointer = {};

// Right held plays this many ticks an update; the frame is drawn as usual.
constexpr int FAST_TICKS = 4;
// The last frame, with its banner, stays this long before the menu opens.
constexpr int END_WAIT_TICKS = 2 * TICKS_PER_SECOND;

void leave_for_menu()
{
    if (switch_scene(ReturnTo) != 0)
        quit_with_failure();
}

// The chosen replay read and checked; false, with the reason kept for the
// list, when it cannot be played.
bool take_chosen()
{
    free_replay(&Chosen);
    char why[160];
    if (read_replay_file(ChosenReplay.path, &Chosen, why, sizeof why) != 0 ||
        replay_is_playable(Chosen, why, sizeof why) != 0) {
        std::snprintf(ChosenReplay.refusal, sizeof ChosenReplay.refusal, "Cannot play: %s", why);
        free_replay(&Chosen);
        return false;
    }
    ChosenReplay.refusal[0] = '\0';
    return true;
}

int replay_init()
{
    if (load_assets() != 0)
        return -1;
    ReturnTo = PreviousScene == SCENE_OPTIONS ? SCENE_OPTIONS : SCENE_MENU;
    Refused = false;
    Watched = Given;
    if (ChosenReplay.path[0]) {
        Refused = !take_chosen();
        if (Refused)
            return 0;
        // The world watched replaces the one of a game that waits.
        end_waiting_game();
        Watched = &Chosen;
    }
    if (!Watched)
        return -1;
    forget_game_frame();
    reset_simulation();
    seed_simulation(Watched->seed);
    new_world();
    put_world_carry(Watched->carry);
    Tick = 0;
    Cursor = {};
    Paused = false;
    Ended = false;
    EndWait = 0;
    Note[0] = '\0';
    ShowPointer = {};
    set_music_level(MUSIC_IN_GAME);
    const Settings &s = settings_in_force();
    set_view_options({s.north_view != 0, s.north_minimap != 0, s.safe_colours != 0});
    return 0;
}

// The player's own next game is a world of its own, not the one watched.
void replay_leave()
{
    Show = false;
    if (Refused)
        return;
    GameSession.generate_world = 1;
    if (Watched == &Chosen) {
        free_replay(&Chosen);
        Watched = nullptr;
    }
}

// The keys of the watching, or the controller's buttons when it was used last.
void name_hint(const TickInput &input)
{
    char pause[32] = "Space", back[32] = "Esc";
    if (input.controller_last) {
        const int menu = settings_in_force().controls.pad[ACTION_MENU];
        pad_input_title(input.pad_labels, PAD_INPUT_BUTTON1, pause, sizeof pause);
        pad_input_title(input.pad_labels, menu >= 0 ? menu : PAD_INPUT_OPTIONS, back, sizeof back);
    }
    char parts[3][48];
    std::snprintf(parts[0], sizeof parts[0], "%s: %s", pause, Paused ? "play" : "pause");
    std::snprintf(parts[1], sizeof parts[1], "%s: back", back);
    std::snprintf(parts[2], sizeof parts[2], "Right: faster");
    const char *const list[3] = {parts[0], parts[1], parts[2]};
    fit_prompt(list, 3, Hint, sizeof Hint);
}

// The end of the recording: the ending noticed (its banner shows), the time
// under it.
void reach_end()
{
    if (Watched->has_ending && Watched->ending != REPLAY_UNFINISHED)
        play_tick(0);
    char time[24];
    format_play_time(Tick, time, sizeof time);
    std::snprintf(Note, sizeof Note, "%s \xc2\xb7 a replay\nseed %u", time, static_cast<unsigned>(Watched->seed));
    Ended = true;
    EndWait = END_WAIT_TICKS;
    set_music_level(MUSIC_FULL);
}

// Escape or the menu's command ends the watching; Space or the first button
// pauses; Right or the stick or the D-pad held right plays faster.
void replay_update(const TickInput &input)
{
    const bool show_ends = Show && player_was_here(input, &ShowPointer);
    if (Refused || show_ends || input.close || key_pressed(input, KEY_ESC) || (input.commands & COMMAND_MENU)) {
        leave_for_menu();
        return;
    }
    if ((key_pressed(input, KEY_SPACE) || (input.pad_pressed & PAD_BUTTON1)) && !Ended)
        Paused = !Paused;
    name_hint(input);
    if (Ended) {
        if (--EndWait <= 0)
            leave_for_menu();
        return;
    }
    if (Paused)
        return;
    const bool fast = key_down(input, KEY_RIGHT) || (input.pad_held & (PAD_RIGHT | PAD_DPAD_RIGHT));
    const int steps = fast ? FAST_TICKS : 1;
    for (int i = 0; i < steps; ++i) {
        if (Tick >= Watched->ticks) {
            reach_end();
            return;
        }
        play_tick(replay_keys_at(*Watched, Tick, &Cursor));
        ++Tick;
    }
}

void replay_draw()
{
    if (Refused)
        return;  // the list goes on showing until the update goes back to it
    draw_game_frame(false, Note);
    if (Show)
        draw_outlined_text("A recorded game \xc2\xb7 press any key", 160, 228, makecol(255, 255, 255), TEXT_CENTRE);
    else if (!Ended)
        draw_note(Hint, NOTE_BOTTOM_Y);
}

}  // namespace

const Scene ReplayScene = {replay_init, replay_leave, replay_update, replay_draw};

void set_replay_to_watch(const Replay *replay)
{
    Given = replay;
}

void watch_replay_as_show(bool show)
{
    Show = show;
}

// The splits found against those the file recorded (a file cut short
// recorded those up to its cut, as it played).
static void compare_splits(const Replay &r, const GameRun &run, bool won, ReplayVerdict *out)
{
    for (int k = 0; k < run.gaps_passed; ++k)
        out->split_ticks[out->split_count++] = run.splits[k];
    if (won)
        out->split_ticks[out->split_count++] = run.ticks;
    out->splits_match = r.format < 3 || r.split_count == run.gaps_passed;
    for (int k = 0; k < r.split_count && out->splits_match; ++k)
        out->splits_match = r.split_ticks[k] == run.splits[k];
}

void verify_replay(const Replay &r, ReplayVerdict *out)
{
    *out = ReplayVerdict{true, 0, "", 0, {}, true};
    reset_simulation();
    seed_simulation(r.seed);
    new_world();
    put_world_carry(r.carry);
    GameRun run = {};
    std::size_t check = 0;
    std::uint64_t tick = 0;
    for (std::size_t i = 0; i < r.run_count && out->reproduces; ++i) {
        for (std::uint32_t k = 0; k < r.runs[i].ticks; ++k) {
            while (check < r.check_count && r.checks[check].tick == tick) {
                if (simulation_digest() != r.checks[check].digest) {
                    out->reproduces = false;
                    std::snprintf(out->detail, sizeof out->detail,
                                  "departs before tick %llu: the world there is not the recorded one",
                                  static_cast<unsigned long long>(tick));
                    out->ticks = tick;
                    return;
                }
                ++check;
            }
            const TickOutcome outcome = play_tick(r.runs[i].held);
            if (outcome != TICK_PLAYED) {
                out->reproduces = false;
                std::snprintf(out->detail, sizeof out->detail,
                              "departs at tick %llu: the game %s there, where the recording plays on",
                              static_cast<unsigned long long>(tick), outcome == TICK_WON ? "was won" : "was over");
                out->ticks = tick;
                return;
            }
            run.ticks = ++tick;
            note_splits(&run, Actors[PLAYER_SLOT].x, Actors[PLAYER_SLOT].y);
        }
    }
    out->ticks = tick;
    while (check < r.check_count && r.checks[check].tick == tick) {
        if (simulation_digest() != r.checks[check].digest) {
            out->reproduces = false;
            std::snprintf(out->detail, sizeof out->detail,
                          "departs before tick %llu: the world there is not the recorded one",
                          static_cast<unsigned long long>(tick));
            return;
        }
        ++check;
    }
    if (!r.has_ending) {
        compare_splits(r, run, false, out);
        return;  // nothing more was written to compare with
    }
    compare_splits(r, run, r.ending == REPLAY_WON, out);
    if (r.ending != REPLAY_UNFINISHED) {
        const TickOutcome outcome = play_tick(0);
        const TickOutcome wanted = r.ending == REPLAY_WON ? TICK_WON : TICK_LOST;
        if (outcome != wanted) {
            out->reproduces = false;
            std::snprintf(out->detail, sizeof out->detail, "departs at its end, tick %llu: the game %s, not %s",
                          static_cast<unsigned long long>(tick),
                          outcome == TICK_PLAYED ? "goes on"
                          : outcome == TICK_WON  ? "was won"
                                                 : "was lost",
                          r.ending == REPLAY_WON ? "won" : "lost");
            return;
        }
    }
    if (simulation_digest() != r.digest) {
        out->reproduces = false;
        std::snprintf(out->detail, sizeof out->detail,
                      "departs at its end, tick %llu: the world is not the recorded one",
                      static_cast<unsigned long long>(tick));
    }
}

int verify_replay_file(const char *path)
{
    Replay r;
    char why[200];
    if (read_replay_file(path, &r, why, sizeof why) != 0 || replay_is_playable(r, why, sizeof why) != 0) {
        std::printf("%s: %s\n", path, why);
        free_replay(&r);
        return 1;
    }
    if (start_headless(32) != 0 || create_minimap_image() != 0) {
        std::printf("%s: the game could not start without a display\n", path);
        free_replay(&r);
        return 1;
    }
    ReplayVerdict verdict;
    verify_replay(r, &verdict);
    char time[24];
    format_play_time(verdict.ticks, time, sizeof time);
    int status = 0;
    if (!verdict.reproduces) {
        std::printf("%s: seed %u, %s\n", path, r.seed, verdict.detail);
        status = 1;
    } else if (!r.has_ending) {
        std::printf("%s: seed %u, %llu ticks (%s), cut short before its ending: nothing to compare it with\n", path,
                    r.seed, static_cast<unsigned long long>(verdict.ticks), time);
        status = 1;
    } else {
        static const char *const Endings[] = {"unfinished", "won", "lost"};
        std::printf("%s: seed %u, %llu ticks (%s), %s, reproduces%s\n", path, r.seed,
                    static_cast<unsigned long long>(verdict.ticks), time, Endings[r.ending],
                    verdict.splits_match ? "" : ", but its splits are not the ones found again");
        status = verdict.splits_match ? 0 : 1;
    }
    if (verdict.reproduces) {
        for (int k = 0; k < verdict.split_count; ++k) {
            char at[24];
            format_play_time(verdict.split_ticks[k], at, sizeof at);
            // The crystal is the last split of a won game; the gaps come before it.
            const bool won = r.has_ending && r.ending == REPLAY_WON;
            char what[24] = "the crystal";
            if (!won || k + 1 < verdict.split_count)
                std::snprintf(what, sizeof what, "ring %d's gap", k + 1);
            std::printf("split %d, %s: tick %llu (%s)\n", k + 1, what,
                        static_cast<unsigned long long>(verdict.split_ticks[k]), at);
        }
    }
    free_replay(&r);
    return status;
}
