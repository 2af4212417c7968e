// Test support: data files built byte by byte, with every field settable, so
// that a test can damage exactly one thing. Plain C++ only (no library, no test
// framework): the fuzz targets' seed writer uses it too.
#pragma once

#include <cstdint>
#include <string>

// Little- and big-endian fields, appended or written over bytes at `at`.
void put_le(std::string &s, std::uint32_t v, int bytes);
void put_be(std::string &s, std::uint32_t v, int bytes);
void set_le(std::string &s, std::size_t at, std::uint32_t v, int bytes);
void set_be(std::string &s, std::size_t at, std::uint32_t v, int bytes);

// ---------------------------------------------------------------------------
// BMP
// ---------------------------------------------------------------------------

// A BMP as the fields of its headers. The defaults make a valid 4x3 24-bit
// image; `height` < 0 stores the rows top-down.
struct BmpLayout {
    int width = 4;
    int height = 3;
    int bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t info_size = 40;  // 40 Windows, 12 OS/2
    int palette_entries = -1;      // -1: 1 << bpp at 8 bits or fewer, none above
    std::uint32_t colours_used = 0;
    std::int64_t offset = -1;            // -1: where the pixel data really starts
    std::uint32_t masks[3] = {0, 0, 0};  // bit fields: red, green, blue
    std::string pixels;                  // replaces the generated pixel rows when not empty
};

// Colour of palette entry i, and the colour each pixel of a generated image
// has: entry (x + 2y) % entries of the palette, or a gradient in true colour.
struct Rgb {
    int r, g, b;
};
Rgb bmp_palette_colour(int i);
int bmp_pixel_index(const BmpLayout &layout, int x, int y);
Rgb bmp_pixel_colour(const BmpLayout &layout, int x, int y);

std::string bmp_bytes(const BmpLayout &layout);

// ---------------------------------------------------------------------------
// MIDI
// ---------------------------------------------------------------------------

// "MTrk", the length of `events`, and `events`. MIDI_END is a final
// end-of-track event at delta 0.
std::string midi_track(const std::string &events);
extern const std::string MIDI_END;
// A header of the given format, track count and division, then `tracks`.
std::string midi_file(int format, int track_count, int division, const std::string &tracks);
// A valid one-track tune: a note that lasts a quarter, then the end.
std::string midi_tune();

// ---------------------------------------------------------------------------
// WAV
// ---------------------------------------------------------------------------

struct WavLayout {
    std::uint32_t format = 1;  // PCM
    std::uint32_t channels = 1;
    std::uint32_t rate = 11025;
    std::uint32_t bits = 8;
    std::int64_t align = -1;             // -1: channels * bits / 8
    std::int64_t bytes_per_second = -1;  // -1: rate * align
    std::uint32_t frames = 64;
};

// "fmt " chunk and "data" chunk of a layout; a RIFF WAVE file of chunks.
std::string wav_format_chunk(const WavLayout &layout);
std::string wav_data_chunk(const WavLayout &layout);
std::string wav_chunk(const char *id, const std::string &body);
std::string wav_file(const std::string &chunks);
std::string wav_bytes(const WavLayout &layout);
