// The game scene: a new world when one is due, one simulation tick per update
// while the game is on, the end of a game noticed, and the order of a frame.
#include "actors/actors.h"

#include "menu/menu.h"
#include "render/render.h"
#include "world/world.h"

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

void game_draw()
{
    draw_terrain();
    draw_sprites();
    draw_energy_bar();
    draw_minimap();
    draw_banner();
    if (GameSession.show_fps)
        draw_fps_counter();
}

const Scene GameScene = {game_init, game_leave, game_update, game_draw};
