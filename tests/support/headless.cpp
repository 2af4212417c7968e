/*
 * Starts the library without a display and handles scratch files for the tests. The back buffer is
 * made only while BackBuffer is null, so repeated starts share one.
 */
#include "support/headless.h"

#include "shell/display.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

void start_headless_allegro(int color_depth)
{
    start_headless(color_depth);
}

void start_headless_renderer()
{
    start_headless_allegro(32);
    if (!BackBuffer)
        BackBuffer = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
}

std::string make_scratch_dir(const char *tag)
{
    std::string templ = std::string("/tmp/crystalcore-") + tag + "-XXXXXX";
    // mkdtemp replaces the X's inside templ itself. On failure the result is an empty string, with
    // no slash.
    if (!mkdtemp(templ.data()))
        return std::string();
    return templ + "/";
}

std::string read_file(const std::string &path)
{
    std::string bytes;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

bool write_file(const std::string &path, const std::string &bytes)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and because buffered
    // data may fail only here.
    return std::fclose(f) == 0 && ok;
}
