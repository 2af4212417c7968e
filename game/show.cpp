// The menu's show when nobody plays: the fastest game won in the replays
// folder, or, with none, the game shipped beside the data files, watched
// once through the replay scene.
#include "game/game.h"

#include "actors/actors.h"
#include "shell/assets.h"
#include "shell/loop.h"
#include "store/files.h"
#include "store/replay_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// The game on show; the replay scene reads it while it runs.
Replay Shown = {};
bool ShippedSaid = false;

// Reads and checks the replay at `path` into `out`. Returns true when this
// program plays it.
bool readable(const char *path, Replay *out, char *why, std::size_t why_size)
{
    if (read_replay_file(path, out, why, why_size) == 0 && replay_is_playable(*out, why, why_size) == 0)
        return true;
    free_replay(out);
    return false;
}

}  // namespace

bool start_idle_show()
{
    // A game waiting in the menu keeps its world: the show would take it.
    if (!new_world_due())
        return false;
    char dir[PATH_MAX], path[PATH_MAX];
    char why[200] = "";
    Replay r = {};
    bool found = xdg_file_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), ".local/state",
                               "crystalcore/replays", dir, sizeof dir) == 0 &&
                 find_fastest_replay(dir, path, sizeof path) == 0 && readable(path, &r, why, sizeof why);
    if (!found && data_file_path(path, sizeof path, SHOW_REPLAY_FILE) == 0) {
        found = readable(path, &r, why, sizeof why);
        // The shipped game is a data file: a damaged one is said once, and the menu stays still.
        if (!found && !ShippedSaid)
            std::fprintf(stderr, "crystalcore: %s: %s; the menu shows no recorded game\n", path, why);
        ShippedSaid = ShippedSaid || !found;
    }
    if (!found)
        return false;
    free_replay(&Shown);
    Shown = r;
    set_replay_to_watch(&Shown);
    watch_replay_as_show(true);
    if (switch_scene(SCENE_REPLAY) != 0) {
        watch_replay_as_show(false);
        if (switch_scene(SCENE_MENU) != 0)
            quit_with_failure();
        return false;
    }
    return true;
}
