// The game's sound: the library's drivers and their settings, the tune's
// on/off, levels and volumes, and the sound effects at the player's volume.
#include "shell/sound.h"

#include "shell/assets.h"

#include <cstdio>
#include <cstring>

static bool MusicOn = true;
// The tune has played since it was loaded: on again resumes it.
static bool MusicStarted = false;
// The library's MIDI volume of each MusicLevel at the usual loudness.
static constexpr int MusicVolumes[] = {155, 60};
static MusicLevel CurrentMusicLevel = MUSIC_FULL;
static int MusicPercent = 100;
static int EffectsPercent = 100;

// The ALSA driver's buffer: periods of this many frames, this many of them.
static constexpr int ALSA_PERIOD_FRAMES = 1024;
static constexpr int ALSA_PERIODS = 2;

static int clamp_percent(int percent)
{
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

int override_sound_settings()
{
    // Only what the game needs; every other setting stays the player's. The
    // ALSA driver's own choice is five periods of 1024 frames kept full, over
    // 100 ms between a shot and its sound; two of 1024 (46 ms at 44.1 kHz)
    // still hold with both cores busy.
    char settings[PATH_BUFFER_SIZE + 128];
    const int n = std::snprintf(settings, sizeof settings,
                                "[sound]\nmidi_card = DIGI\npatches = %sdefault.cfg\n"
                                "alsa_fragsize = %d\nalsa_numfrags = %d\n",
                                DataPath, ALSA_PERIOD_FRAMES, ALSA_PERIODS);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof settings || std::strchr(DataPath, '\n'))
        return -1;
    override_config_data(settings, n);
    return 0;
}

void start_sound()
{
    set_volume_per_voice(1);
    install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
}

void set_music_on(bool on)
{
    MusicOn = on;
    if (!Music || !timer_driver)
        return;  // not loaded yet: the load starts it or not
    if (!on) {
        midi_pause();
    } else if (MusicStarted) {
        midi_resume();
    } else {
        play_midi(Music, 1);
        MusicStarted = true;
    }
}

bool music_on()
{
    return MusicOn;
}

void set_music_level(MusicLevel level)
{
    CurrentMusicLevel = level;
    set_volume(-1, MusicVolumes[level] * MusicPercent / 100);
}

void set_music_volume(int percent)
{
    MusicPercent = clamp_percent(percent);
    set_music_level(CurrentMusicLevel);
}

void set_effects_volume(int percent)
{
    EffectsPercent = clamp_percent(percent);
}

int play_effect(SAMPLE *sample, int volume, int pan, int frequency)
{
    // The tests and a start without sound have no sample to play.
    if (!sample)
        return -1;
    return play_sample(sample, volume * EffectsPercent / 100, pan, frequency, 0);
}

void start_tune()
{
    // The tune is driven by the timer; without one (tools, tests) it stays silent.
    // The library cannot resume a tune paused before it has played its first
    // note: music off from the start leaves it unstarted.
    if (Music && timer_driver && MusicOn) {
        play_midi(Music, 1);
        MusicStarted = true;
    }
}

void stop_tune()
{
    MusicStarted = false;
    stop_midi();
}
