// What the two halves of the game's X code share: a trap for the errors of
// requests the server may refuse, atoms by name, and the scaling half's part
// in a mode set. Only x11_window.cpp and x11_scaling.cpp include it.
#pragma once

#include <allegro.h>
#include <xalleg.h>

// From now on an X error is noted instead of ending the program, and any
// noted before is forgotten. Returns the handler it replaced, which the caller
// puts back (after an XSync, so that its own requests have been answered).
XErrorHandler catch_x_errors();
// Whether an X error was noted since catch_x_errors.
bool x_error_caught();

// The server's atom for `name`.
Atom x_atom(const char *name);

// Hooks the driver's repaint of its window; install_window_hooks calls it.
void install_redraw_hook();

// Starts the watcher of what lies over the window, once: before the mode set
// maps it, so that the map's visibility is heard.
void watch_visibility();
