// The game's files on the disk: a dated name with a suffix when it is taken
// (replays and screenshots), a damaged file moved aside never over another,
// the file a chain of links ends at, and a whole write through a link that
// leaves the link and the file's permissions as they were.
#include "store/files.h"
#include "support/headless.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Makes the file when no file has its name, as replays and screenshots are made.
int create_new(const char *path, void *made)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    close(fd);
    ++*static_cast<int *>(made);
    return 0;
}

int refuse(const char *, void *)
{
    errno = EACCES;
    return -1;
}

std::string name_of(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// Three files made in one second get the name, then -2 and -3 before the
// ending; a failure other than a taken name ends it at once; a name that does
// not fit is refused.
TEST(DatedFile, TakesTheNextSuffixWhenTheNameIsTaken)
{
    const std::string dir = make_scratch_dir("dated");
    char paths[3][256];
    bool same_second = false;
    for (int tries = 0; tries < 20 && !same_second; ++tries) {
        int made = 0;
        for (auto &path : paths)
            ASSERT_EQ(make_dated_file(dir.c_str(), "shot-", "-seed-4", ".png", create_new, &made, path, sizeof path),
                      0);
        ASSERT_EQ(made, 3);
        same_second = name_of(paths[0]).substr(0, 20) == name_of(paths[2]).substr(0, 20);
        if (!same_second)
            for (auto &path : paths)
                unlink(path);
    }
    ASSERT_TRUE(same_second);
    const std::string first = name_of(paths[0]);
    ASSERT_EQ(first.size(), std::string("shot-YYYYMMDD-HHMMSS-seed-4.png").size()) << first;
    EXPECT_EQ(first.substr(0, 5), "shot-");
    EXPECT_EQ(first.substr(13, 1), "-") << first;
    const std::string stem = first.substr(0, first.size() - 4);
    EXPECT_EQ(name_of(paths[1]), stem + "-2.png");
    EXPECT_EQ(name_of(paths[2]), stem + "-3.png");

    char path[256];
    errno = 0;
    EXPECT_EQ(make_dated_file(dir.c_str(), "", "", ".ccreplay", refuse, nullptr, path, sizeof path), -1);
    EXPECT_EQ(errno, EACCES);
    int made = 0;
    char small[16];
    EXPECT_EQ(make_dated_file(dir.c_str(), "", "", ".ccreplay", create_new, &made, small, sizeof small), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(made, 0);
}

// A damaged file moved aside takes the first of NAME.bad, NAME.bad.1 ... that
// is free: what was moved aside before is never written over.
TEST(MoveAside, NeverOverAnEarlierOne)
{
    const std::string dir = make_scratch_dir("aside");
    const std::string path = dir + "records";
    const char *const expected[] = {"records.bad", "records.bad.1", "records.bad.2"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(write_file(path, "copy " + std::to_string(i)));
        char moved[256];
        ASSERT_EQ(move_file_aside(path.c_str(), moved, sizeof moved), 0);
        EXPECT_EQ(name_of(moved), expected[i]);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read_file(dir + expected[i]), "copy " + std::to_string(i));
    char moved[256];
    EXPECT_EQ(move_file_aside(path.c_str(), moved, sizeof moved), -1) << "nothing left to move";
    EXPECT_EQ(errno, ENOENT);
}

// The file behind a chain of links: a link the player made stays a link, and
// the file it ends at is the one written; what is no regular file behind the
// link (a folder, a loop) leaves the link itself to be replaced.
TEST(Links, TheFileBehindThemIsTheOneWritten)
{
    const std::string dir = make_scratch_dir("links");
    ASSERT_EQ(mkdir((dir + "repo").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(dir + "repo/settings", "mine"));
    const struct {
        const char *name;
        const char *link;  // null: a plain file
        const char *behind;
    } cases[] = {
        {"plain", nullptr, "plain"},
        {"absolute", "@repo/settings", "repo/settings"},
        {"relative", "repo/settings", "repo/settings"},
        {"chain", "relative", "repo/settings"},
        {"dangling", "repo/gone", "repo/gone"},
        {"folder", "repo", "folder"},
        {"loop", "loop", "loop"},
        {"missing", nullptr, "missing"},
    };
    for (const auto &c : cases) {
        const std::string path = dir + c.name;
        if (c.link) {
            const std::string to = c.link[0] == '@' ? dir + (c.link + 1) : c.link;
            ASSERT_EQ(symlink(to.c_str(), path.c_str()), 0) << c.name;
        } else if (std::strcmp(c.name, "plain") == 0) {
            ASSERT_TRUE(write_file(path, "plain"));
        }
        char out[512];
        ASSERT_EQ(file_behind_links(path.c_str(), out, sizeof out), 0) << c.name;
        struct stat got, want;
        if (stat(out, &got) == 0 && stat((dir + c.behind).c_str(), &want) == 0) {
            EXPECT_EQ(got.st_ino, want.st_ino) << c.name << ": " << out;
        } else {
            // A name of nothing yet: compared by the folder and the name.
            EXPECT_EQ(name_of(out), name_of(dir + c.behind)) << c.name << ": " << out;
        }
    }
    char small[8];
    EXPECT_EQ(file_behind_links((dir + "plain").c_str(), small, sizeof small), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

// A write through a link replaces the file it ends at, keeping its
// permissions; a new file is the player's alone.
TEST(Links, AWholeWriteKeepsTheLinkAndThePermissions)
{
    const std::string dir = make_scratch_dir("links");
    ASSERT_TRUE(write_file(dir + "target", "old"));
    ASSERT_EQ(chmod((dir + "target").c_str(), 0604), 0);
    ASSERT_EQ(symlink("target", (dir + "link").c_str()), 0);
    ASSERT_EQ(write_file_atomically((dir + "link").c_str(), "new", 3), 0);
    struct stat st;
    ASSERT_EQ(lstat((dir + "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir + "target"), "new");
    ASSERT_EQ(stat((dir + "target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    ASSERT_EQ(write_file_atomically((dir + "fresh").c_str(), "x", 1), 0);
    ASSERT_EQ(stat((dir + "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::vector<std::string> left;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                left.emplace_back(e->d_name);
        closedir(d);
    }
    EXPECT_TRUE(left.empty()) << "a temporary file was left: " << left[0];
}

}  // namespace
