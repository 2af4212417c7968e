// The checks every data file passes before the library sees it: what they let
// through the library really reads as promised, and what they refuse is each
// thing that would make the library read, write or divide where it must not.
// Every file is built here byte by byte with one field spoilt.
#include "shell/file_checks.h"
#include "support/data_bytes.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The checks get a heap buffer of exactly the file's size, so that the
// sanitizer build sees any read past its end.
using Check = std::function<int(const unsigned char *, std::size_t)>;

// A check sees only what this copy holds. A std::string keeps a terminator after its last byte, so
// passing its own data would let a read one byte too far go unnoticed; a check has to go by the
// size it is given. An empty file goes in as a null pointer with size 0, so a check that looks at
// a byte before the size fails at once.
int run_check(const Check &check, const std::string &bytes)
{
    // Built in one step from a range of known length. Growing it byte by byte could leave spare
    // capacity behind the last byte and hide an overrun.
    std::vector<unsigned char> exact(bytes.begin(), bytes.end());
    return check(exact.empty() ? nullptr : exact.data(), exact.size());
}

// Fits check_bmp_data to the two-argument form. The cases run through it look only at the verdict,
// so it passes null for the width and height; the acceptance test calls check_bmp_data itself to
// get them.
const Check bmp_check = [](const unsigned char *d, std::size_t n) { return check_bmp_data(d, n, nullptr, nullptr); };
const Check midi_check = check_midi_data;
const Check wav_check = check_wav_data;

// No proper prefix of a valid file is a valid file of these formats.
void expect_every_prefix_refused(const Check &check, const std::string &bytes)
{
    // Starts at the empty file and stops one byte short of the whole one. The file given must end
    // in bytes its format requires, since optional trailing bytes would leave a shorter prefix
    // that is still valid. The patch index cannot be tested this way, as its empty file is
    // accepted.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(run_check(check, bytes.substr(0, n)), -1) << "prefix of " << n << " bytes";
}

// ---------------------------------------------------------------------------
// BMP
// ---------------------------------------------------------------------------

struct BmpCase {
    const char *name;
    BmpLayout layout;
};

// Starts from one small valid layout and lets `change` spoil or vary it. `change` runs last, so it
// may override the size and depth too. It is a plain function pointer, so the lambdas passed in
// cannot capture anything.
BmpLayout bmp(int bpp, void (*change)(BmpLayout &) = nullptr)
{
    BmpLayout s;
    // Rows are stored in multiples of 4 bytes: 5 pixels take 15 bytes at 24 bits, stored as 16,
    // and 5 bytes at 8 bits, stored as 8.
    s.width = 5;  // odd: every row is padded
    s.height = 3;
    s.bpp = bpp;
    if (change)
        change(s);
    return s;
}

