// What every fuzz target shares: the library started without a display, as
// the headless tests start it, and a hard stop when a promise is broken.
#pragma once

#include "shell/file_checks.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

inline void start_library_without_display()
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
}

// A check accepted bytes that the library then did not read as promised.
inline void broken_promise(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}
