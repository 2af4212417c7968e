// slow_disk: preloaded into a program (LD_PRELOAD), a disk that takes its
// time: every fsync and fdatasync waits SLOW_DISK_MS milliseconds (200 unless
// set) before it does its work, as on a loaded disk or a network home. With
// SLOW_DISK_LOG naming a file, it appends there, one line each:
//
//   sync CALL THREAD T D   a CALL (fsync, fdatasync) made on THREAD (main or
//                          other) began at T and took D ns, the wait included
//   frame T G              the main thread handed its drawing to the X
//                          server (XFlush) at T, G ns after it last did
//
// T is the wall clock in ns (as `date +%s%N` prints it), so that a script can
// pick the lines of a stretch it timed; D and G come from the monotonic clock.
// scripts/perf --saving reads the frames' longest gap from it. Never installed.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long DEFAULT_WAIT_MS = 200;
constexpr long LONGEST_WAIT_MS = 60000;

long WaitMs = DEFAULT_WAIT_MS;
int LogFd = -1;
long long LastFrameNs = 0;  // the main thread's alone

long long now_ns(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

bool on_main_thread()
{
    return syscall(SYS_gettid) == getpid();
}

// One whole line with a single write, so that lines of two threads never mix.
void note(const char *line, int length)
{
    if (LogFd >= 0 && length > 0)
        (void)!write(LogFd, line, static_cast<size_t>(length));
}

// Sleeps the whole wait, whatever signals come meanwhile.
void wait_for_disk()
{
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += WaitMs / 1000;
    until.tv_nsec += WaitMs % 1000 * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int slow_sync(const char *name, int (*call)(int), int fd)
{
    const long long wall = now_ns(CLOCK_REALTIME), start = now_ns(CLOCK_MONOTONIC);
    wait_for_disk();
    const int result = call ? call(fd) : (errno = ENOSYS, -1);
    const int why = errno;
    char line[128];
    note(line, std::snprintf(line, sizeof line, "sync %s %s %lld %lld\n", name, on_main_thread() ? "main" : "other",
                             wall, now_ns(CLOCK_MONOTONIC) - start));
    errno = why;
    return result;
}

__attribute__((constructor)) void start()
{
    if (const char *ms = std::getenv("SLOW_DISK_MS")) {
        char *end = nullptr;
        errno = 0;
        const long value = std::strtol(ms, &end, 10);
        if (errno != 0 || end == ms || *end != '\0' || value < 0 || value > LONGEST_WAIT_MS)
            std::fprintf(stderr, "slow_disk: SLOW_DISK_MS=%s is not 0..%ld; waiting %ld ms\n", ms, LONGEST_WAIT_MS,
                         DEFAULT_WAIT_MS);
        else
            WaitMs = value;
    }
    const char *log = std::getenv("SLOW_DISK_LOG");
    if (log && *log) {
        LogFd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (LogFd < 0)
            std::fprintf(stderr, "slow_disk: cannot open %s (%s)\n", log, std::strerror(errno));
    }
}

}  // namespace

extern "C" int fsync(int fd)
{
    static const auto call = real<int (*)(int)>("fsync");
    return slow_sync("fsync", call, fd);
}

extern "C" int fdatasync(int fildes)
{
    static const auto call = real<int (*)(int)>("fdatasync");
    return slow_sync("fdatasync", call, fildes);
}

extern "C" int XFlush(Display *display)
{
    static const auto call = real<int (*)(Display *)>("XFlush");
    if (on_main_thread()) {
        const long long now = now_ns(CLOCK_MONOTONIC);
        if (LastFrameNs != 0) {
            char line[96];
            note(line,
                 std::snprintf(line, sizeof line, "frame %lld %lld\n", now_ns(CLOCK_REALTIME), now - LastFrameNs));
        }
        LastFrameNs = now;
    }
    return call ? call(display) : 0;
}
