// crystalcore: read the command line and the remembered settings, start the
// shell, run the scenes from the intro on, and report how it ended (0 after
// Quit, 1 when the game could not start, 2 for a bad command line). This is
// the one file that knows every scene; the scenes hand over to each other by id.
#include "game/game.h"
#include "intro/intro.h"
#include "menu/menu.h"
#include "shell/assets.h"
#include "shell/choices.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "shell/sound.h"
#include "store/options.h"
#include "store/records.h"
#include "store/replay_file.h"
#include "store/settings.h"
#include "store/worlds.h"
#include "world/world.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifndef CRYSTALCORE_VERSION
#error "CRYSTALCORE_VERSION comes from the build (the Debian changelog's first entry)"
#endif

// The window icon, generated with the data files (icon.bmp's art as an XPM).
extern char *crystalcore_icon_xpm[];

static const SceneTable Scenes = {{
    &IntroScene,    // SCENE_INTRO
    &MenuScene,     // SCENE_MENU
    &GameScene,     // SCENE_GAME
    &ReplayScene,   // SCENE_REPLAY
    &OptionsScene,  // SCENE_OPTIONS
}};

int main(int argc, char **argv)
{
    LaunchOptions options;
    parse_options(argc, argv, &options);
    switch (options.action) {
    case LAUNCH_HELP: print_usage(stdout); return 0;
    case LAUNCH_VERSION: std::printf("crystalcore %s\n", CRYSTALCORE_VERSION); return 0;
    case LAUNCH_VERIFY: return verify_replay_file(options.replay_path);
    case LAUNCH_RECORDS:
        // A damaged file is named on stderr; what could be read is shown.
        print_records(stdout);
        return 0;
    case LAUNCH_BAD:
        std::fprintf(stderr, "crystalcore: %s\n", options.error);
        print_usage(stderr);
        return 2;
    default: break;
    }

    // A replay to watch is read and checked before any window opens.
    Replay replay = {};
    if (options.replay_path) {
        char why[200];
        if (read_replay_file(options.replay_path, &replay, why, sizeof why) != 0 ||
            replay_is_playable(replay, why, sizeof why) != 0) {
            std::fprintf(stderr, "crystalcore: %s: %s\n", options.replay_path, why);
            free_replay(&replay);
            return 1;
        }
        set_replay_to_watch(&replay);
    }

    // The command line wins over what was remembered, for this run only.
    load_remembered_settings();
    set_settings_overrides({options.mute ? 0 : -1, options.fullscreen, options.stretch});
    apply_settings();
    const Settings &s = settings_in_force();
    const DisplayOptions display = {s.fullscreen != 0, s.stretch != 0};
    if (shell_start(crystalcore_icon_xpm, display) != 0)
        return 1;
    // Every world, robot and footstep comes from rand(): a seed names a whole
    // game. Each world is built right after its own seed is planted, so that
    // whatever draws from rand() before (the sound drivers' start-up may:
    // PulseAudio's ALSA hook does) never changes a seed's world.
    const std::time_t now = std::time(nullptr);
    WorldId first = {options.seed_given ? options.seed : static_cast<unsigned>(now), 0};
    if (options.daily) {
        // The same world for every player on this UTC date (store/worlds.h).
        first.daily = utc_date(now);
        if (first.daily != 0)
            first.seed = daily_seed(first.daily);
        else
            std::fprintf(stderr, "crystalcore: the clock gives no date for the world of the day\n");
    }
    std::srand(first.seed);
    set_first_world(first);
    load_records();
    // Made once, here, so that no later game depends on an allocation.
    if (create_minimap_image() != 0) {
        std::fprintf(stderr, "crystalcore: out of memory for the frame buffers\n");
        report_failed_start();
        return 1;
    }
    set_idle_show(start_idle_show);
    const int result = run_scene_loop(Scenes, options.replay_path ? SCENE_REPLAY : SCENE_INTRO);
    finish_game_recording();
    // What another copy's saves kept from the files in the last moments.
    save_unsaved_records();
    save_unsaved_settings();
    free_replay(&replay);
    return result == 0 ? 0 : 1;
}
END_OF_MAIN()
