// perf_floor: the least an Allegro 4 program of the game's loop design costs.
// A 320x240 window, a 60 Hz timer that only counts ticks, one blit to the
// screen for every tick, and rest(1) whenever no tick is due. Nothing else:
// no assets, no sound, no scene. scripts/perf runs it beside the game, and
// the game's idle cost is given as a multiple of this one's.
//
//   perf_floor [--sleep-until-tick]
//
// With --sleep-until-tick it is the least program of the game's loop as it
// is now: the timer also posts a semaphore that the loop sleeps on until its
// tick, each frame is flushed to the display, and the game's background
// manager serves the X connection in place of the library's polling thread.
//
// Escape, SIGTERM or SIGINT ends it.
#include "shell/background.h"

#include <allegro.h>
#include <semaphore.h>

#include <csignal>
#include <cstring>

static volatile int Ticks = 0;
static volatile std::sig_atomic_t StopRequested = 0;
static bool SleepUntilTick = false;
static sem_t TickPosted;

// The library's own handler shuts it down inside the signal, which can hang
// on a lock its threads hold; ending the loop lets it shut down normally.
static void request_stop(int)
{
    StopRequested = 1;
}

static void count_tick()
{
    Ticks = Ticks + 1;
    if (SleepUntilTick)
        sem_post(&TickPosted);
}
END_OF_FUNCTION(count_tick)

// Sleeps until `tick` has come, or a signal asks to stop.
static void wait_for_tick(int tick)
{
    while (Ticks < tick && !StopRequested)
        sem_wait(&TickPosted);
}

int main(int argc, char **argv)
{
    SleepUntilTick = argc > 1 && std::strcmp(argv[1], "--sleep-until-tick") == 0;
    if (SleepUntilTick) {
        if (sem_init(&TickPosted, 0, 0) != 0)
            return 1;
        install_background_manager();
    }
    if (allegro_init() != 0)
        return 1;
    // Without SA_RESTART, so that a signal ends a wait on the semaphore.
    struct sigaction stop = {};
    stop.sa_handler = request_stop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    install_keyboard();
    install_timer();
    const int depth = desktop_color_depth();
    set_color_depth(depth != 0 && depth != 8 ? depth : 32);
    // The game's first choice of mode, and its fallback.
    if (set_gfx_mode(GFX_AUTODETECT, 320, 240, 0, 0) != 0 && set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 240, 0, 0) != 0)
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
            if (SleepUntilTick)
                flush_display();
            last_drawn = next_update;
        } else if (SleepUntilTick) {
            wait_for_tick(next_update);
        } else {
            rest(1);
        }
    }
    return 0;
}
END_OF_MAIN()
