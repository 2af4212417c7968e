// A test-only build of the game for the end-to-end suite: the shipped main
// and game library, with a hook after every tick of the game in play that
// writes it to the file CRYSTALCORE_TRACE names:
//
//   keys T H             from tick T on, the held keys are H (HeldKey bits)
//   tick T digest D      after tick T, when T + 1 is a multiple of 60: the
//                        state digest, as `replay --every 60` prints it
//   rate R               from this tick on, the timer asks for R ticks a
//                        second (a slower game asks for fewer)
//   note top|foot TEXT   the line of lettering at the top or the foot of the
//                        picture says TEXT from this frame on (a prompt, a
//                        hint, what an action did)
//   view N M S           from this tick on the game is drawn with the still
//                        view (N), the still minimap (M) and the safe colours
//                        (S), each 1 or 0
//
// Ticks count from the first tick of the first game. A test turns the keys
// lines into a key script and plays it headless with the replay tool: the
// digests must match. The rules, the scenes and the drawing are the shipped
// ones. Never installed.
#include "actors/actors.h"
#include "render/render.h"
#include "shell/loop.h"
#include "shell/notes.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int DIGEST_EVERY = 60;

std::FILE *trace_file()
{
    static std::FILE *file = nullptr;
    static bool opened = false;
    if (!opened) {
        opened = true;
        const char *path = std::getenv("CRYSTALCORE_TRACE");
        if (path && *path)
            file = std::fopen(path, "w");
    }
    return file;
}

int Tick = 0;
unsigned LastHeld = ~0u;
int LastRate = 0;
int LastView = -1;

// After every tick of the game in play: its keys when they changed, and
// every DIGEST_EVERY ticks the digest.
void trace_tick(unsigned held)
{
    std::FILE *f = trace_file();
    if (f && TickRate != LastRate)
        std::fprintf(f, "rate %d\n", TickRate);
    LastRate = TickRate;
    const ViewOptions v = view_options();
    const int view = (v.north_view ? 4 : 0) | (v.north_minimap ? 2 : 0) | (v.safe_colours ? 1 : 0);
    if (f && view != LastView)
        std::fprintf(f, "view %d %d %d\n", v.north_view ? 1 : 0, v.north_minimap ? 1 : 0, v.safe_colours ? 1 : 0);
    LastView = view;
    if (f && held != LastHeld)
        std::fprintf(f, "keys %d %u\n", Tick, held);
    LastHeld = held;
    if (f && (Tick + 1) % DIGEST_EVERY == 0)
        std::fprintf(f, "tick %d digest %016" PRIx64 "\n", Tick, simulation_digest());
    if (f)
        std::fflush(f);
    ++Tick;
}

// Every line of lettering drawn, when it says something new.
void trace_note(const char *text, int y)
{
    static char last[2][128] = {"", ""};
    const int at = y == NOTE_TOP_Y ? 0 : 1;
    if (std::strncmp(last[at], text, sizeof last[at] - 1) == 0)
        return;
    std::snprintf(last[at], sizeof last[at], "%s", text);
    if (std::FILE *f = trace_file()) {
        std::fprintf(f, "note %s %s\n", at == 0 ? "top" : "foot", text);
        std::fflush(f);
    }
}

// Installed before main runs.
struct InstallTrace {
    InstallTrace()
    {
        PlayTickHook = trace_tick;
        NoteDrawnHook = trace_note;
    }
} Installed;

}  // namespace
