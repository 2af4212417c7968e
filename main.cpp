// crystalcore: start the shell, run the scenes from the intro on, and report
// how it ended (0 after Quit, 1 when the game could not start). This is the
// one file that knows every scene; the scenes hand over to each other by id.
#include "game/game.h"
#include "intro/intro.h"
#include "menu/menu.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "world/world.h"

#include <cstdio>

// The window icon, generated with the data files (icon.bmp's art as an XPM).
extern char *crystalcore_icon_xpm[];

static const SceneTable Scenes = {{
    &IntroScene,  // SCENE_INTRO
    &MenuScene,   // SCENE_MENU
    &GameScene,   // SCENE_GAME
}};

int main()
{
    if (shell_start(crystalcore_icon_xpm) != 0)
        return 1;
    // Made once, here, so that no later game depends on an allocation.
    if (create_minimap_image() != 0) {
        std::fprintf(stderr, "crystalcore: out of memory for the frame buffers\n");
        report_failed_start();
        return 1;
    }
    return run_scene_loop(Scenes, SCENE_INTRO);
}
END_OF_MAIN()
