// crystalcore: start the shell, run the scenes from the intro on, and report
// how it ended (0 after Quit, 1 when the game could not start).
#include "intro/intro.h"
#include "shell/shell.h"

// The window icon, generated with the data files (icon.bmp's art as an XPM).
extern char *crystalcore_icon_xpm[];

int main()
{
    if (shell_start(crystalcore_icon_xpm) != 0)
        return 1;
    return run_scene_loop(&IntroScene);
}
END_OF_MAIN()