// Every kind of BMP the check lets through, loaded by the library itself: the
// size and every pixel are what the file says.
TEST(BmpCheck, WhatItAcceptsTheLibraryReadsWhole)
{
    start_headless_allegro(32);
    // Every image is converted to the 32-bit depth set above as it loads. getr, getg and getb
    // decode by the current depth, so the one comparison below serves files of every depth.
    set_color_conversion(COLORCONV_TOTAL);
    // A palette may be shorter than its depth allows if the header's count says so and no pixel
    // points past it: 8 entries pass here, while 4 are refused in the next test. A count above
    // what the depth can hold, 300 for 4 bits, is accepted too. An info_size of 12 selects the
    // OS/2 header, whose palette entries take 3 bytes instead of 4.
    const BmpCase cases[] = {
        {"24-bit", bmp(24)},
        {"32-bit", bmp(32)},
        {"16-bit, 5 bits a channel", bmp(16)},
        {"16-bit fields 5-6-5", bmp(16,
                                    [](BmpLayout &s) {
                                        // Compression 3 means bit fields: three 4-byte masks after
                                        // the header say which bits of a pixel are red, green and
                                        // blue. Here red has bits 11 to 15, green 5 to 10 and blue
                                        // 0 to 4.
                                        s.compression = 3;
                                        s.masks[0] = 0xf800, s.masks[1] = 0x07e0, s.masks[2] = 0x001f;
                                    })},
        {"16-bit fields 5-5-5", bmp(16,
                                    [](BmpLayout &s) {
                                        // One bit less for green than in 5-6-5: red has bits 10 to
                                        // 14, green 5 to 9, blue 0 to 4, and the top bit is
                                        // unused.
                                        s.compression = 3;
                                        s.masks[0] = 0x7c00, s.masks[1] = 0x03e0, s.masks[2] = 0x001f;
                                    })},
        {"32-bit fields", bmp(32,
                              [](BmpLayout &s) {
                                  s.compression = 3;
                                  s.masks[0] = 0xff0000, s.masks[1] = 0xff00, s.masks[2] = 0xff;
                              })},
        {"8-bit, full palette", bmp(8)},
        {"8-bit, the 8 colours it uses", bmp(8, [](BmpLayout &s) { s.palette_entries = 8, s.colours_used = 8; })},
        {"8-bit, saying it uses 8 colours of its full palette", bmp(8, [](BmpLayout &s) { s.colours_used = 8; })},
        {"4-bit", bmp(4)},
        {"4-bit claiming more colours than 4 bits hold", bmp(4, [](BmpLayout &s) { s.colours_used = 300; })},
        {"1-bit", bmp(1, [](BmpLayout &s) { s.width = 37; })},
        {"OS/2 header, 8-bit", bmp(8, [](BmpLayout &s) { s.info_size = 12; })},
        {"OS/2 header, 24-bit", bmp(24, [](BmpLayout &s) { s.info_size = 12; })},
    };
    const std::string dir = make_scratch_dir("bmpcheck");
    for (const BmpCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = bmp_bytes(c.layout);
        int w = 0, h = 0;
        // Asserted, so that a file the check refuses is never handed to the library's loader. The
        // test then ends there, without the remaining cases.
        ASSERT_EQ(check_bmp_data(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &w, &h), 0);
        const int rows = c.layout.height < 0 ? -c.layout.height : c.layout.height;
        EXPECT_EQ(w, c.layout.width);
        EXPECT_EQ(h, rows);

        ASSERT_TRUE(write_file(dir + "image.bmp", bytes));
        // No palette is asked for, because the pixels are compared as colours after conversion and
        // not as palette indices.
        BITMAP *image = load_bitmap((dir + "image.bmp").c_str(), nullptr);
        ASSERT_NE(image, nullptr);
        // The loop below runs over the width and height the check reported, so the loaded image
        // must have that size before its pixels mean anything.
        ASSERT_EQ(image->w, w);
        ASSERT_EQ(image->h, h);
        // Palettes keep 6 bits a channel, 16-bit pixels 5 or 6.
        const int tolerance = c.layout.bpp <= 8 ? 4 : c.layout.bpp == 16 ? 8 : 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The wanted colour is worked out from the layout alone, without the loaded image,
                // so the library's reading is compared with an independent answer.
                const Rgb want = bmp_pixel_colour(c.layout, x, y);
                const int p = getpixel(image, x, y);
                // Cutting a channel to 6 bits loses at most 3 of 255, and to 5 bits at most 7, so
                // tolerances of 4 and 8 cover the rounding. For 24 and 32 bits the tolerance is 0
                // and the colours must match exactly.
                EXPECT_NEAR(getr(p), want.r, tolerance) << x << "," << y;
                EXPECT_NEAR(getg(p), want.g, tolerance) << x << "," << y;
                EXPECT_NEAR(getb(p), want.b, tolerance) << x << "," << y;
            }
        destroy_bitmap(image);
    }
}

