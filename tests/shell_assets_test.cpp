// The asset loader against small fixture data directories: the loading order
// and where it stops, the text reader's line rules, damaged files and the sizes
// each picture's use needs, and where the data directory comes from.
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/file_checks.h"
#include "support/data_bytes.h"
#include "support/fixture_data.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class AssetLoading : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        start_headless_allegro(32);
        unload_assets();
        dir = make_scratch_dir("assets");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(write_fixture_data_dir(dir));
        ASSERT_EQ(set_data_path(dir.c_str()), 0);
    }

    void TearDown() override { unload_assets(); }

    // load_assets with stderr captured.
    int load(std::string *err = nullptr)
    {
        testing::internal::CaptureStderr();
        const int result = load_assets();
        std::string e = testing::internal::GetCapturedStderr();
        if (err)
            *err = e;
        return result;
    }

    std::vector<std::string> lines_of_intro()
    {
        std::vector<std::string> out;
        for (char **p = TextFiles[TEXT_SLOT_INTRO]; p && *p; ++p)
            out.push_back(*p);
        return out;
    }
};

TEST_F(AssetLoading, CompleteDirectoryLoadsEverythingAndCutsTheSheets)
{
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(ImageTable[0], nullptr);
    for (int i = IMAGE_ICON; i < IMAGE_COUNT; ++i)
        EXPECT_NE(ImageTable[i], nullptr) << ImageFileNames[i];
    for (BITMAP *sheet : SafeSheets)
        EXPECT_NE(sheet, nullptr);
    ASSERT_NE(Music, nullptr);
    EXPECT_NE(StepSample, nullptr);
    EXPECT_NE(FireSample, nullptr);
    EXPECT_EQ(lines_of_intro(), (std::vector<std::string>{"crystalcore", "\\r 1", "\\s 40", ""}));

    // Frames are 48x48 views into the sheet at (frame * 48, row * 48).
    BITMAP *sheet = ImageTable[IMAGE_ROBO];
    putpixel(sheet, 7 * 48 + 5, 3 * 48 + 6, makecol(1, 2, 3));
    BITMAP *frame = RobotFrames[3 * 10 + 7];
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->w, 48);
    EXPECT_EQ(frame->h, 48);
    EXPECT_EQ(getpixel(frame, 5, 6), makecol(1, 2, 3));
    putpixel(ImageTable[IMAGE_LASER], 6 * 16 + 1, 2, makecol(9, 8, 7));
    EXPECT_EQ(getpixel(LaserFrames[6], 1, 2), makecol(9, 8, 7));
    // The safe-colour sheets are cut the same way, from their own files.
    putpixel(SafeSheets[SAFE_SHEET_ROBO], 9 * 48 + 47, 6 * 48, makecol(4, 5, 6));
    ASSERT_NE(SafeRobotFrames[69], nullptr);
    EXPECT_EQ(getpixel(SafeRobotFrames[69], 47, 0), makecol(4, 5, 6));
    EXPECT_NE(getpixel(RobotFrames[69], 47, 0), makecol(4, 5, 6));
    putpixel(SafeSheets[SAFE_SHEET_LASER], 2 * 16 + 15, 15, makecol(7, 7, 1));
    EXPECT_EQ(getpixel(SafeLaserFrames[2], 15, 15), makecol(7, 7, 1));
    // Images arrive in the current colour depth whatever the file's own.
    EXPECT_EQ(bitmap_color_depth(ImageTable[IMAGE_TITLE]), 32);
}

TEST_F(AssetLoading, SecondCallReturnsZeroAndChangesNothing)
{
    ASSERT_EQ(load(), 0);
    BITMAP *title = ImageTable[IMAGE_TITLE];
    char **text = TextFiles[TEXT_SLOT_INTRO];
    std::remove((dir + "title.bmp").c_str());
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(ImageTable[IMAGE_TITLE], title);
    EXPECT_EQ(TextFiles[TEXT_SLOT_INTRO], text);
}

