// A trap for the errors of X requests the server may refuse: Xlib's own
// handler would end the program on one. The window half and the scaling half
// of the game's X code (x11_window.cpp, x11_scaling.cpp) both set it.
#pragma once

#include <allegro.h>
#include <xalleg.h>

// From now on an X error is noted instead of ending the program, and any
// noted before is forgotten. Returns the handler it replaced, which the caller
// puts back (after an XSync, so that its own requests have been answered).
XErrorHandler catch_x_errors();
// Whether an X error was noted since catch_x_errors.
bool x_error_caught();