TEST(BmpCheck, RefusesWhatTheLibraryCannotReadSafely)
{
    std::string plain = bmp_bytes(bmp(24));
    // Overwrites one little-endian header field in a copy, so `plain` stays valid for the next
    // case. The offsets are those of the BMP headers: 10 is where the pixels start, 14 the header
    // size, 18 the width, 22 the height, 26 the planes, 28 the bits a pixel and 30 the
    // compression. A width of 0xfffffffb, for example, reads as -5.
    auto patched = [&plain](std::size_t at, std::uint32_t v, int bytes) {
        std::string s = plain;
        set_le(s, at, v, bytes);
        return s;
    };
    // The palette and its count agree at 4 entries, so the header gives no reason to refuse the
    // file. Only a look at the pixels themselves shows an index of 4 or more.
    BmpLayout index_past_palette = bmp(8, [](BmpLayout &s) { s.palette_entries = 4, s.colours_used = 4; });
    BmpLayout rle8 = bmp(8, [](BmpLayout &s) { s.compression = 1; });
    // Bytes 00 02 00 ff are an escape that moves 0 pixels across and 255 lines along in an image
    // of 3 lines, and 00 01 ends the image. The length 6 is given because the first byte is zero,
    // and a plain C string would end there.
    rle8.pixels = std::string("\x00\x02\x00\xff\x00\x01", 6);
    BmpLayout rle4 = bmp(4, [](BmpLayout &s) { s.compression = 2; });
    // A run of 5 pixels whose colour byte is not there.
    rle4.pixels = std::string("\x05", 1);

    // Most cases spoil one thing and leave the rest valid, so that no other rule refuses the file
    // first. In "rows beyond the file" the pixels start 8 bytes before the end, which is inside
    // the file, but three rows of 16 bytes need 48.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        // Run-length images: the library's decoder writes wherever the stream says.
        {"RLE8", bmp_bytes(rle8)},
        {"RLE4", bmp_bytes(rle4)},
        {"JPEG inside", bmp_bytes(bmp(24, [](BmpLayout &s) { s.compression = 4; }))},
        {"unknown compression", patched(30, 99, 4)},
        // Palettes that are not all there, or pixels that point past them.
        {"8-bit without a palette", bmp_bytes(bmp(8, [](BmpLayout &s) { s.palette_entries = 0; }))},
        {"8-bit palette cut", bmp_bytes(bmp(8, [](BmpLayout &s) { s.palette_entries = 100; }))},
        {"8-bit palette shorter than its count",
         bmp_bytes(bmp(8, [](BmpLayout &s) { s.palette_entries = 7, s.colours_used = 8; }))},
        {"4-bit palette cut", bmp_bytes(bmp(4, [](BmpLayout &s) { s.palette_entries = 8; }))},
        {"1-bit with one colour", bmp_bytes(bmp(1, [](BmpLayout &s) { s.palette_entries = 1; }))},
        {"OS/2 palette cut", bmp_bytes(bmp(8, [](BmpLayout &s) { s.info_size = 12, s.palette_entries = 6; }))},
        {"pixel past the palette", bmp_bytes(index_past_palette)},
        // Sizes and depths.
        {"width 0", patched(18, 0, 4)},
        {"height 0", patched(22, 0, 4)},
        {"width beyond the limit", patched(18, IMAGE_MAX_SIDE + 1, 4)},
        {"negative width", patched(18, 0xfffffffbu, 4)},
        {"top-down rows, which the loader refuses", bmp_bytes(bmp(24, [](BmpLayout &s) { s.height = -3; }))},
        {"most negative height", patched(22, 0x80000000u, 4)},
        {"2 bits a pixel", patched(28, 2, 2)},
        {"64 bits a pixel", patched(28, 64, 2)},
        {"two planes", patched(26, 2, 2)},
        // Headers the loader does not know, or that disagree with the file.
        {"version 4 header", patched(14, 108, 4)},
        {"header size 0", patched(14, 0, 4)},
        {"pixels said to start inside the header", patched(10, 20, 4)},
        {"pixels said to start beyond the file", patched(10, 100000, 4)},
        {"rows beyond the file", patched(10, static_cast<std::uint32_t>(plain.size() - 8), 4)},
        {"last row cut", plain.substr(0, plain.size() - 1)},
        {"24-bit with bit fields", bmp_bytes(bmp(24,
                                                 [](BmpLayout &s) {
                                                     // These masks are accepted at 32 bits a pixel, so
                                                     // the refusal has to come from the depth: bit fields
                                                     // belong to 16- and 32-bit images.
                                                     s.compression = 3;
                                                     s.masks[0] = 0xff0000, s.masks[1] = 0xff00, s.masks[2] = 0xff;
                                                 }))},
        {"16-bit with 8-bit masks", bmp_bytes(bmp(16,
                                                  [](BmpLayout &s) {
                                                      // The same masks again, but red's 0xff0000 lies
                                                      // wholly outside a 16-bit pixel.
                                                      s.compression = 3;
                                                      s.masks[0] = 0xff0000, s.masks[1] = 0xff00, s.masks[2] = 0xff;
                                                  }))},
        {"masks the loader does not know", bmp_bytes(bmp(16,
                                                         [](BmpLayout &s) {
                                                             // The accepted 5-5-5 masks with red and blue
                                                             // exchanged. The masks must match a known layout in
                                                             // order, not merely be three separate groups of 5
                                                             // bits.
                                                             s.compression = 3;
                                                             s.masks[0] = 0x1f, s.masks[1] = 0x3e0, s.masks[2] = 0x7c00;
                                                         }))},
        {"bit fields with a wrong offset", bmp_bytes(bmp(32,
                                                         [](BmpLayout &s) {
                                                             // The masks fill bytes 54 to 65, after 14 bytes of
                                                             // file header and 40 of info header, so pixels can
                                                             // start at 66 at the earliest. With 54 the masks
                                                             // would be read as pixels.
                                                             s.compression = 3, s.offset = 54;
                                                             s.masks[0] = 0xff0000, s.masks[1] = 0xff00,
                                                             s.masks[2] = 0xff;
                                                         }))},
        {"not BM", "PK" + plain.substr(2)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run_check(bmp_check, c.bytes), -1) << c.name;
}

