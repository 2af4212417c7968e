// Preloaded into the game by the desktop test (LD_PRELOAD): a desktop that
// refuses every full screen. Each display mode asked of the library that is
// not a window of at most 640x480 fails as a driver's refusal would, so the
// game's shell goes down its chain of fallbacks to the plain window.
// Test-only, never installed.
#include <allegro.h>

#include <dlfcn.h>

using SetGfxMode = int (*)(int card, int w, int h, int v_w, int v_h);

extern "C" int set_gfx_mode(int card, int w, int h, int v_w, int v_h)
{
    static const SetGfxMode library = reinterpret_cast<SetGfxMode>(dlsym(RTLD_NEXT, "set_gfx_mode"));
    if (!library)
        return -1;
    const bool leaving = card == GFX_TEXT || card == GFX_SAFE;
    if (!leaving && (card != GFX_AUTODETECT_WINDOWED || w > 640 || h > 480))
        return -1;
    return library(card, w, h, v_w, v_h);
}
