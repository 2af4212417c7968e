// A stand-in for the main menu until the pill menu lands: it shows the title
// picture; Escape quits and any other key plays.
#include "menu/menu.h"

#include "actors/actors.h"

static int menu_init()
{
    if (load_assets() != 0)
        return 1;
    set_volume(-1, 155);
    return 0;
}

static void menu_leave()
{
}

static void menu_update()
{
    if (!keypressed())
        return;
    const int k = readkey();
    // The close button's Escape carries character code 0 and does nothing here.
    if ((k & 0xff) == 27)
        QuitRequested = 1;
    else if (k >> 8 != KEY_ESC)
        switch_scene(&GameScene);
}

static void menu_draw()
{
    blit(ImageTable[IMAGE_TITLE], BackBuffer, 0, 0, 0, 0, BACKBUFFER_W, BACKBUFFER_H);
}

const Scene MenuScene = {menu_init, menu_leave, menu_update, menu_draw};