TEST(BmpCheck, RefusesEveryCutOfAValidFile)
{
    // The cuts pass through the headers, the palette and the rows. The last row's padding counts
    // as well: its 5 pixels are followed by 3 padding bytes, and a file without them is refused.
    expect_every_prefix_refused(bmp_check, bmp_bytes(bmp(8)));
    // Adds the cuts that fall inside the three masks.
    expect_every_prefix_refused(bmp_check, bmp_bytes(bmp(32, [](BmpLayout &s) {
                                    s.compression = 3;
                                    s.masks[0] = 0xff0000, s.masks[1] = 0xff00, s.masks[2] = 0xff;
                                })));
}

// ---------------------------------------------------------------------------
// MIDI
// ---------------------------------------------------------------------------

std::string one_track(const std::string &events)
{
    // Format 0, one track, 96 ticks to a quarter note. The end-of-track event is not added here:
    // callers append MIDI_END, or leave it out to test that.
    return midi_file(0, 1, 96, midi_track(events));
}

// Delta 0, note on (0x90) for key 60 at velocity 64, then delta 0x60, which is 96 ticks, and note
// off (0x80). That is a quarter only at a division of 96; at 480 it is a fifth of one. The length
// is given because the first byte is zero.
const std::string NOTE("\x00\x90\x3c\x40\x60\x80\x3c\x40", 8);  // a quarter note

TEST(MidiCheck, AcceptsWhatThePlayerWalksSafely)
{
    start_headless_allegro(32);
    // With running status an event leaves out its status byte and reuses the last one: after 90 3c
    // 40, the bytes 10 3e 40 are a delta of 16 and another note on, and a velocity of 0 ends a
    // note. The status must survive a meta event in between. The longest delta, ff ff ff 7f,
    // carries 7 bits a byte and comes to 268435455 ticks.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"one note", midi_tune()},
        {"two tracks played together", midi_file(1, 2, 480,
                                                 midi_track(std::string("\x00\xff\x51\x03\x07\xa1\x20", 7) + MIDI_END) +
                                                     midi_track(NOTE + MIDI_END))},
        {"running status",
         one_track(std::string("\x00\x90\x3c\x40\x10\x3e\x40\x60\x3c\x00\x00\x3e\x00", 13) + MIDI_END)},
        {"running status kept across a meta event",
         one_track(std::string("\x00\x90\x3c\x40\x00\xff\x01\x02hi\x60\x3c\x00", 13) + MIDI_END)},
        {"program change and system exclusive",
         one_track(std::string("\x00\xc0\x05\x00\xf0\x03\x7e\x7f\xf7", 9) + NOTE + MIDI_END)},
        {"longest delta time", one_track(std::string("\xff\xff\xff\x7f\x90\x3c\x40", 7) + MIDI_END)},
    };
    const std::string dir = make_scratch_dir("midicheck");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_check(midi_check, c.bytes), 0);
        ASSERT_TRUE(write_file(dir + "tune.mid", c.bytes));
        // The library has to parse the file too, so the check may not accept what the loader turns
        // down. The tune is loaded but not played.
        MIDI *tune = load_midi((dir + "tune.mid").c_str());
        EXPECT_NE(tune, nullptr);
        if (tune)
            destroy_midi(tune);
    }
}

