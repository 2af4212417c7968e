// The game scene: a new world when one is due, one simulation tick per update
// while the game is on, the end of a game noticed, and the order of a frame.
#include "game/game.h"

#include "actors/actors.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/loop.h"
#include "shell/pad.h"
#include "world/world.h"

#include <allegro.h>

#include <cstddef>
#include <cstring>

static constexpr int GAME_MUSIC_VOLUME = 60;
static constexpr int MENU_MUSIC_VOLUME = 155;

int game_init()
{
    game_force_redraw();  // other scenes have drawn into the BackBuffer meanwhile
    load_assets();
    if (new_world_due())
        new_world();
    set_volume(-1, GAME_MUSIC_VOLUME);
    return 0;
}

void game_leave()
{
}

// Escape leaves for the menu at once (this update still finishes); F shows
// or hides the frame counter.
static void obey_command(int scancode)
{
    if (scancode == KEY_ESC)
        switch_scene(SCENE_MENU);
    else if (scancode == KEY_F)
        GameSession.show_fps = GameSession.show_fps ? 0 : 1;
}

void game_update()
{
    update_pad();
    while (keypressed())
        obey_command(readkey() >> 8);
    // The controller's second and third buttons stand for Escape and F.
    if (Pad.pressed & PAD_BUTTON2)
        obey_command(KEY_ESC);
    if (Pad.pressed & PAD_BUTTON3)
        obey_command(KEY_F);

    // A lost game brings the music back up, once.
    if (play_tick(read_held_keys()) != 0)
        set_volume(-1, MENU_MUSIC_VOLUME);
}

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
    std::int32_t energy, won, show_fps, frames_per_second;
    std::int32_t actors, shots;
    FrameActor actor[AWAKE_SLOTS];
    FrameShot shot[SHOT_SLOTS];
};
static FrameInputs LastFrame, ThisFrame;
static bool LastFrameStands = false;

static void gather_frame_inputs(FrameInputs *f)
{
    const Actor &player = Actors[PLAYER_SLOT];
    f->camera_angle = Camera.angle;
    f->camera_x = Camera.origin_x;
    f->camera_y = Camera.origin_y;
    f->energy = player.energy;
    f->won = player.won;
    f->show_fps = GameSession.show_fps;
    f->frames_per_second = GameSession.show_fps ? FramesPerSecond : 0;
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
    return std::memcmp(&a, &b, head) == 0 &&
           std::memcmp(a.actor, b.actor, a.actors * sizeof(FrameActor)) == 0 &&
           std::memcmp(a.shot, b.shot, a.shots * sizeof(FrameShot)) == 0;
}

static void keep_frame_inputs(const FrameInputs &f)
{
    std::memcpy(&LastFrame, &f, offsetof(FrameInputs, actor));
    std::memcpy(LastFrame.actor, f.actor, f.actors * sizeof(FrameActor));
    std::memcpy(LastFrame.shot, f.shot, f.shots * sizeof(FrameShot));
}

void game_force_redraw()
{
    LastFrameStands = false;
}

void game_draw()
{
    gather_frame_inputs(&ThisFrame);
    if (LastFrameStands && same_frame_inputs(ThisFrame, LastFrame))
        return;

    draw_terrain();
    draw_sprites();
    draw_energy_bar();
    draw_minimap();
    draw_banner();
    if (GameSession.show_fps)
        draw_fps_counter();

    keep_frame_inputs(ThisFrame);
    LastFrameStands = true;
}

const Scene GameScene = {game_init, game_leave, game_update, game_draw};
