// Preloaded into the game by the end-to-end tests (LD_PRELOAD): time() gives
// the number in CRYSTALCORE_TIME, so the world seeded from the time at
// start-up is a known one. Only time() is replaced; the clocks the timer and
// the sound run on are left alone. Test-only, never installed.
#include <cstdlib>
#include <ctime>

extern "C" std::time_t time(std::time_t *out)
{
    const char *fixed = std::getenv("CRYSTALCORE_TIME");
    const std::time_t now = fixed ? static_cast<std::time_t>(std::strtoll(fixed, nullptr, 10)) : 0;
    if (out)
        *out = now;
    return now;
}