TEST(MidiCheck, RefusesWhatWouldCrashOrHangThePlayer)
{
    std::string tune = midi_tune();
    // MIDI numbers are big-endian. Offset 4 is the header's length, 8 the format, 10 the number of
    // tracks and 12 the division; 18 is already past the 14-byte header and the name MTrk, in the
    // first track's length. Division 0xe728 has its top bit set, which marks time-code units: 25
    // frames a second (0xe7 is -25) with 40 ticks each.
    auto header = [&tune](std::size_t at, std::uint32_t v, int bytes) {
        std::string s = tune;
        set_be(s, at, v, bytes);
        return s;
    };
    // The text event declares 0x7f, or 127, bytes and has far fewer. Its literal is split before
    // "abc" because those letters are hex digits and would join the escape. The delta 81 81 81 81
    // 01 still says "more follows" in its fourth byte, the last one allowed. Data bytes must stay
    // below 128: 0xbc is 188 and 0x85 is 133.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"division 0", header(12, 0, 2)},
        {"SMPTE division", header(12, 0xe728, 2)},
        {"format 2", header(8, 2, 2)},
        {"no tracks", header(10, 0, 2)},
        {"more tracks than the player has", midi_file(1, 33, 96, "")},
        {"format 0 with two tracks", midi_file(0, 2, 96, midi_track(NOTE + MIDI_END) + midi_track(NOTE + MIDI_END))},
        {"fewer tracks than declared", midi_file(1, 2, 96, midi_track(NOTE + MIDI_END))},
        {"header of 7 bytes", header(4, 7, 4)},
        {"not MThd", "RIFF" + tune.substr(4)},
        {"not MTrk", tune.substr(0, 14) + "XTrk" + tune.substr(18)},
        {"track of length 0", one_track("")},
        {"track longer than the file", header(18, 1000, 4)},
        {"meta event past its track", one_track(std::string("\x00\xff\x01\x7f"
                                                            "abc",
                                                            7) +
                                                MIDI_END)},
        {"system exclusive past its track", one_track(NOTE + std::string("\x00\xf0\x40\x01", 4) + MIDI_END)},
        {"no end of track", one_track(NOTE)},
        {"bytes after the end of track", one_track(NOTE + MIDI_END + std::string("\x00\xc0", 2))},
        {"end of track with a length", one_track(NOTE + std::string("\x00\xff\x2f\x01\x00", 5))},
        {"tempo of two bytes", one_track(std::string("\x00\xff\x51\x02\x07\xa1", 6) + NOTE + MIDI_END)},
        {"note number above 127", one_track(std::string("\x00\x90\xbc\x40\x60\x80\x3c\x40", 8) + MIDI_END)},
        {"program above 127", one_track(std::string("\x00\xc0\x85", 3) + NOTE + MIDI_END)},
        {"running status with none set", one_track(std::string("\x00\x3c\x40", 3) + NOTE + MIDI_END)},
        {"system common byte", one_track(std::string("\x00\xf1\x10", 3) + NOTE + MIDI_END)},
        {"real-time byte", one_track(std::string("\x00\xf8", 2) + NOTE + MIDI_END)},
        {"delta time of five bytes", one_track(std::string("\x81\x81\x81\x81\x01\x90\x3c\x40", 8) + MIDI_END)},
        {"note cut after its status", one_track(std::string("\x00\x90\x3c", 3))},
        {"tune that takes no time", one_track(std::string("\x00\x90\x3c\x40\x00\x80\x3c\x40", 8) + MIDI_END)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run_check(midi_check, c.bytes), -1) << c.name;
}

