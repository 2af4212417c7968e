/*
 * Builds the smallest set of data files the loader can be tested with. Images are drawn and saved
 * through the library, while the sound, music and script files are written from bytes made here.
 * Writing stops at the first failure, which may leave the directory partly filled.
 */
#include "support/fixture_data.h"
#include "support/headless.h"

#include <allegro.h>

#include <cstdint>

static void put16(std::string &s, int v)
{
    s += static_cast<char>(v & 255);
    s += static_cast<char>((v >> 8) & 255);
}

static void put32(std::string &s, std::uint32_t v)
{
    // Low half first, which keeps the whole value little-endian.
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

std::string fixture_midi_bytes()
{
    const std::string track("\x00\x90\x3c\x40\x60\x80\x3c\x40\x00\xff\x2f\x00", 12);
    // The length of 18 keeps the zero bytes. The \x60 escape ends only because M is not a hex
    // digit; a letter from A to F there would be taken into it.
    std::string s("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk", 18);
    s += '\0';
    s += '\0';
    s += '\0';
    // Only the low byte of the track length is filled in, so the track must stay under 256 bytes;
    // it has 12.
    s += static_cast<char>(track.size());
    return s + track;
}

std::string fixture_wav_bytes()
{
    std::string data;
    for (int i = 0; i < 64; ++i)
        data += static_cast<char>(i % 8 < 4 ? 0x40 : 0xc0);
    std::string s = "RIFF";
    // 36 is 4 for "WAVE", 24 for the format chunk and 8 for the data header; with 64 samples the
    // field holds 100.
    put32(s, 36 + data.size());
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);      // PCM
    put16(s, 1);      // mono
    put32(s, 11025);  // rate
    put32(s, 11025);  // bytes per second
    put16(s, 1);      // block align
    put16(s, 8);      // bits
    s += "data";
    put32(s, data.size());
    return s + data;
}

struct FixtureImage {
    const char *name;
    int w, h;
};

static const FixtureImage FixtureImages[] = {
    {"icon.bmp", 32, 32},      {"robo.bmp", 480, 336},      {"soil.bmp", 128, 32},       {"laser.bmp", 112, 16},
    {"void.bmp", 128, 32},     {"title.bmp", 320, 240},     {"splash.bmp", 16, 16},      {"jelly.bmp", 64, 16},
    {"grayjelly.bmp", 64, 16}, {"gameover.bmp", 160, 40},   {"life.bmp", 32, 32},        {"crystal.bmp", 32, 32},
    {"congrats.bmp", 160, 40}, {"robo_safe.bmp", 480, 336}, {"laser_safe.bmp", 112, 16},
};

bool write_fixture_data_dir(const std::string &dir)
{
    int n = 0;
    for (const FixtureImage &image : FixtureImages) {
        BITMAP *b = create_bitmap_ex(24, image.w, image.h);
        if (!b)
            return false;
        // Red tells the images apart, from 40 to 250 over the 15 entries. A sixteenth would reach
        // 265 and no longer fit.
        clear_to_color(b, makecol_depth(24, 40 + 15 * n, 80, 120));
        // Magenta is the library's transparent colour in true-colour bitmaps, so each image has a
        // see-through corner.
        rectfill(b, 0, 0, image.w / 2, image.h / 2, makecol_depth(24, 255, 0, 255));
        ++n;
        int rc = save_bitmap((dir + image.name).c_str(), b, nullptr);
        // Freed before the result is checked, so a failed save does not leak the bitmap.
        destroy_bitmap(b);
        if (rc != 0)
            return false;
    }
    return write_file(dir + "mars.mid", fixture_midi_bytes()) && write_file(dir + "step.wav", fixture_wav_bytes()) &&
           write_file(dir + "fire.wav", fixture_wav_bytes()) &&
           write_file(dir + "intro.txt", "crystalcore\n\\r 1\n\\s 40\n");
}
