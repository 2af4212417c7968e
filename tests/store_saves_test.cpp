// The saving thread: the game's calls that change the records and the
// settings, and the recording of a game, hand the disk's waits to it and
// never call fsync themselves, even on a disk that takes its time; a signal
// that interrupts a flush or a close fails no save; and a program that ends
// saves everything it was asked to first.
#include "store/records.h"
#include "store/replay_file.h"
#include "store/saves.h"
#include "store/settings.h"
#include "support/headless.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

// Found by argument lookup, so beside Records in the global namespace.
static bool operator==(const Records &a, const Records &b)
{
    return a.games_started == b.games_started && a.games_won == b.games_won && a.games_lost == b.games_lost &&
           a.robots_destroyed == b.robots_destroyed && a.best_ticks == b.best_ticks && a.best_seed == b.best_seed;
}

namespace {

// A slow disk: every flush takes this long.
constexpr long SLOW_FLUSH_NS = 20 * 1000 * 1000;

pthread_t MainThread = pthread_self();
std::atomic<int> FlushesOnMainThread{0};
std::atomic<int> FlushesElsewhere{0};
// Flushes to interrupt by a signal before they start; closes off the main
// thread to report an interruption after closing (as Linux may).
std::atomic<int> FlushesToInterrupt{0};
std::atomic<bool> InterruptCloses{false};

// Returns false when the flush is to be interrupted instead.
bool note_flush()
{
    if (FlushesToInterrupt.fetch_sub(1) > 0) {
        errno = EINTR;
        return false;
    }
    (pthread_equal(pthread_self(), MainThread) ? FlushesOnMainThread : FlushesElsewhere)++;
    const timespec slow = {0, SLOW_FLUSH_NS};
    nanosleep(&slow, nullptr);
    return true;
}

}  // namespace

// Every flush the game's code makes goes through these, then to the C library's own.
// (The C library names the parameters with reserved names.)
extern "C" int fsync(int fd)  // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    if (!note_flush())
        return -1;
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int fdatasync(int fd)  // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    if (!note_flush())
        return -1;
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}

extern "C" int close(int fd)  // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    const int closed = real(fd);
    if (closed == 0 && InterruptCloses && !pthread_equal(pthread_self(), MainThread)) {
        errno = EINTR;
        return -1;
    }
    return closed;
}

namespace {

// A home of its own for the records, the settings and the replays.
std::string fresh_home()
{
    std::string home = make_scratch_dir("saves");
    setenv("XDG_DATA_HOME", (home + "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "config").c_str(), 1);
    return home;
}

Records records_in(const std::string &path)
{
    Records r = {};
    const std::string text = read_file(path);
    parse_records(reinterpret_cast<const unsigned char *>(text.data()), text.size(), &r);
    return r;
}

// What a frame of the game does while robots fall, an option changes and the
// game is recorded: none of it flushes on the calling thread, and all of it
// reaches the disk through the saving thread.
TEST(Saves, NoFrameCallFlushesOnItsOwnThread)
{
    const std::string home = fresh_home();
    load_records();
    load_remembered_settings();
    ReplayWriter w;
    ASSERT_EQ(replay_writer_open(&w, (home + "replays").c_str(), 5u), 0);
    FlushesOnMainThread = 0;
    FlushesElsewhere = 0;
    record_game_started();
    for (int second = 0; second < 5; ++second) {
        for (int t = 0; t < 60; ++t)
            replay_writer_tick(&w, static_cast<unsigned>(t / 20));
        record_robots_destroyed(2);
        remember_setting(SETTING_MUSIC_VOLUME, 50 + second);
        EXPECT_EQ(replay_writer_flush(&w, 9u), 0);
    }
    record_game_ended(false, 300, 5);
    EXPECT_EQ(replay_writer_end(&w, REPLAY_LOST, false, 9u), 0);
    EXPECT_EQ(FlushesOnMainThread.load(), 0);

    wait_for_saves();
    EXPECT_GT(FlushesElsewhere.load(), 0);
    EXPECT_EQ(records_in(home + "data/crystalcore/records"), (Records{1, 0, 1, 10, 0, 0}));
    Settings back = DEFAULT_SETTINGS;
    EXPECT_EQ(read_settings_file((home + "config/crystalcore/settings").c_str(), &back), 0);
    EXPECT_EQ(back.music_volume, 54);
    Replay r;
    char why[200] = "";
    ASSERT_EQ(read_replay_file(w.path, &r, why, sizeof why), 0) << why;
    EXPECT_EQ(r.ticks, 300u);
    EXPECT_TRUE(r.has_ending);
    free_replay(&r);
    EXPECT_EQ(FlushesOnMainThread.load(), 0);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

// A signal during a save's flushes and closes (an interrupted fsync is
// tried again; an interrupted close has closed all the same): the save gets
// through, silently, and nothing waits for another try.
TEST(Saves, AnInterruptedFlushOrCloseFailsNoSave)
{
    const std::string home = fresh_home();
    const struct {
        const char *what;
        int flushes;
        bool closes;
    } cases[] = {
        {"fsync interrupted", 1, false},
        {"fsync interrupted twice", 2, false},
        {"close interrupted", 0, true},
    };
    int games = 0;
    load_records();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FlushesToInterrupt = c.flushes;
        InterruptCloses = c.closes;
        testing::internal::CaptureStderr();
        record_game_started();
        wait_for_saves();
        InterruptCloses = false;
        FlushesToInterrupt = 0;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(records_in(home + "data/crystalcore/records").games_started, static_cast<unsigned>(++games));
    }
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

// A program that ends (exit, or a return from main) right after its last
// change, without waiting for anything, still has every change on the disk.
TEST(Saves, TheEndOfTheProgramSavesWhatWasAsked)
{
    const std::string home = fresh_home();
    wait_for_saves();  // no save under way while the process is copied
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        load_records();
        load_remembered_settings();
        for (int g = 0; g < 20; ++g) {
            record_game_started();
            record_robots_destroyed(3);
            record_game_ended(g % 2 == 0, 1000u + static_cast<unsigned>(g), 7u);
        }
        remember_setting(SETTING_STRETCH, 1);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(records_in(home + "data/crystalcore/records"), (Records{20, 10, 10, 60, 1000, 7}));
    Settings back = DEFAULT_SETTINGS;
    EXPECT_EQ(read_settings_file((home + "config/crystalcore/settings").c_str(), &back), 0);
    EXPECT_EQ(back.stretch, 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
