// perf_floor: the least an Allegro 4 program of the game's loop design costs.
// A 320x240 window, a 60 Hz timer that only counts ticks, one blit to the
// screen for every tick, and rest(1) whenever no tick is due. Nothing else:
// no assets, no sound, no scene. scripts/perf runs it beside the game, and
// the game's idle cost is given as a multiple of this one's.
//
// Escape, SIGTERM or SIGINT ends it.
#include <allegro.h>

#include <csignal>

static volatile int Ticks = 0;
static volatile std::sig_atomic_t StopRequested = 0;

// The library's own handler shuts it down inside the signal, which can hang
// on a lock its threads hold; ending the loop lets it shut down normally.
static void request_stop(int)
{
    StopRequested = 1;
}

static void count_tick()
{
    Ticks = Ticks + 1;
}
END_OF_FUNCTION(count_tick)

int main()
{
    if (allegro_init() != 0)
        return 1;
    std::signal(SIGTERM, request_stop);
    std::signal(SIGINT, request_stop);
    install_keyboard();
    install_timer();
    const int depth = desktop_color_depth();
    set_color_depth(depth != 0 && depth != 8 ? depth : 32);
    // The game's first choice of mode, and its fallback.
    if (set_gfx_mode(GFX_AUTODETECT, 320, 240, 0, 0) != 0 &&
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 240, 0, 0) != 0)
        return 1;
    set_display_switch_mode(SWITCH_BACKGROUND);

    // More than one colour, so that the first frame can be told from the
    // window's empty background.
    BITMAP *frame = create_bitmap(320, 240);
    if (!frame)
        return 1;
    for (int y = 0; y < 240; ++y)
        hline(frame, 0, y, 319, makecol(y, 255 - y, 128));

    LOCK_VARIABLE(Ticks);
    LOCK_FUNCTION(count_tick);
    install_int_ex(count_tick, BPS_TO_TIMER(60));

    // The game's loop with nothing to update: catch up on the due ticks, then
    // one frame if any was due, else sleep.
    int next_update = Ticks, last_drawn = Ticks;
    while (!key[KEY_ESC] && !StopRequested) {
        while (next_update <= Ticks)
            ++next_update;
        if (last_drawn < next_update) {
            blit(frame, screen, 0, 0, 0, 0, 320, 240);
            last_drawn = next_update;
        } else {
            rest(1);
        }
    }
    return 0;
}
END_OF_MAIN()