TEST_F(AssetLoading, MissingFileStopsTheLoadingThere)
{
    struct Case {
        const char *missing;
        int images_loaded;  // entries 1..n of ImageTable
        int safe_sheets_loaded;
        bool music, samples, text;
    } cases[] = {
        {"mars.mid", 0, 0, false, false, false},       {"icon.bmp", 0, 0, true, false, false},
        {"soil.bmp", 2, 0, true, false, false},        {"congrats.bmp", 12, 0, true, false, false},
        {"laser_safe.bmp", 13, 1, true, false, false}, {"step.wav", 13, 2, true, false, false},
        {"intro.txt", 13, 2, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.missing);
        unload_assets();
        std::string d = make_scratch_dir("missing");
        ASSERT_TRUE(write_fixture_data_dir(d));
        std::remove((d + c.missing).c_str());
        ASSERT_EQ(set_data_path(d.c_str()), 0);

        std::string err;
        EXPECT_EQ(load(&err), -1);
        EXPECT_EQ(err, "crystalcore: could not load " + d + c.missing + "\n");
        for (int i = IMAGE_ICON; i < IMAGE_COUNT; ++i)
            EXPECT_EQ(ImageTable[i] != nullptr, i <= c.images_loaded) << ImageFileNames[i];
        for (int i = 0; i < SAFE_SHEET_COUNT; ++i)
            EXPECT_EQ(SafeSheets[i] != nullptr, i < c.safe_sheets_loaded) << SafeSheetFileNames[i];
        EXPECT_EQ(Music != nullptr, c.music);
        EXPECT_EQ(StepSample != nullptr && FireSample != nullptr, c.samples);
        EXPECT_EQ(TextFiles[TEXT_SLOT_INTRO] != nullptr, c.text);
        // The frames of a sheet that loaded are cut; those of a missing one stay null.
        EXPECT_EQ(RobotFrames[69] != nullptr, c.images_loaded >= IMAGE_ROBO);
        EXPECT_EQ(LaserFrames[6] != nullptr, c.images_loaded >= IMAGE_LASER);
        EXPECT_EQ(SafeRobotFrames[69] != nullptr, c.safe_sheets_loaded > SAFE_SHEET_ROBO);
        EXPECT_EQ(SafeLaserFrames[6] != nullptr, c.safe_sheets_loaded > SAFE_SHEET_LASER);
        // A failed call still ends the loading for good.
        EXPECT_EQ(load(), 0);
    }
}

