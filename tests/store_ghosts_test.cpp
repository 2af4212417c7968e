// The ghosts' files: a step keeps a place within a fraction of a pixel; what
// the writer writes reads back, and any file that is not exactly a ghost of
// its world is refused with a reason; the saving thread writes a world's
// ghost unless a faster one is there, reads one back for the game (a damaged
// one costs a line), and keeps the folder to its size.
#include "store/ghosts.h"
#include "store/saves.h"
#include "support/headless.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A path of `steps` steps walking right from (1000, 2000), turning as it goes.
GhostPath &walk(unsigned seed, unsigned steps)
{
    static GhostPath path;
    path.seed = seed;
    path.steps = steps;
    for (unsigned i = 0; i < steps; ++i)
        path.step[i] = ghost_step(1000.0f + static_cast<float>(i), 2000.0f, 0.01f * static_cast<float>(i),
                                  static_cast<int>(i % GHOST_FRAMES));
    return path;
}

std::string bytes_of(const GhostPath &path)
{
    static unsigned char bytes[GHOST_FILE_MAX];
    const std::size_t n = format_ghost(path, bytes, sizeof bytes);
    return std::string(reinterpret_cast<const char *>(bytes), n);
}

int ghosts_in(const std::string &dir)
{
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            n += std::string(e->d_name).find(".ccghost") != std::string::npos;
        closedir(d);
    }
    return n;
}

TEST(GhostSteps, KeepAPlaceWithinAFractionOfAPixel)
{
    const struct {
        float x, y, heading;
        int frame;
        float heading_back;  // within a turn
        int frame_back;
    } cases[] = {
        {4096.0f, 3936.0f, 0.0f, 0, 0.0f, 0},
        {300.3f, 127.9f, 1.0f, 7, 1.0f, 7},
        {7935.9f, 3967.5f, -0.5f, 9, static_cast<float>(2 * M_PI - 0.5), 9},
        {100.0f, 100.0f, static_cast<float>(4 * M_PI + 1.0), 3, 1.0f, 3},
        {100.0f, 100.0f, 0.0f, 12, 0.0f, GHOST_FRAMES - 1},
    };
    for (const auto &c : cases) {
        float x, y, heading;
        int frame;
        ghost_place(ghost_step(c.x, c.y, c.heading, c.frame), &x, &y, &heading, &frame);
        EXPECT_NEAR(x, c.x, 1.0 / 16) << c.x;
        EXPECT_NEAR(y, c.y, 1.0 / 32) << c.y;
        EXPECT_NEAR(heading, c.heading_back, 0.0001) << c.heading;
        EXPECT_EQ(frame, c.frame_back);
    }
    // What no step can hold lands on its edge, never past it.
    const GhostStep wild = ghost_step(NAN, 1e9f, INFINITY, -4);
    EXPECT_EQ(wild.x, 0);
    EXPECT_EQ(wild.y, 65535);
    EXPECT_EQ(wild.heading, 0);
    EXPECT_EQ(wild.frame, 0);
}

TEST(GhostFiles, ReadBackAsWrittenAndRefuseAnythingElse)
{
    const std::string good = bytes_of(walk(42, 300));
    ASSERT_EQ(good.size(), GHOST_HEADER_SIZE + 300 * 8);
    static GhostPath back;
    char why[160] = "";
    ASSERT_EQ(
        parse_ghost(reinterpret_cast<const unsigned char *>(good.data()), good.size(), 42, &back, why, sizeof why), 0)
        << why;
    EXPECT_EQ(back.steps, 300u);
    EXPECT_EQ(std::memcmp(back.step, walk(42, 300).step, 300 * sizeof(GhostStep)), 0);

    auto with = [&](std::size_t at, unsigned char byte) {
        std::string b = good;
        b[at] = static_cast<char>(byte);
        return b;
    };
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another file", "CCREPLAY\x03\x01\x05"},
        {"a newer format", with(7, 2)},
        {"another world's", with(8, 43)},
        {"no steps", good.substr(0, 12) + std::string(4, '\0')},
        {"more steps than a ghost holds", good.substr(0, 12) + "\xff\xff\xff\x7f" + good.substr(16)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a byte past its end", good + "x"},
        {"a frame past the robot's", with(GHOST_HEADER_SIZE + 6, GHOST_FRAMES)},
        {"a step's last byte not 0", with(GHOST_HEADER_SIZE + 8 * 5 + 7, 1)},
    };
    for (const auto &c : cases) {
        why[0] = '\0';
        EXPECT_EQ(parse_ghost(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), 42, &back, why,
                              sizeof why),
                  -1)
            << c.what;
        EXPECT_NE(why[0], '\0') << c.what;
        EXPECT_EQ(back.steps, 0u) << c.what;
    }
    unsigned char small[32];
    EXPECT_EQ(format_ghost(walk(42, 300), small, sizeof small), 0u);
}

