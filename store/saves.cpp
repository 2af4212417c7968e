// The saving thread: the saves and flushes asked for, made in batches in the
// order asked, and a count of what was asked and what is done for those who
// wait on it.
#include "store/saves.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int MOST_CALLS = 8;
// Flushes waiting at once. Past it (a disk stalled for minutes) a file is
// closed unflushed: its data reaches the disk with the system's own writeback.
constexpr int MOST_FLUSHES = 32;

struct Saver {
    std::mutex lock;
    std::condition_variable wake;  // something asked, or the end of the run
    std::condition_variable done;  // a batch finished
    SaveCall calls[MOST_CALLS] = {};
    int call_count = 0;
    int fds[MOST_FLUSHES] = {};
    int fd_count = 0;
    unsigned long long asked = 0;     // things asked so far
    unsigned long long finished = 0;  // of those, done
    bool stopping = false;
    std::thread thread;
};

// Made by the first thing asked, from the main thread; a forked child leaves
// its parent's behind and makes its own.
Saver *TheSaver = nullptr;
std::atomic<int> FlushError{0};

void flush_and_close(int fd)
{
    int synced;
    do
        synced = fdatasync(fd);
    while (synced != 0 && errno == EINTR);
    if (synced != 0)
        FlushError.store(errno);
    close(fd);
}

void run_saves(Saver *s)
{
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        s->wake.wait(hold, [s] { return s->stopping || s->call_count > 0 || s->fd_count > 0; });
        if (s->call_count == 0 && s->fd_count == 0)
            break;  // the end, with nothing left to do
        const unsigned long long batch = s->asked;
        SaveCall calls[MOST_CALLS];
        int fds[MOST_FLUSHES];
        const int call_count = s->call_count;
        const int fd_count = s->fd_count;
        for (int i = 0; i < call_count; ++i)
            calls[i] = s->calls[i];
        for (int i = 0; i < fd_count; ++i)
            fds[i] = s->fds[i];
        s->call_count = s->fd_count = 0;
        hold.unlock();
        for (int i = 0; i < fd_count; ++i)
            flush_and_close(fds[i]);
        for (int i = 0; i < call_count; ++i)
            calls[i]();
        hold.lock();
        s->finished = batch;
        s->done.notify_all();
    }
}

// The lock is held over a fork, so that the child never inherits it taken;
// the child's copy of the saver has no thread, and is left for a new one.
void before_fork()
{
    if (TheSaver)
        TheSaver->lock.lock();
}

void after_fork_in_parent()
{
    if (TheSaver)
        TheSaver->lock.unlock();
}

void after_fork_in_child()
{
    TheSaver = nullptr;
}

Saver *saver()
{
    if (TheSaver)
        return TheSaver;
    static bool fork_handled = false;
    if (!fork_handled) {
        pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
        fork_handled = true;
    }
    Saver *s = new Saver;
    // The signals are the main thread's: the thread starts with all blocked.
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    s->thread = std::thread(run_saves, s);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    pthread_setname_np(s->thread.native_handle(), "saves");
    TheSaver = s;
    return s;
}

// At exit, what was asked is done before the program ends.
struct StopAtExit {
    StopAtExit() = default;
    StopAtExit(const StopAtExit &) = delete;
    StopAtExit &operator=(const StopAtExit &) = delete;
    ~StopAtExit()
    {
        Saver *s = TheSaver;
        if (!s)
            return;
        {
            const std::lock_guard<std::mutex> hold(s->lock);
            s->stopping = true;
        }
        s->wake.notify_one();
        s->thread.join();
        TheSaver = nullptr;
        delete s;
    }
} AtExit;

}  // namespace

void save_soon(SaveCall save)
{
    Saver *s = saver();
    {
        const std::lock_guard<std::mutex> hold(s->lock);
        bool asked = false;
        for (int i = 0; i < s->call_count; ++i)
            asked = asked || s->calls[i] == save;
        if (!asked && s->call_count < MOST_CALLS)
            s->calls[s->call_count++] = save;
        ++s->asked;
    }
    s->wake.notify_one();
}

void flush_and_close_soon(int fd)
{
    Saver *s = saver();
    {
        const std::lock_guard<std::mutex> hold(s->lock);
        if (s->fd_count == MOST_FLUSHES) {
            close(fd);
            return;
        }
        s->fds[s->fd_count++] = fd;
        ++s->asked;
    }
    s->wake.notify_one();
}

int take_flush_error()
{
    return FlushError.exchange(0);
}

void wait_for_saves()
{
    Saver *s = TheSaver;
    if (!s)
        return;
    std::unique_lock<std::mutex> hold(s->lock);
    const unsigned long long target = s->asked;
    s->done.wait(hold, [s, target] { return s->finished >= target; });
}
