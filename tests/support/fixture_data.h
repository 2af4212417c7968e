// Test support: a small but complete data directory, so the loader and the
// program can be tested without the generated game data.
#pragma once

#include <string>

// A MIDI file of one short note, a PCM WAV of a few samples, and a tiny script.
std::string fixture_midi_bytes();
std::string fixture_wav_bytes();

// Writes every data file the game reads into `dir` (ending in '/'), each image
// at the size its layout needs. Needs the library started (headless is enough).
// Returns true on success.
bool write_fixture_data_dir(const std::string &dir);
