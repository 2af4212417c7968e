// The asset loader against small fixture data directories: the loading order
// and where it stops, the text reader's line rules, and files that lie.
#include "shell/shell.h"
#include "support/fixture_data.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A black 24-bit BMP of the given size.
void write_blank_bmp(const std::string &path, int w, int h)
{
    BITMAP *b = create_bitmap_ex(24, w, h);
    clear_to_color(b, 0);
    save_bitmap(path.c_str(), b, nullptr);
    destroy_bitmap(b);
}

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
        int failures = load_assets();
        std::string e = testing::internal::GetCapturedStderr();
        if (err)
            *err = e;
        return failures;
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
        bool music, samples, text;
    } cases[] = {
        {"mars.mid", 0, false, false, false},
        {"icon.bmp", 0, true, false, false},
        {"soil.bmp", 2, true, false, false},
        {"congrats.bmp", 12, true, false, false},
        {"step.wav", 13, true, false, false},
        {"intro.txt", 13, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.missing);
        unload_assets();
        std::string d = make_scratch_dir("missing");
        ASSERT_TRUE(write_fixture_data_dir(d));
        std::remove((d + c.missing).c_str());
        ASSERT_EQ(set_data_path(d.c_str()), 0);

        std::string err;
        EXPECT_EQ(load(&err), 1);
        EXPECT_EQ(err, "crystalcore: could not load " + d + c.missing + "\n");
        for (int i = IMAGE_ICON; i < IMAGE_COUNT; ++i)
            EXPECT_EQ(ImageTable[i] != nullptr, i <= c.images_loaded) << ImageFileNames[i];
        EXPECT_EQ(Music != nullptr, c.music);
        EXPECT_EQ(StepSample != nullptr && FireSample != nullptr, c.samples);
        EXPECT_EQ(TextFiles[TEXT_SLOT_INTRO] != nullptr, c.text);
        // The frames of a sheet that loaded are cut; those of a missing one stay null.
        EXPECT_EQ(RobotFrames[69] != nullptr, c.images_loaded >= IMAGE_ROBO);
        EXPECT_EQ(LaserFrames[6] != nullptr, c.images_loaded >= IMAGE_LASER);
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
        {"line feeds end lines; a final one leaves an empty last line",
         "a\nb\nc\n", {"a", "b", "c", ""}},
        {"no final line feed", "a\nb", {"a", "b"}},
        {"empty file is one empty line", "", {""}},
        {"carriage returns vanish", "one\r\ntwo\r\n", {"one", "two", ""}},
        {"control bytes vanish", std::string("t\ta\x01" "b\x1f", 6), {"tab"}},
        {"bytes 128..255 are kept", "caf\xe9\n", {"caf\xe9", ""}},
        {"long lines are cut at 254 bytes", long_line, {std::string(254, 'x')}},
        {"a 254-byte line is whole, the next starts fresh",
         std::string(254, 'y') + "\nz", {std::string(254, 'y'), "z"}},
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

TEST_F(AssetLoading, FilesThatCannotBeTrustedAreFailedLoads)
{
    // A BMP header for a 16 x 9961488 image in a file of a few bytes: the
    // library would believe it and try to allocate hundreds of megabytes.
    std::string huge("BM\x00\x05\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"
                     "\x28\x00\x00\x00\x10\x00\x00\x00\x10\x00\x98\x00"
                     "\x01\x00\x20\x00\x00\x00\x00\x00",
                     34);
    huge.resize(1300, '\0');

    struct Case {
        const char *name;
        const char *file;
        void (*spoil)(const std::string &path, const std::string &huge);
    } cases[] = {
        {"header claims a huge image", "title.bmp",
         [](const std::string &p, const std::string &h) { write_file(p, h); }},
        {"truncated pixel data", "robo.bmp",
         [](const std::string &p, const std::string &) {
             std::FILE *f = std::fopen(p.c_str(), "r+b");
             fseek(f, 0, SEEK_END);
             long size = ftell(f);
             std::fclose(f);
             ASSERT_EQ(truncate(p.c_str(), size / 2), 0);
         }},
        {"not a BMP at all", "life.bmp",
         [](const std::string &p, const std::string &) { write_file(p, "hello"); }},
        {"robot sheet smaller than its frames", "robo.bmp",
         [](const std::string &p, const std::string &) { write_blank_bmp(p, 480, 300); }},
        {"laser sheet smaller than its frames", "laser.bmp",
         [](const std::string &p, const std::string &) { write_blank_bmp(p, 100, 16); }},
        {"script is a directory", "intro.txt",
         [](const std::string &p, const std::string &) {
             std::remove(p.c_str());
             mkdir(p.c_str(), 0755);
         }},
        {"music is garbage", "mars.mid",
         [](const std::string &p, const std::string &) { write_file(p, "MThd nonsense"); }},
        {"sample is garbage", "fire.wav",
         [](const std::string &p, const std::string &) { write_file(p, "RIFF????WAVEjunk"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        unload_assets();
        std::string d = make_scratch_dir("spoilt");
        ASSERT_TRUE(write_fixture_data_dir(d));
        c.spoil(d + c.file, huge);
        ASSERT_EQ(set_data_path(d.c_str()), 0);
        std::string err;
        EXPECT_EQ(load(&err), 1);
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
    }
}

TEST_F(AssetLoading, PathsThatDoNotFitAreRefusedNotOverrun)
{
    std::string long_dir(PATH_BUFFER_SIZE - 5, 'd');
    long_dir += '/';
    // The directory itself fits, but no file name fits after it.
    ASSERT_EQ(set_data_path(long_dir.c_str()), 0);
    char path[PATH_BUFFER_SIZE];
    EXPECT_EQ(data_file_path(path, sizeof path, "mars.mid"), -1);
    EXPECT_STREQ(path, "");
    std::string err;
    EXPECT_EQ(load(&err), 1);
    EXPECT_EQ(Music, nullptr);

    std::string too_long(PATH_BUFFER_SIZE, 'd');
    EXPECT_EQ(set_data_path(too_long.c_str()), -1);
    EXPECT_EQ(std::string(DataPath), long_dir);
}

TEST(BmpHeaderCheck, AcceptsRealImagesOfEveryDepth)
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
        EXPECT_EQ(check_bmp_file(p.c_str()), 0) << depth;
    }
    EXPECT_EQ(check_bmp_file((d + "absent.bmp").c_str()), -1);
}

}  // namespace