TEST(MidiCheck, RefusesEveryCutOfAValidFile)
{
    // Two tracks, so that one cut falls exactly between them. What is left then is a complete
    // first track, refused only because the header declares two.
    expect_every_prefix_refused(midi_check,
                                midi_file(1, 2, 96, midi_track(NOTE + MIDI_END) + midi_track(NOTE + MIDI_END)));
}

// ---------------------------------------------------------------------------
// WAV
// ---------------------------------------------------------------------------

TEST(WavCheck, AcceptsWhatTheLibraryLoadsAsItSays)
{
    start_headless_allegro(32);
    WavLayout mono8, stereo16;
    stereo16.channels = 2;
    stereo16.bits = 16;
    stereo16.rate = 48000;
    WavLayout odd = mono8;
    // One byte a frame makes 63 bytes of data. RIFF chunks start at even offsets, so a pad byte
    // follows that the chunk's length does not count; the case below adds it, and the loaded
    // sample must still be 63 frames long.
    odd.frames = 63;
    // `layout` is what the loaded sample is compared with and `bytes` is what goes into the file.
    // They are separate because a file may hold more chunks than its layout describes.
    struct Case {
        const char *name;
        WavLayout layout;
        std::string bytes;
    } cases[] = {
        {"8-bit mono", mono8, wav_bytes(mono8)},
        {"16-bit stereo", stereo16, wav_bytes(stereo16)},
        {"other chunks before and after", mono8,
         wav_file(wav_chunk("LIST", "abcd") + wav_format_chunk(mono8) + wav_data_chunk(mono8) +
                  wav_chunk("cue ", "x"))},
        {"odd data with its pad byte", odd, wav_bytes(odd) + std::string(1, '\0')},
    };
    const std::string dir = make_scratch_dir("wavcheck");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_check(wav_check, c.bytes), 0);
        ASSERT_TRUE(write_file(dir + "sound.wav", c.bytes));
        SAMPLE *s = load_sample((dir + "sound.wav").c_str());
        ASSERT_NE(s, nullptr);
        // The library counts the length in frames, not bytes: a frame of 16-bit stereo is 4 bytes
        // but adds 1.
        EXPECT_EQ(s->len, c.layout.frames);
        EXPECT_EQ(s->freq, static_cast<int>(c.layout.rate));
        EXPECT_EQ(s->bits, static_cast<int>(c.layout.bits));
        // Compared as true or false, since the library's flag may be any non-zero value.
        EXPECT_EQ(s->stereo != 0, c.layout.channels == 2);
        destroy_sample(s);
    }
}