TEST_F(AssetLoading, TextReaderLineRules)
{
    std::string long_line(300, 'x');
    struct Case {
        const char *name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"line feeds end lines; a final one leaves an empty last line", "a\nb\nc\n", {"a", "b", "c", ""}},
        {"no final line feed", "a\nb", {"a", "b"}},
        {"empty file is one empty line", "", {""}},
        {"carriage returns vanish", "one\r\ntwo\r\n", {"one", "two", ""}},
        {"control bytes vanish",
         std::string("t\ta\x01"
                     "b\x1f",
                     6),
         {"tab"}},
        {"UTF-8 characters are kept",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"}},
        {"a Latin-1 byte is no UTF-8", "caf\xe9\n", {"caf?", ""}},
        {"a lead byte the library would run away with", "\xff\x99\x99\x99\x99\x99\x99\x99\x99", {"?????????"}},
        {"overlong, surrogate and beyond U+10FFFF",
         "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80",
         {"????????????"}},
        {"a character cut at the line's limit", std::string(253, 'x') + "\xc3\xa9", {std::string(253, 'x') + "?"}},
        {"long lines are cut at 254 bytes", long_line, {std::string(254, 'x')}},
        {"a 254-byte line is whole, the next starts fresh",
         std::string(254, 'y') + "\nz",
         {std::string(254, 'y'), "z"}},
        {"empty lines in between", "a\n\n\nb", {"a", "", "", "b"}},
        {"a zero byte is a control byte", std::string("a\0b", 3), {"ab"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        unload_assets();
        ASSERT_TRUE(write_file(dir + "intro.txt", c.bytes));
        ASSERT_EQ(load(), 0);
        EXPECT_EQ(lines_of_intro(), c.lines);
    }
}

// How a case puts its damage in place of a data file.
enum Damage {
    MISSING,        // no such file
    REPLACE,        // the file holds `bytes`
    TRUNCATE_HALF,  // the file loses its second half
    DIRECTORY,      // a directory of that name
    FIFO,           // a named pipe nobody writes to
    SYMLINK_LOOP,   // a symbolic link to itself
    DEVICE,         // a symbolic link to an endless device
};

struct DamagedFile {
    const char *name;
    const char *file;
    Damage damage;
    std::string bytes;
};

void put_damage(const std::string &path, const DamagedFile &c)
{
    std::remove(path.c_str());
    switch (c.damage) {
    case MISSING: break;
    case REPLACE: ASSERT_TRUE(write_file(path, c.bytes)); break;
    case TRUNCATE_HALF: ASSERT_TRUE(write_file(path, c.bytes.substr(0, c.bytes.size() / 2))); break;
    case DIRECTORY: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
    case FIFO: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case SYMLINK_LOOP: ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); break;
    case DEVICE: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    }
}

std::string image_of_size(int w, int h)
{
    BmpLayout layout;
    layout.width = w;
    layout.height = h;
    return bmp_bytes(layout);
}

// Every damaged file ends the loading with one line naming it, and nothing
// after it in the loading order is loaded.
TEST_F(AssetLoading, DamagedFilesAreFailedLoadsNamedOnStderr)
{
    BmpLayout rle_skip;  // an RLE8 "delta" escape 255 lines down, then the end
    rle_skip.width = 320;
    rle_skip.height = 240;
    rle_skip.bpp = 8;
    rle_skip.compression = 1;
    rle_skip.pixels = std::string("\x00\x02\x00\xff\x00\x01", 6);
    BmpLayout rle4_cut = rle_skip;  // an RLE4 stream that stops in its first run
    rle4_cut.bpp = 4;
    rle4_cut.compression = 2;
    rle4_cut.pixels = std::string("\x05", 1);
    BmpLayout rle_long = rle_skip;  // a run of 255 pixels on a line of 32
    rle_long.width = rle_long.height = 32;
    rle_long.pixels = std::string("\xff\x01\x00\x01", 4);
    BmpLayout no_palette;  // 8 bits a pixel, no palette at all
    no_palette.width = no_palette.height = 32;
    no_palette.bpp = 8;
    no_palette.palette_entries = 0;
    BmpLayout cut_palette = no_palette;  // a palette of 4 entries of the 16 a 4-bit image needs
    cut_palette.bpp = 4;
    cut_palette.palette_entries = 4;

    std::string zero_division = midi_tune();
    set_be(zero_division, 12, 0, 2);
    std::string long_meta = midi_file(0, 1, 96,
                                      midi_track(std::string("\x00\xff\x01\x7f"
                                                             "abc",
                                                             7) +
                                                 MIDI_END));
    std::string empty_track = midi_file(0, 1, 96, midi_track(""));

    WavLayout silent_rate;
    silent_rate.rate = 0;
    std::string long_data = wav_bytes(WavLayout());
    set_le(long_data, 40, 100000, 4);
    WavLayout plain;

    const DamagedFile cases[] = {
        {"RLE8 delta far below the image", "title.bmp", REPLACE, bmp_bytes(rle_skip)},
        {"RLE4 stream cut short", "congrats.bmp", REPLACE, bmp_bytes(rle4_cut)},
        {"RLE8 run longer than its line", "icon.bmp", REPLACE, bmp_bytes(rle_long)},
        {"palette image without its palette", "gameover.bmp", REPLACE, bmp_bytes(no_palette)},
        {"palette cut short", "icon.bmp", REPLACE, bmp_bytes(cut_palette)},
        {"soil strip too narrow", "soil.bmp", REPLACE, image_of_size(96, 32)},
        {"floor strip too large", "void.bmp", REPLACE, image_of_size(130, 33)},
        {"title not 320x240", "title.bmp", REPLACE, image_of_size(320, 200)},
        {"energy bar one column short", "jelly.bmp", REPLACE, image_of_size(63, 16)},
        {"empty bar one row tall", "grayjelly.bmp", REPLACE, image_of_size(64, 17)},
        {"pick-up not 32x32", "life.bmp", REPLACE, image_of_size(31, 32)},
        {"crystal not 32x32", "crystal.bmp", REPLACE, image_of_size(32, 33)},
        {"impact not 16x16", "splash.bmp", REPLACE, image_of_size(17, 16)},
        {"banner wider than the view", "congrats.bmp", REPLACE, image_of_size(321, 40)},
        {"banner taller than the view", "gameover.bmp", REPLACE, image_of_size(1, 241)},
        {"robot sheet a column short", "robo.bmp", REPLACE, image_of_size(479, 336)},
        {"robot sheet a row short", "robo.bmp", REPLACE, image_of_size(480, 300)},
        {"laser sheet too short for 7 frames", "laser.bmp", REPLACE, image_of_size(100, 16)},
        {"safe robot sheet a row short", "robo_safe.bmp", REPLACE, image_of_size(480, 335)},
        {"safe laser sheet a column short", "laser_safe.bmp", REPLACE, image_of_size(111, 16)},
        {"safe sheet cut in half", "robo_safe.bmp", TRUNCATE_HALF, image_of_size(480, 336)},
        {"image cut in half", "robo.bmp", TRUNCATE_HALF, image_of_size(480, 336)},
        {"not a BMP at all", "life.bmp", REPLACE, "hello"},
        {"empty image", "splash.bmp", REPLACE, ""},
        {"tune with division 0", "mars.mid", REPLACE, zero_division},
        {"meta event running past its track", "mars.mid", REPLACE, long_meta},
        {"track of length 0", "mars.mid", REPLACE, empty_track},
        {"tune cut in half", "mars.mid", TRUNCATE_HALF, midi_tune()},
        {"sample rate 0", "step.wav", REPLACE, wav_bytes(silent_rate)},
        {"sample data beyond the file", "fire.wav", REPLACE, long_data},
        {"sample without its format chunk", "step.wav", REPLACE, wav_file(wav_data_chunk(plain))},
        {"script beyond its size limit", "intro.txt", REPLACE, std::string(TEXT_FILE_MAX + 1, '\n')},
        {"script is a directory", "intro.txt", DIRECTORY, ""},
        {"script is a pipe", "intro.txt", FIFO, ""},
        {"tune is a symlink loop", "mars.mid", SYMLINK_LOOP, ""},
        {"sample is an endless device", "fire.wav", DEVICE, ""},
        {"image is a directory", "crystal.bmp", DIRECTORY, ""},
    };
    for (const DamagedFile &c : cases) {
        SCOPED_TRACE(c.name);
        unload_assets();
        std::string d = make_scratch_dir("damaged");
        ASSERT_TRUE(write_fixture_data_dir(d));
        put_damage(d + c.file, c);
        ASSERT_EQ(set_data_path(d.c_str()), 0);
        std::string err;
        EXPECT_EQ(load(&err), -1);
        EXPECT_EQ(err, "crystalcore: could not load " + d + c.file + "\n");
    }
}

// The other side of the size rules: what the checks let through loads.
TEST_F(AssetLoading, ImagesOfEverySizeTheirUseAllowsLoad)
{
    struct Case {
        const char *file;
        int w, h;
    } cases[] = {
        {"robo.bmp", 960, 672},  // sheets may be larger than their frames
        {"laser.bmp", 128, 32}, {"icon.bmp", 1, 1},         {"icon.bmp", 320, 240},
        {"gameover.bmp", 1, 1}, {"congrats.bmp", 320, 240}, {"robo_safe.bmp", 481, 337},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        unload_assets();
        ASSERT_TRUE(write_file(dir + c.file, image_of_size(c.w, c.h)));
        ASSERT_EQ(load(), 0);
    }
}

TEST_F(AssetLoading, ScriptUpToItsSizeLimitLoadsWhole)
{
    ASSERT_TRUE(write_file(dir + "intro.txt", std::string(TEXT_FILE_MAX, '\n')));
    ASSERT_EQ(load(), 0);
    std::size_t lines = 0;
    for (char **p = TextFiles[TEXT_SLOT_INTRO]; *p; ++p) {
        EXPECT_STREQ(*p, "");
        ++lines;
    }
    EXPECT_EQ(lines, TEXT_FILE_MAX + 1);
}

TEST_F(AssetLoading, GeneratedGameDataPassesEveryCheck)
{
    ASSERT_EQ(set_data_path(RUN_DIR "/"), 0);
    std::string err;
    EXPECT_EQ(load(&err), 0) << err;
}

TEST_F(AssetLoading, DirectoriesTooLongForTheDataNamesAreRefused)
{
    // Room left for the longest data file name: accepted, and every file's path fits.
    std::string fits(PATH_BUFFER_SIZE - DATA_NAME_MAX - 2, 'd');
    fits += '/';
    ASSERT_EQ(set_data_path(fits.c_str()), 0);
    char path[PATH_BUFFER_SIZE];
    EXPECT_EQ(data_file_path(path, sizeof path, "grayjelly.bmp"), 0);

    // One byte more and a name might not fit: refused, DataPath unchanged.
    std::string too_long = fits.substr(0, fits.size() - 1) + "d/";
    EXPECT_EQ(set_data_path(too_long.c_str()), -1);
    EXPECT_EQ(std::string(DataPath), fits);
    EXPECT_EQ(set_data_path(std::string(PATH_BUFFER_SIZE, 'd').c_str()), -1);

    // A path that would not fit its buffer is refused, never cut.
    char small[8];
    EXPECT_EQ(data_file_path(small, sizeof small, "mars.mid"), -1);
    EXPECT_STREQ(small, "");
}

// The synth's patch index is checked before the library parses it.
TEST_F(AssetLoading, ThePatchIndexIsChecked)
{
    const std::string index = "# patches\n1 /usr/share/midi/freepats/Tone_000/000_Acoustic_Grand_Piano.pat\n"
                              "129 begin_multipatch\n36 /usr/share/midi/freepats/Drum_000/036_Kick_2.pat\n"
                              "end_multipatch\n";
    const DamagedFile cases[] = {
        {"drum block beyond the patch table", "default.cfg", REPLACE, "300 begin_multipatch\n"},
        {"missing", "default.cfg", MISSING, ""},
        {"a pipe", "default.cfg", FIFO, ""},
        {"a directory", "default.cfg", DIRECTORY, ""},
        {"beyond its size limit", "default.cfg", REPLACE, std::string(64 * 1024 + 1, '#')},
    };
    ASSERT_TRUE(write_file(dir + "default.cfg", index));
    EXPECT_EQ(check_patch_index(), 0);
    for (const DamagedFile &c : cases) {
        SCOPED_TRACE(c.name);
        put_damage(dir + c.file, c);
        EXPECT_EQ(check_patch_index(), -1);
    }
}

// The executable's directory comes from the kernel's own link: the test
// executables live beside the run directory, in tests/.
TEST(ExecutableDirectory, IsFoundAndNeverCut)
{
    const std::string expected = std::string(RUN_DIR).substr(0, std::string(RUN_DIR).rfind('/')) + "/tests/";
    char dir[PATH_BUFFER_SIZE];
    ASSERT_EQ(find_executable_dir(dir, sizeof dir), 0);
    EXPECT_EQ(std::string(dir), expected);

    // The whole name of the executable fits exactly, or the answer is a failure:
    // a name cut short would name another file, or another folder.
    char exe[PATH_BUFFER_SIZE];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    ASSERT_GT(n, 0);
    std::vector<char> just_enough(static_cast<std::size_t>(n) + 1), one_short(static_cast<std::size_t>(n));
    EXPECT_EQ(find_executable_dir(just_enough.data(), just_enough.size()), 0);
    EXPECT_EQ(std::string(just_enough.data()), expected);
    EXPECT_EQ(find_executable_dir(one_short.data(), one_short.size()), -1);
}

// What the library's own writer makes passes the check, at every depth it writes.
TEST(BmpCheck, AcceptsImagesTheLibrarySaves)
{
    start_headless_allegro(32);
    std::string d = make_scratch_dir("bmpcheck");
    for (int depth : {8, 15, 16, 24, 32}) {
        BITMAP *b = create_bitmap_ex(depth, 37, 11);  // odd width: padded rows
        clear_to_color(b, 0);
        std::string p = d + "depth" + std::to_string(depth) + ".bmp";
        PALETTE pal;
        get_palette(pal);
        ASSERT_EQ(save_bitmap(p.c_str(), b, pal), 0);
        destroy_bitmap(b);
        const std::string bytes = read_file(p);
        int w = 0, h = 0;
        EXPECT_EQ(check_bmp_data(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &w, &h), 0)
            << depth;
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 11);
    }
}

}  // namespace
