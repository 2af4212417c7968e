// A plain first scene until the scrolling intro lands: it shows the title
// picture, and any key leads on to the menu.
#include "intro/intro.h"

#include "menu/menu.h"

static int intro_init()
{
    if (load_assets() != 0)
        return 1;
    set_volume(-1, 155);
    return 0;
}

static void intro_leave()
{
}

static void intro_update()
{
    if (keypressed()) {
        readkey();
        switch_scene(&MenuScene);
    }
}

static void intro_draw()
{
    blit(ImageTable[IMAGE_TITLE], BackBuffer, 0, 0, 0, 0, BACKBUFFER_W, BACKBUFFER_H);
}

const Scene IntroScene = {intro_init, intro_leave, intro_update, intro_draw};
