// The game's frame: terrain, sprites, energy bar, minimap, banner and frame
// counter in their order, drawn only when something it shows has changed, so
// that a game at rest costs no drawing at all.
#include "render/render.h"

#include "shell/loop.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Everything a game frame shows, gathered to tell whether the frame last
// drawn still stands: a game at rest then costs no drawing at all. Only the
// listed, alive robots and the shots in use are kept, packed at the front.
struct FrameActor {
    std::int32_t level, frame;
    float x, y, heading;
};
struct FrameShot {
    std::int32_t level, impact;
    float x, y, spin;
};
struct FrameInputs {
    float camera_angle, camera_x, camera_y;
    std::int32_t energy, won, show_fps, frames_per_second, view_options;
    char note[BANNER_NOTE_SIZE];
    char timer[sizeof RunOverlay::timer];
    char split[sizeof RunOverlay::split];
    std::int32_t split_behind, ghost_shown, ghost_frame;
    float ghost_x, ghost_y, ghost_heading;
    std::int32_t actors, shots;
    FrameActor actor[AWAKE_SLOTS];
    FrameShot shot[SHOT_SLOTS];
};
static FrameInputs LastFrame, ThisFrame;
static bool LastFrameStands = false;

static void gather_frame_inputs(FrameInputs *f, bool show_fps, const char *note, const RunOverlay &run)
{
    // Zero-filled past its end, as the frames are compared byte for byte.
    std::memset(f->note, 0, sizeof f->note);
    if (note)
        std::strncpy(f->note, note, sizeof f->note - 1);
    std::memset(f->timer, 0, sizeof f->timer);
    std::memcpy(f->timer, run.timer, strnlen(run.timer, sizeof f->timer - 1));
    std::memset(f->split, 0, sizeof f->split);
    std::memcpy(f->split, run.split, strnlen(run.split, sizeof f->split - 1));
    f->split_behind = run.split_behind < 0 ? -1 : run.split_behind > 0 ? 1 : 0;
    f->ghost_shown = run.ghost.shown ? 1 : 0;
    f->ghost_frame = run.ghost.shown ? run.ghost.frame : 0;
    f->ghost_x = run.ghost.shown ? run.ghost.x : 0.0f;
    f->ghost_y = run.ghost.shown ? run.ghost.y : 0.0f;
    f->ghost_heading = run.ghost.shown ? run.ghost.heading : 0.0f;
    const Actor &player = Actors[PLAYER_SLOT];
    f->camera_angle = Camera.angle;
    f->camera_x = Camera.origin_x;
    f->camera_y = Camera.origin_y;
    f->energy = player.energy;
    f->won = player.won;
    f->show_fps = show_fps ? 1 : 0;
    f->frames_per_second = show_fps ? FramesPerSecond : 0;
    const ViewOptions options = view_options();
    f->view_options = (options.north_view ? 1 : 0) | (options.north_minimap ? 2 : 0) | (options.safe_colours ? 4 : 0);
    f->actors = 0;
    for (int j = 1; j < AWAKE_SLOTS; ++j) {
        const int slot = AwakeList[j];
        if (slot <= 0 || slot >= ACTOR_SLOTS || !Actors[slot].alive)
            continue;
        const Actor &a = Actors[slot];
        f->actor[f->actors++] = {a.level, a.frame, a.x, a.y, a.heading};
    }
    f->shots = 0;
    for (int k = 0; k < SHOT_SLOTS; ++k) {
        const Shot &s = Shots[k];
        if (s.state != 0)
            f->shot[f->shots++] = {s.level, s.impact, s.x, s.y, s.spin};
    }
}

// Compares what was gathered; the records have no padding, so bytes will do.
static bool same_frame_inputs(const FrameInputs &a, const FrameInputs &b)
{
    const std::size_t head = offsetof(FrameInputs, actor);
    return std::memcmp(&a, &b, head) == 0 && std::memcmp(a.actor, b.actor, a.actors * sizeof(FrameActor)) == 0 &&
           std::memcmp(a.shot, b.shot, a.shots * sizeof(FrameShot)) == 0;
}

static void keep_frame_inputs(const FrameInputs &f)
{
    std::memcpy(&LastFrame, &f, offsetof(FrameInputs, actor));
    std::memcpy(LastFrame.actor, f.actor, f.actors * sizeof(FrameActor));
    std::memcpy(LastFrame.shot, f.shot, f.shots * sizeof(FrameShot));
}

void forget_game_frame()
{
    LastFrameStands = false;
}

void draw_game_frame(bool show_fps, const char *banner_note, const RunOverlay *run)
{
    static const RunOverlay NoRun = {};
    const RunOverlay &shown = run ? *run : NoRun;
    gather_frame_inputs(&ThisFrame, show_fps, banner_note, shown);
    if (LastFrameStands && same_frame_inputs(ThisFrame, LastFrame))
        return;

    draw_terrain();
    draw_ghost(shown.ghost);
    draw_sprites();
    draw_energy_bar();
    draw_minimap();
    draw_banner(ThisFrame.note);
    draw_run_timer(shown);
    if (show_fps)
        draw_fps_counter();

    keep_frame_inputs(ThisFrame);
    LastFrameStands = true;
}
