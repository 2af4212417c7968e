/*
 * Builds BMP, MIDI and WAV files in memory as strings of bytes. The bodies are put together first,
 * because the headers in front of them carry their measured lengths. Layout fields left at -1 are
 * worked out from the others, while a value set by the caller is written as it stands, even when
 * it contradicts the rest. Nothing is checked, so a broken layout gives a broken file rather than
 * an error. The pixel colours come from the same functions that tests can call, so a decoded image
 * can be compared pixel by pixel.
 */
#include "support/data_bytes.h"

// Appends the low `bytes` bytes of v, lowest first: 0x1234 in two bytes gives 34 12. Higher bits
// are dropped, so 70000 in two bytes becomes 4464. `bytes` must not exceed 4, since a shift by 32
// or more is undefined.
void put_le(std::string &s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 255);
}

void put_be(std::string &s, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 255);
}

// Overwrites in place and never grows the string, so at + bytes must not pass s.size().
void set_le(std::string &s, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

void set_be(std::string &s, std::size_t at, std::uint32_t v, int bytes)
{
    // The first byte written takes the highest shift: with bytes = 4 the shifts run 24, 16, 8, 0.
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 255);
}

// ---------------------------------------------------------------------------
// BMP
// ---------------------------------------------------------------------------

Rgb bmp_palette_colour(int i)
{
    // The mask wraps each channel into 0..255, negative values included: entry 7 has 255 - 280 =
    // -25 for green, which becomes 231.
    return {(i * 60) & 255, (255 - i * 40) & 255, (30 * i + 7) & 255};
}

int bmp_pixel_index(const BmpLayout &layout, int x, int y)
{
    // Above one bit only entries 0 to 7 are used, so a palette cut down to eight entries still
    // covers every generated pixel. At one bit the 2 * y term vanishes, and all rows are alike.
    return (x + 2 * y) % (layout.bpp == 1 ? 2 : 8);
}

Rgb bmp_pixel_colour(const BmpLayout &layout, int x, int y)
{
    if (layout.bpp <= 8)
        return bmp_palette_colour(bmp_pixel_index(layout, x, y));
    // Blue depends on (x + y) % 3 and is 96, 136 or 176, so it needs no mask.
    return {(40 * x + 16) & 255, (48 * y + 24) & 255, 96 + 40 * ((x + y) % 3)};
}

// One stored row, padded. y counts from the top of the image, whatever order the rows are stored
// in.
static std::string bmp_row(const BmpLayout &layout, int y)
{
    std::string row;
    if (layout.bpp <= 8) {
        unsigned acc = 0;
        int bits = 0;
        for (int x = 0; x < layout.width; ++x) {
            // The leftmost pixel ends up in the highest bits. The test for exactly 8 bits below
            // works only when bpp divides 8.
            acc = (acc << layout.bpp) | static_cast<unsigned>(bmp_pixel_index(layout, x, y));
            bits += layout.bpp;
            if (bits == 8) {
                row += static_cast<char>(acc);
                acc = 0;
                bits = 0;
            }
        }
        // A last, partly filled byte is moved up to the high bits: four 1-bit pixels 0, 1, 0, 1
        // make 0101, stored as 0x50.
        if (bits)
            row += static_cast<char>(acc << (8 - bits));
    } else {
        for (int x = 0; x < layout.width; ++x) {
            const Rgb c = bmp_pixel_colour(layout, x, y);
            if (layout.bpp == 16) {
                // Only bit fields with a red mask of 0xf800 select 5-6-5. Other 16-bit layouts,
                // those with other masks included, are packed as 5-5-5.
                const bool is565 = layout.compression == 3 && layout.masks[0] == 0xf800;
                const std::uint32_t v = is565 ? ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)
                                              : ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
                put_le(row, v, 2);
            } else {
                // BMP stores true colour as blue, green, red.
                row += static_cast<char>(c.b);
                row += static_cast<char>(c.g);
                row += static_cast<char>(c.r);
                if (layout.bpp == 32)
                    row += static_cast<char>(255);
            }
        }
    }
    // BMP rows fill whole groups of four bytes: five 24-bit pixels take 15 bytes and get one more.
    while (row.size() % 4)
        row += '\0';
    return row;
}

