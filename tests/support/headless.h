// Test support: the library running without a display, and scratch directories.
#pragma once

#include <string>

// Starts the library with no system driver (memory bitmaps, loaders, the
// default font) at the given colour depth. Safe to call more than once.
void start_headless_allegro(int color_depth = 32);

// start_headless_allegro(32), plus the game's 320x240 BackBuffer, made once.
void start_headless_renderer();

// A fresh empty directory under the system's temporary directory, ending in '/'.
std::string make_scratch_dir(const char *tag);

// Writes `bytes` to `path`; returns true on success.
bool write_file(const std::string &path, const std::string &bytes);

// Reads the whole file at `path`; empty when it cannot be read.
std::string read_file(const std::string &path);
