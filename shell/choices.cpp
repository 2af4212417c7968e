// The settings in force, applied to the sound and the input door.
#include "shell/choices.h"

#include "shell/input.h"
#include "shell/sound.h"
#include "store/settings.h"

// SETTING_COUNT stands for the controls.
static void apply_setting(int key)
{
    const Settings &s = settings_in_force();
    switch (key) {
    case SETTING_MUSIC: set_music_on(s.music != 0); break;
    case SETTING_MUSIC_VOLUME: set_music_volume(s.music_volume); break;
    case SETTING_EFFECTS_VOLUME: set_effects_volume(s.effects_volume); break;
    case SETTING_COUNT: use_controls(s.controls); break;
    default: break;
    }
}

void apply_settings()
{
    constexpr int Applied[] = {SETTING_MUSIC, SETTING_MUSIC_VOLUME, SETTING_EFFECTS_VOLUME, SETTING_COUNT};
    for (const int key : Applied)
        apply_setting(key);
    apply_settings_with(apply_setting);
}
