// The game's sound: the library's sound drivers and the settings they start
// from, the tune's on/off, its levels and the player's volumes, and the sound
// effects. The tune and the samples themselves are assets (assets.h).
#pragma once

#include <allegro.h>

// Writes the library's [sound] settings the game needs into its settings
// override: MIDI through the software synth, with the patch index DataPath +
// "default.cfg", and the ALSA driver's buffer small enough that a sound is
// heard with the frame that started it. Call after set_data_path, before start_sound. Returns 0, or
// -1 when DataPath cannot be written into them.
int override_sound_settings();

// Starts the sound drivers (silent ones where no sound card answers).
void start_sound();

// Turns the tune on or off. Before the assets load it only says whether the
// tune starts with them (the remembered Music option, or --mute); after, off
// pauses it, and on goes on from where it was paused (or starts it from the
// top when it has not played yet).
void set_music_on(bool on);
// Whether the tune is on.
bool music_on();

// How loud the tune plays: the intro and the menu at the full level, a game
// in play quieter, both scaled by the player's music volume.
enum MusicLevel { MUSIC_FULL, MUSIC_IN_GAME };
void set_music_level(MusicLevel level);

// The player's volumes, 0..100 of the usual loudness (100 at start): the
// tune's at every level, and the sound effects'. A new music volume takes
// effect at once.
void set_music_volume(int percent);
void set_effects_volume(int percent);

// Plays a sound effect once at `volume` (0..255) scaled by the effects
// volume, centred at `pan`, at `frequency` (1000 its own pitch). Returns the
// library's voice, or -1 when none played.
int play_effect(SAMPLE *sample, int volume, int pan, int frequency);

// The tune has just been loaded: starts it where it is on and a timer drives
// it. Music off from the start leaves it unstarted.
void start_tune();
// Stops the tune before it is unloaded; the next start_tune plays it from the top.
void stop_tune();