std::string bmp_bytes(const BmpLayout &layout)
{
    // An info size of 12 selects the short header with 16-bit sizes and three-byte palette
    // entries. Other values get the longer set of fields below.
    const bool os2 = layout.info_size == 12;
    const int rows = layout.height < 0 ? -layout.height : layout.height;

    std::string palette;
    const int entries = layout.palette_entries >= 0 ? layout.palette_entries : layout.bpp <= 8 ? 1 << layout.bpp : 0;
    for (int i = 0; i < entries; ++i) {
        const Rgb c = bmp_palette_colour(i);
        palette += static_cast<char>(c.b);
        palette += static_cast<char>(c.g);
        palette += static_cast<char>(c.r);
        if (!os2)
            palette += '\0';
    }
    std::string masks;
    if (layout.compression == 3)
        for (std::uint32_t m : layout.masks)
            put_le(masks, m, 4);

    std::string pixels = layout.pixels;
    // A bottom-up file begins with the image's last row: for height 3 the rows go out as 2, 1, 0.
    // With a negative height they go out as 0, 1, 2.
    if (pixels.empty())
        for (int i = 0; i < rows; ++i)
            pixels += bmp_row(layout, layout.height < 0 ? i : rows - 1 - i);

    // Where the pixels really begin. The default layout gives 14 + 40 = 54, and an 8-bit one with
    // its 256 four-byte entries 54 + 1024 = 1078.
    const std::uint32_t start = 14 + layout.info_size + static_cast<std::uint32_t>(masks.size() + palette.size());
    std::string s = "BM";
    put_le(s, start + static_cast<std::uint32_t>(pixels.size()), 4);
    put_le(s, 0, 4);
    // A caller's offset changes only this field; the pixels stay where they are.
    put_le(s, layout.offset >= 0 ? static_cast<std::uint32_t>(layout.offset) : start, 4);
    put_le(s, layout.info_size, 4);
    if (os2) {
        put_le(s, static_cast<std::uint32_t>(layout.width), 2);
        put_le(s, static_cast<std::uint32_t>(layout.height), 2);
        put_le(s, 1, 2);
        put_le(s, static_cast<std::uint32_t>(layout.bpp), 2);
    } else {
        put_le(s, static_cast<std::uint32_t>(layout.width), 4);
        // A negative height goes out in two's complement, which is how the file marks top-down
        // rows.
        put_le(s, static_cast<std::uint32_t>(layout.height), 4);
        put_le(s, 1, 2);
        put_le(s, static_cast<std::uint32_t>(layout.bpp), 2);
        put_le(s, layout.compression, 4);
        put_le(s, static_cast<std::uint32_t>(pixels.size()), 4);
        put_le(s, 2835, 4);
        put_le(s, 2835, 4);
        put_le(s, layout.colours_used, 4);
        put_le(s, 0, 4);
    }
    return s + masks + palette + pixels;
}

// ---------------------------------------------------------------------------
// MIDI
// ---------------------------------------------------------------------------

const std::string MIDI_END("\x00\xff\x2f\x00", 4);

std::string midi_track(const std::string &events)
{
    std::string s = "MTrk";
    // Measured from the events, so an end-of-track event must already be among them to be counted.
    put_be(s, static_cast<std::uint32_t>(events.size()), 4);
    return s + events;
}

std::string midi_file(int format, int track_count, int division, const std::string &tracks)
{
    std::string s = "MThd";
    put_be(s, 6, 4);
    put_be(s, static_cast<std::uint32_t>(format), 2);
    put_be(s, static_cast<std::uint32_t>(track_count), 2);
    put_be(s, static_cast<std::uint32_t>(division), 2);
    return s + tracks;
}

std::string midi_tune()
{
    // The explicit length of 8 keeps the leading zero byte, which would otherwise end the literal.
    // The note-off comes 0x60 = 96 ticks after the note-on, one quarter at this division.
    return midi_file(0, 1, 96, midi_track(std::string("\x00\x90\x3c\x40\x60\x80\x3c\x40", 8) + MIDI_END));
}

// ---------------------------------------------------------------------------
// WAV
// ---------------------------------------------------------------------------

static std::uint32_t wav_align(const WavLayout &layout)
{
    // Multiplies before dividing, so two channels of 12 bits give 24 / 8 = 3 and not 2.
    return layout.align >= 0 ? static_cast<std::uint32_t>(layout.align) : layout.channels * layout.bits / 8;
}

std::string wav_chunk(const char *id, const std::string &body)
{
    // Reads four characters whatever the id holds, so shorter ids need trailing spaces, as in "fmt
    // ".
    std::string s(id, 4);
    put_le(s, static_cast<std::uint32_t>(body.size()), 4);
    return s + body;
}

std::string wav_format_chunk(const WavLayout &layout)
{
    const std::uint32_t align = wav_align(layout);
    std::string body;
    put_le(body, layout.format, 2);
    put_le(body, layout.channels, 2);
    put_le(body, layout.rate, 4);
    // The default follows an overridden align too: align 4 at rate 11025 gives 44100. To damage
    // the alignment alone, set bytes_per_second as well.
    put_le(body,
           layout.bytes_per_second >= 0 ? static_cast<std::uint32_t>(layout.bytes_per_second) : layout.rate * align, 4);
    put_le(body, align, 2);
    put_le(body, layout.bits, 2);
    return wav_chunk("fmt ", body);
}

std::string wav_data_chunk(const WavLayout &layout)
{
    std::string body;
    // Uses the true frame size and not layout.align, so a false align leaves the data as it was.
    const std::uint32_t size = layout.frames * (layout.channels * layout.bits / 8);
    for (std::uint32_t i = 0; i < size; ++i)
        body += static_cast<char>(i % 16 < 8 ? 0x50 : 0xb0);
    return wav_chunk("data", body);
}

std::string wav_file(const std::string &chunks)
{
    std::string s = "RIFF";
    // Counts "WAVE" and the chunks but not the eight bytes before them: the default layout gives 4
    // + 24 + 72 = 100 in a file of 108 bytes.
    put_le(s, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    return s + "WAVE" + chunks;
}

std::string wav_bytes(const WavLayout &layout)
{
    return wav_file(wav_format_chunk(layout) + wav_data_chunk(layout));
}
