// Screenshots: F12 (the screenshot command) in any scene saves the picture as the player sees it (the
// pointer is the desktop's own and never in it), at twice its size, every
// pixel a sharp 2x2 square, as a PNG in the player's pictures folder.
#pragma once

#include <allegro.h>

#include <cstddef>

// Asks for a screenshot of the next frame presented (the loop does, when a
// tick's input gives the command).
void request_screenshot();

// True once after each request since the last call.
bool take_screenshot_request();

// The pictures folder: XDG_PICTURES_DIR of `user_dirs` (the text of
// user-dirs.dirs, "$HOME/..." or an absolute path), else $HOME/Pictures.
// Returns 0, or -1 (and an empty `out`) when there is no place or it does
// not fit.
int pictures_dir_from(const char *user_dirs, const char *home, char *out, std::size_t size);

// Writes `picture` doubled as a PNG file at `path`, which must not exist yet.
// Returns 0, or -1 with errno set (nothing is left at `path`).
int write_doubled_png(BITMAP *picture, const char *path);

// Saves `picture` as crystalcore-YYYYMMDD-HHMMSS.png in the pictures folder
// (made when missing), with -2, -3... when the name is taken. A failure
// costs one line on standard error. Returns 0, or -1.
int save_screenshot(BITMAP *picture);