// Saved and read back by the saving thread: a world's ghost, never over a
// faster one; the ghost of another world is none; a damaged file costs a
// line and shows nothing.
TEST(GhostFiles, AreSavedAndReadOnTheSavingThread)
{
    const std::string state = make_scratch_dir("ghosts");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string dir = state + "crystalcore/ghosts/";

    save_ghost_soon(walk(7, 500));
    wait_for_saves();
    EXPECT_EQ(read_file(dir + "seed-7.ccghost"), bytes_of(walk(7, 500)));
    save_ghost_soon(walk(7, 600));
    wait_for_saves();
    EXPECT_EQ(read_file(dir + "seed-7.ccghost"), bytes_of(walk(7, 500))) << "a slower run over a faster ghost";
    save_ghost_soon(walk(7, 400));
    wait_for_saves();
    EXPECT_EQ(read_file(dir + "seed-7.ccghost"), bytes_of(walk(7, 400)));

    load_ghost_soon(7);
    wait_for_saves();
    const GhostPath *shown = shown_ghost(7);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->steps, 400u);
    EXPECT_EQ(std::memcmp(shown->step, walk(7, 400).step, 400 * sizeof(GhostStep)), 0);
    EXPECT_EQ(shown_ghost(8), nullptr) << "another world's";

    load_ghost_soon(9);
    wait_for_saves();
    EXPECT_EQ(shown_ghost(9), nullptr) << "none there";
    EXPECT_EQ(shown_ghost(7), nullptr) << "the last world's ghost is gone";

    ASSERT_TRUE(write_file(dir + "seed-11.ccghost", "CCGHOST\x01 damaged"));
    testing::internal::CaptureStderr();
    load_ghost_soon(11);
    wait_for_saves();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown_ghost(11), nullptr);
    EXPECT_NE(err.find(dir + "seed-11.ccghost"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    unsetenv("XDG_STATE_HOME");
}

// The folder keeps the ghosts shown or saved last: a new one past the bound
// sends the oldest away; a ghost just shown counts as new.
TEST(GhostFiles, TheFolderKeepsThoseUsedLast)
{
    const std::string state = make_scratch_dir("ghosts");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string dir = state + "crystalcore/ghosts/";
    const std::string one = bytes_of(walk(1, 2));
    mkdir((state + "crystalcore").c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    for (int i = 0; i < GHOSTS_KEPT; ++i) {
        const std::string path = dir + "seed-" + std::to_string(1000 + i) + ".ccghost";
        ASSERT_TRUE(write_file(path, one));
        const timespec when[2] = {{1000000 + i, 0}, {1000000 + i, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, 0), 0);
    }
    ASSERT_TRUE(write_file(dir + "notes.txt", "mine"));
    // The oldest is shown: it is kept, and the next oldest goes.
    ASSERT_TRUE(write_file(dir + "seed-1000.ccghost", bytes_of(walk(1000, 2))));
    const timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "seed-1000.ccghost").c_str(), old, 0), 0);
    load_ghost_soon(1000);
    wait_for_saves();
    ASSERT_NE(shown_ghost(1000), nullptr);
    save_ghost_soon(walk(5, 3));
    wait_for_saves();
    EXPECT_EQ(ghosts_in(dir), GHOSTS_KEPT);
    struct stat st;
    EXPECT_EQ(stat((dir + "seed-5.ccghost").c_str(), &st), 0);
    EXPECT_EQ(stat((dir + "seed-1000.ccghost").c_str(), &st), 0) << "the ghost just shown went";
    EXPECT_NE(stat((dir + "seed-1001.ccghost").c_str(), &st), 0) << "the oldest stayed";
    EXPECT_EQ(read_file(dir + "notes.txt"), "mine");
    unsetenv("XDG_STATE_HOME");
}

}  // namespace
