// The game scene: a new world when one is due, one simulation tick per update
// while the game is on, the end of a game noticed, and the order of a frame.
#include "actors/actors.h"

#include "menu/menu.h"
#include "render/render.h"
#include "world/world.h"

#include <cstddef>
#include <cstring>

GameSessionRecord GameSession = {1, 0, 0};

static constexpr int GAME_MUSIC_VOLUME = 60;
static constexpr int MENU_MUSIC_VOLUME = 155;

void step_world()
{
    tick_awake();
    update_player();
    update_robots();
    update_shots();
}

int game_init()
{
    game_force_redraw();  // other scenes have drawn into the BackBuffer meanwhile
    load_assets();
    if (GameSession.generate_world || GameSession.game_won) {
        build_world();
        GameSession.generate_world = 0;
        GameSession.game_won = 0;
    }
    set_volume(-1, GAME_MUSIC_VOLUME);
    return 0;
}

void game_leave()
{
}

void game_update()
{
    update_pad();
    push_pad_commands(Pad.pressed);

    // Escape switches to the menu at once, but this update still finishes.
    while (keypressed()) {
        const int scancode = readkey() >> 8;
        if (scancode == KEY_ESC)
            switch_scene(&MenuScene);
        else if (scancode == KEY_F)
            GameSession.show_fps = GameSession.show_fps ? 0 : 1;
    }

    const Actor &player = Actors[PLAYER_SLOT];
    if (player.energy <= 0) {
        // Lost: the world stands still; the music comes back up once.
        if (GameSession.generate_world == 0) {
            set_volume(-1, MENU_MUSIC_VOLUME);
            GameSession.generate_world = 1;
        }
    } else if (player.won == 0) {
        step_world();
        return;
    }
    if (player.won != 0 && GameSession.game_won == 0)
        GameSession.game_won = 1;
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
