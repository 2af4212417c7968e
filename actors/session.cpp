// The game in play: one simulation tick, the end of a game noticed, and a new
// world when one is due.
#include "actors/actors.h"

#include "world/world.h"

GameSessionRecord GameSession = {1, 0, 0};

void step_world(unsigned held)
{
    tick_awake();
    update_player(held);
    update_robots();
    update_shots();
}

int play_tick(unsigned held)
{
    const Actor &player = Actors[PLAYER_SLOT];
    int just_lost = 0;
    if (player.energy <= 0) {
        // Lost: the world stands still; the loss is reported once.
        if (GameSession.generate_world == 0) {
            GameSession.generate_world = 1;
            just_lost = 1;
        }
    } else if (player.won == 0) {
        step_world(held);
        return 0;
    }
    // Won (in the same tick as lost, too): the next game gets a new world.
    if (player.won != 0 && GameSession.game_won == 0)
        GameSession.game_won = 1;
    return just_lost;
}

bool new_world_due()
{
    return GameSession.generate_world != 0 || GameSession.game_won != 0;
}

void new_world()
{
    build_world();
    GameSession.generate_world = 0;
    GameSession.game_won = 0;
}
