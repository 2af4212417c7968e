// Screenshots: the PNG is the picture doubled, pixel for pixel; the pictures
// folder comes from user-dirs.dirs or $HOME; a name taken gets a suffix; a
// folder that cannot be written costs one line.
#include "shell/screenshot.h"
#include "support/headless.h"

#include <allegro.h>
#include <dirent.h>
#include <png.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A picture of every kind of pixel: a gradient, and a few single pixels that
// a scaling which smeared them would lose.
BITMAP *test_picture()
{
    start_headless_allegro(32);
    BITMAP *b = create_bitmap(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            putpixel(b, x, y, makecol(x * 255 / 319, y * 255 / 239, (x ^ y) & 255));
    putpixel(b, 0, 0, makecol(255, 255, 255));
    putpixel(b, 319, 239, makecol(1, 2, 3));
    putpixel(b, 160, 120, makecol(0, 0, 0));
    return b;
}

// The PNG at `path` as 8-bit RGB; empty when it does not read.
std::vector<png_byte> read_png(const std::string &path, png_uint_32 *w, png_uint_32 *h)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<png_byte> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        pixels.clear();
        return pixels;
    }
    *w = image.width;
    *h = image.height;
    return pixels;
}

TEST(Screenshot, IsThePictureDoubledPixelForPixel)
{
    BITMAP *picture = test_picture();
    const std::string path = make_scratch_dir("shot") + "shot.png";
    ASSERT_EQ(write_doubled_png(picture, path.c_str()), 0);
    png_uint_32 w = 0, h = 0;
    const std::vector<png_byte> png = read_png(path, &w, &h);
    ASSERT_FALSE(png.empty()) << "not a PNG libpng reads";
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(h, 480u);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int c = getpixel(picture, x / 2, y / 2);
            const png_byte *p = &png[(static_cast<std::size_t>(y) * 640 + x) * 3];
            wrong += p[0] != getr(c) || p[1] != getg(c) || p[2] != getb(c);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels that are not their picture pixel's";
    EXPECT_EQ(write_doubled_png(picture, path.c_str()), -1) << "an existing file was written over";
    destroy_bitmap(picture);
}

TEST(Screenshot, ThePicturesFolderComesFromUserDirsOrHome)
{
    const struct {
        const char *user_dirs, *home, *expected;  // expected null: no place
    } cases[] = {
        {"", "/home/me", "/home/me/Pictures"},
        {"# a comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/me", "/home/me/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/shots\"\n", "/home/me", "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/me", "/home/me"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/me", "/home/me"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_PICTURES_DIR=\"$HOME/P\"\nXDG_PICTURES_DIR=\"$HOME/Q\"\n", "/home/me",
         "/home/me/Q"},
        {"XDG_PICTURES_DIR=\"relative/p\"\n", "/home/me", "/home/me/Pictures"},
        {"XDG_PICTURES_DIR=$HOME/unquoted\n", "/home/me", "/home/me/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOMEWARD/p\"\n", "/home/me", "/home/me/Pictures"},
        {"XDG_PICTURES_DIR=\"/srv/shots\"\n", nullptr, "/srv/shots"},
        {"", nullptr, nullptr},
        {"XDG_PICTURES_DIR=\"$HOME/p\"\n", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        char out[256] = "stale";
        const int r = pictures_dir_from(c.user_dirs, c.home, out, sizeof out);
        EXPECT_EQ(r, c.expected ? 0 : -1) << c.user_dirs;
        EXPECT_STREQ(out, c.expected ? c.expected : "") << c.user_dirs;
    }
}

// The screenshots in `dir`: crystalcore-*.png.
int screenshots_in(const std::string &dir)
{
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            n += name.rfind("crystalcore-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".png";
        }
        closedir(d);
    }
    return n;
}

// Saved in the pictures folder (made when missing) as crystalcore-DATE-TIME.png,
// the next ones of the same second with a suffix; a place that cannot be
// written costs one line.
TEST(Screenshot, IsSavedUnderANameOfItsOwnOrSaysWhyNot)
{
    BITMAP *picture = test_picture();
    const std::string home = make_scratch_dir("shot-home");
    const std::string config = home + ".config/";
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_TRUE(write_file(config + "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Shots\"\n"));
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(save_screenshot(picture), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(screenshots_in(home + "Shots"), 3) << "not three files of their own";

    // The pictures folder's place is a file.
    ASSERT_TRUE(write_file(config + "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/blocked/x\"\n"));
    ASSERT_TRUE(write_file(home + "blocked", "x"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_screenshot(picture), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(home + "blocked/x"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    destroy_bitmap(picture);
}

}  // namespace