TEST(WavCheck, RefusesWhatTheLibraryWouldTrustWrongly)
{
    // Changes one field of the default layout, which the test above shows to be accepted, so each
    // refusal comes from that field.
    auto with = [](void (*change)(WavLayout &)) {
        WavLayout s;
        change(s);
        return wav_bytes(s);
    };
    const WavLayout plain;
    std::string long_data = wav_bytes(plain);
    // Offset 40 is the data chunk's length: 12 bytes of RIFF header, 24 of format chunk and the 4
    // of the name "data" come before it.
    set_le(long_data, 40, 100000, 4);
    std::string long_chunk = wav_file(wav_chunk("LIST", "abcd") + wav_format_chunk(plain) + wav_data_chunk(plain));
    // Offset 16 is the length of the LIST chunk, right after the RIFF header and the chunk's name.
    // Its contents start at 20, and 20 + 0x7ffffff0 exceeds the largest signed 32-bit number, so a
    // sum in that type would wrap round instead of landing past the end.
    set_le(long_chunk, 16, 0x7ffffff0, 4);
    // Skips the chunk's 8-byte header and keeps 12 of its 16 bytes, which drops the block size and
    // the bits a sample. wav_chunk gives the rest a fresh header, so the chunk is too short but
    // otherwise well formed.
    std::string short_format =
        wav_file(wav_chunk("fmt ", wav_format_chunk(plain).substr(8, 12)) + wav_data_chunk(plain));
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"rate 0", with([](WavLayout &s) { s.rate = 0; })},
        {"rate 1", with([](WavLayout &s) { s.rate = 1; })},
        {"rate beyond 2^31", with([](WavLayout &s) { s.rate = 0x80000010u; })},
        {"rate just below the least", with([](WavLayout &s) { s.rate = 3999; })},
        {"rate above the most", with([](WavLayout &s) { s.rate = 96001; })},
        {"floating point samples", with([](WavLayout &s) { s.format = 3; })},
        {"no channels", with([](WavLayout &s) { s.channels = 0; })},
        {"three channels", with([](WavLayout &s) { s.channels = 3; })},
        {"12 bits", with([](WavLayout &s) { s.bits = 12; })},
        {"24 bits", with([](WavLayout &s) { s.bits = 24; })},
        {"block size that disagrees", with([](WavLayout &s) { s.align = 4; })},
        {"byte rate that disagrees", with([](WavLayout &s) { s.bytes_per_second = 1; })},
        {"data beyond the file", long_data},
        {"data of half a frame", wav_file(wav_format_chunk([] {
                                              // A 16-bit mono frame takes 2 bytes, so the 3 bytes
                                              // "abc" are one frame and a half.
                                              WavLayout s;
                                              s.bits = 16;
                                              return s;
                                          }()) +
                                          wav_chunk("data", "abc"))},
        {"empty data", wav_file(wav_format_chunk(plain) + wav_chunk("data", ""))},
        {"no format chunk", wav_file(wav_data_chunk(plain))},
        {"format after the data", wav_file(wav_data_chunk(plain) + wav_format_chunk(plain))},
        {"format chunk of 12 bytes", short_format},
        {"two format chunks", wav_file(wav_format_chunk(plain) + wav_format_chunk(plain) + wav_data_chunk(plain))},
        {"two data chunks", wav_file(wav_format_chunk(plain) + wav_data_chunk(plain) + wav_data_chunk(plain))},
        {"no data chunk", wav_file(wav_format_chunk(plain))},
        {"chunk running past the file", long_chunk},
        {"chunk header cut at the end", wav_bytes(plain) + "LIST"},
        {"not RIFF", "RIFX" + wav_bytes(plain).substr(4)},
        {"not WAVE", wav_bytes(plain).substr(0, 8) + "AVI " + wav_bytes(plain).substr(12)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run_check(wav_check, c.bytes), -1) << c.name;
}

TEST(WavCheck, RefusesEveryCutOfAValidFile)
{
    WavLayout s;
    // Few frames keep the number of prefixes small, and an even number of data bytes leaves no pad
    // byte at the end, which a cut could remove without harm.
    s.frames = 4;
    expect_every_prefix_refused(wav_check, wav_bytes(s));
}

// ---------------------------------------------------------------------------
// The software synth's patch index
// ---------------------------------------------------------------------------

TEST(PatchIndexCheck, KeepsEveryDrumInsideTheLibrarysTable)
{
    const Check check = check_patch_index_data;
    const std::string generated = read_file(std::string(RUN_DIR) + "/default.cfg");
    // An empty index passes the check, as the second case shows, so without this line an
    // unreadable or empty file would make the first case succeed without testing anything.
    ASSERT_FALSE(generated.empty());
    // The cases carry their result because this format has valid files of many shapes. The number
    // before begin_multipatch may be 1 or 129 but not 0 or 130. The keyword counts in capitals
    // too, and a block need not be closed. The 20-digit number is too large even for 64 bits, so
    // it must not wrap round into the accepted range.
    struct Case {
        const char *name;
        std::string bytes;
        int result;
    } cases[] = {
        {"the generated index", generated, 0},
        {"empty", "", 0},
        {"comments, blank lines and carriage returns", "# patches\r\n\n1 a.pat\r\n", 0},
        {"drums from 1", "1 begin_multipatch\n35 kick.pat\nend_multipatch\n", 0},
        {"drums from 129", "129 BEGIN_MULTIPATCH\n", 0},
        {"drums from 0", "0 begin_multipatch\n", -1},
        {"drums from 130", "130 begin_multipatch\n", -1},
        {"drums from far beyond", "99999999999999999999 begin_multipatch\n", -1},
        {"drums from below", "-5 begin_multipatch\n", -1},
        {"drums from a word", "x1 = begin_multipatch\n", -1},
        {"a line longer than the library reads", std::string(1024, 'x') + "\n", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run_check(check, c.bytes), c.result) << c.name;
}

}  // namespace
