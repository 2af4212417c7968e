// The game scene: a new world when one is due, one simulation tick per update
// while the game is on, the end of a game noticed, and the order of a frame.
#include "game/game.h"

#include "actors/actors.h"
#include "game/game_internal.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "shell/pad.h"

#include <allegro.h>

bool GameShowsFps = false;
static bool PausesOnFocusLoss = true;

void set_game_pauses_on_focus_loss(bool on)
{
    PausesOnFocusLoss = on;
}

static int game_init()
{
    forget_game_frame();      // other scenes have drawn into the BackBuffer meanwhile
    hold_back_pad_buttons();  // the button that chose Play is no shot
    take_focus_loss();        // a loss seen in the menu is not this game's
    // Only a formality here: the game is entered from the menu, after the
    // intro's init loaded every asset (a failure there ended the program).
    load_assets();
    if (new_world_due())
        new_world();
    set_music_level(MUSIC_IN_GAME);
    return 0;
}

static void game_leave() {}

// Escape leaves for the menu at once (this update still finishes); F shows
// or hides the frame counter.
static void obey_command(int scancode)
{
    if (scancode == KEY_ESC) {
        // The menu was built on the way here; its init fails only without a
        // menu, and then there is no program to go on with.
        if (switch_scene(SCENE_MENU) != 0)
            quit_with_failure();
    } else if (scancode == KEY_F) {
        GameShowsFps = !GameShowsFps;
    }
}

static void game_update()
{
    update_pad();
    // The window's close button leaves for the menu, as Escape does, and so
    // does losing the focus: the game waits there.
    const bool focus_lost = take_focus_loss();
    if (take_close_request() || (focus_lost && PausesOnFocusLoss))
        obey_command(KEY_ESC);
    while (keypressed())
        obey_command(readkey() >> 8);
    // The controller's second and third buttons stand for Escape and F.
    if (Pad.pressed & PAD_BUTTON2)
        obey_command(KEY_ESC);
    if (Pad.pressed & PAD_BUTTON3)
        obey_command(KEY_F);

    // A lost game brings the music back up, once.
    if (play_tick(read_held_keys()) != 0)
        set_music_level(MUSIC_FULL);
}

static void game_draw()
{
    draw_game_frame(GameShowsFps);
}

const Scene GameScene = {game_init, game_leave, game_update, game_draw};
