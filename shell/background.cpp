// The game's own background manager for the library's Unix port.
//
// The library runs its background functions (the X display's handler, which
// reads input and flushes the display's output, and the sound driver's feed)
// on a thread that wakes every millisecond to see whether 10 ms have passed.
// Ours sleeps in poll() on the X connection and on a wake-up counter. The
// display's handler runs when the connection has input or a wake-up says the
// library read some, and on a schedule only while its pointer countdown runs
// (it counts calls made 100 a second). Every other function (the sound
// driver's) runs on a schedule of its own: twice a mixing period. allegro_init
// points the library at its manager record itself, so the record's operations
// are replaced, before allegro_init, rather than the pointer.
#include "shell/background.h"

#include <allegro.h>
#include <xalleg.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

constexpr int MAX_FUNCTIONS = 16;  // as many as the library's own manager holds
// The library's own period: its display handler counts in calls of it, and any
// function we know nothing of gets it.
constexpr int LIBRARY_PERIOD_MS = 10;
// The longest any function waits for its next run: the display's handler too,
// so that nothing the library queued unseen waits longer.
constexpr int LONGEST_WAIT_MS = 1000;

// Everything below is guarded by Lock, which the thread holds while it runs
// the functions. Lock is recursive: a function may disable and enable
// interrupts, or register and unregister functions, from inside a run.
bg_func Functions[MAX_FUNCTIONS];
// The X port registers its display handler right after it opens the display,
// before anything else can register: the first function registered while a
// display is open is that handler.
bg_func DisplayFunction = nullptr;
int DisabledCount = 0;
pthread_mutex_t Lock;
pthread_cond_t Enabled;

pthread_t Thread;
bool ThreadStarted = false;
int WakeFd = -1;
volatile bool StopRequested = false;

// A descriptor someone else watches through the thread, and what reads it.
std::atomic<int> WatchedFd{-1};
std::atomic<void (*)(int)> WatchedInput{nullptr};

void wake_thread()
{
    const std::uint64_t one = 1;
    if (WakeFd >= 0) {
        ssize_t n;
        do {
            n = write(WakeFd, &one, sizeof one);
        } while (n < 0 && errno == EINTR);
    }
}

void drain_wakes()
{
    std::uint64_t count;
    ssize_t n;
    do {
        n = read(WakeFd, &count, sizeof count);
    } while (n < 0 && errno == EINTR);
}

long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int registered_functions()
{
    int n = 0;
    for (bg_func f : Functions)
        n += f != nullptr;
    return n;
}

BackgroundState current_state()
{
    BackgroundState state = {};
    pthread_mutex_lock(&Lock);
    for (bg_func f : Functions) {
        if (f && f == DisplayFunction)
            state.display = true;
        else if (f)
            ++state.others;
    }
    pthread_mutex_unlock(&Lock);
    state.pointer_countdown = _xwin.display && _xwin.mouse_warped != 0;
    // install_sound sets digi_driver to null for a moment while it chooses.
    const DIGI_DRIVER *digi = digi_driver;
    if (digi && digi->id != DIGI_NONE) {
        state.mixer_frames = get_mixer_buffer_length();
        state.mixer_rate = get_mixer_frequency();
    }
    return state;
}

// The X connection is touched here only under Lock and while the display's
// handler is registered: the library unregisters the handler (which waits
// for Lock) before it closes the display at exit, so the connection is never
// used after it is gone.

// Events the display handler left in Xlib's queue (it takes at most 50 a
// run). Call with Lock held.
int events_left()
{
    if (!DisplayFunction || !_xwin.display)
        return 0;
    XLOCK();
    const int queued = XEventsQueued(_xwin.display, QueuedAlready);
    XUNLOCK();
    return queued;
}

// The X connection's descriptor, or -1 without a display.
int connection_fd()
{
    pthread_mutex_lock(&Lock);
    const int fd = DisplayFunction && _xwin.display ? ConnectionNumber(_xwin.display) : -1;
    pthread_mutex_unlock(&Lock);
    return fd;
}

// Runs the display's handler, the other functions, or both, after waiting
// while interrupts are disabled. Returns the events the display's handler
// left waiting.
int run_functions(bool display, bool others)
{
    pthread_mutex_lock(&Lock);
    while (DisabledCount > 0)
        pthread_cond_wait(&Enabled, &Lock);
    for (int i = 0; i < MAX_FUNCTIONS; ++i) {
        const bg_func f = Functions[i];
        if (f && (f == DisplayFunction ? display : others))
            f(1);
    }
    const int left = display ? events_left() : 0;
    pthread_mutex_unlock(&Lock);
    return left;
}

void *background_thread(void *)
{
    // Signals are for the main thread, as with the library's own thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), "background");

    long long last_display = now_ms();
    long long last_others = last_display;
    bool input_waiting = false;  // input to handle, or a new function to run
    while (!StopRequested) {
        const BackgroundPlan plan = plan_background(current_state());
        const long long now = now_ms();

        // The earliest of: the display's schedule; its input, but no sooner
        // than the library's own period after its last run, so that a burst
        // of input is taken in batches; the other functions' schedule.
        long long wake_at = -1;
        auto earliest = [&wake_at](long long at) {
            if (wake_at < 0 || at < wake_at)
                wake_at = at;
        };
        if (plan.display_ms >= 0)
            earliest(last_display + plan.display_ms);
        if (input_waiting)
            earliest(last_display + LIBRARY_PERIOD_MS);
        if (plan.others_ms >= 0)
            earliest(last_others + plan.others_ms);
        const int timeout = wake_at < 0 ? -1 : wake_at <= now ? 0 : static_cast<int>(wake_at - now);

        pollfd fds[3];
        fds[0] = {WakeFd, POLLIN, 0};
        nfds_t count = 1;
        // While input waits for its turn the connection is not watched: it
        // would only report the same input again.
        const int connection = input_waiting ? -1 : connection_fd();
        nfds_t connection_at = 0;
        if (connection >= 0) {
            connection_at = count;
            fds[count++] = {connection, POLLIN, 0};
        }
        const int watched = WatchedFd.load();
        void (*const on_input)(int) = WatchedInput.load();
        nfds_t watched_at = 0;
        if (watched >= 0 && on_input) {
            watched_at = count;
            fds[count++] = {watched, POLLIN, 0};
        }
        const int ready = poll(fds, count, timeout);
        if (StopRequested)
            break;
        if (ready < 0)
            continue;  // EINTR: plan again
        if (fds[0].revents & POLLIN) {
            drain_wakes();
            input_waiting = true;
        }
        if (connection_at && fds[connection_at].revents)
            input_waiting = true;
        if (watched_at && fds[watched_at].revents)
            on_input(watched);

        const long long woke = now_ms();
        const bool run_display = (plan.display_ms >= 0 && woke - last_display >= plan.display_ms) ||
                                 (input_waiting && woke - last_display >= LIBRARY_PERIOD_MS);
        const bool run_others = plan.others_ms >= 0 && woke - last_others >= plan.others_ms;
        if (run_display || run_others) {
            const int left = run_functions(run_display, run_others);
            const long long done = now_ms();
            if (run_display) {
                last_display = done;
                input_waiting = left > 0;
            }
            if (run_others)
                last_others = done;
        }
    }
    return nullptr;
}

int manager_init()
{
    for (bg_func &f : Functions)
        f = nullptr;
    DisplayFunction = nullptr;
    DisabledCount = 0;
    StopRequested = false;

    WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (WakeFd < 0)
        return -1;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&Lock, &attr);
    pthread_mutexattr_destroy(&attr);
    pthread_cond_init(&Enabled, nullptr);

    if (pthread_create(&Thread, nullptr, background_thread, nullptr) != 0) {
        pthread_cond_destroy(&Enabled);
        pthread_mutex_destroy(&Lock);
        close(WakeFd);
        WakeFd = -1;
        return -1;
    }
    ThreadStarted = true;
    return 0;
}

void manager_exit()
{
    if (!ThreadStarted)
        return;
    ThreadStarted = false;
    StopRequested = true;
    wake_thread();
    // The library's exit may run on the thread itself (a function that ends
    // the program): it then stops after that function, and nothing is freed
    // under it.
    if (pthread_equal(pthread_self(), Thread)) {
        pthread_detach(Thread);
        return;
    }
    pthread_join(Thread, nullptr);
    pthread_cond_destroy(&Enabled);
    pthread_mutex_destroy(&Lock);
    close(WakeFd);
    WakeFd = -1;
}

void manager_disable()
{
    pthread_mutex_lock(&Lock);
    ++DisabledCount;
    pthread_mutex_unlock(&Lock);
}

void manager_enable()
{
    pthread_mutex_lock(&Lock);
    if (--DisabledCount == 0)
        pthread_cond_broadcast(&Enabled);
    pthread_mutex_unlock(&Lock);
}

int manager_interrupts_disabled()
{
    return DisabledCount;
}

int manager_register(bg_func f)
{
    int result = -1;
    pthread_mutex_lock(&Lock);
    for (bg_func &slot : Functions) {
        if (!slot) {
            slot = f;
            if (!DisplayFunction && _xwin.display && registered_functions() == 1)
                DisplayFunction = f;
            result = 0;
            break;
        }
    }
    pthread_mutex_unlock(&Lock);
    wake_thread();  // a new function may bring a schedule
    return result;
}

// Once this returns, `f` is not running and will not run again: the thread
// holds Lock while it runs the functions.
int manager_unregister(bg_func f)
{
    int result = -1;
    pthread_mutex_lock(&Lock);
    for (bg_func &slot : Functions) {
        if (slot == f) {
            slot = nullptr;
            if (f == DisplayFunction)
                DisplayFunction = nullptr;
            result = 0;
            break;
        }
    }
    pthread_mutex_unlock(&Lock);
    wake_thread();
    return result;
}

}  // namespace

BackgroundPlan plan_background(const BackgroundState &state)
{
    BackgroundPlan plan = {-1, -1};
    if (state.display)
        plan.display_ms = state.pointer_countdown ? LIBRARY_PERIOD_MS : LONGEST_WAIT_MS;
    if (state.others > 0) {
        // A sound driver writes at most one mixing period a call, so it is
        // called twice a period; anything else gets the library's own period.
        plan.others_ms = LIBRARY_PERIOD_MS;
        if (state.mixer_frames > 0 && state.mixer_rate > 0) {
            const long long half = static_cast<long long>(state.mixer_frames) * 1000 / state.mixer_rate / 2;
            plan.others_ms = half < 1 ? 1 : half > LONGEST_WAIT_MS ? LONGEST_WAIT_MS : static_cast<int>(half);
        }
    }
    return plan;
}

void install_background_manager()
{
    _bg_man_pthreads.multi_threaded = 1;
    _bg_man_pthreads.init = manager_init;
    _bg_man_pthreads.exit = manager_exit;
    _bg_man_pthreads.register_func = manager_register;
    _bg_man_pthreads.unregister_func = manager_unregister;
    _bg_man_pthreads.enable_interrupts = manager_enable;
    _bg_man_pthreads.disable_interrupts = manager_disable;
    _bg_man_pthreads.interrupts_disabled = manager_interrupts_disabled;
}

void flush_display()
{
    Display *display = _xwin.display;
    if (!display)
        return;
    // Under the library's own lock, as its drawing calls take it.
    XLOCK();
    XFlush(display);
    // Writing may have read input off the connection into Xlib's queue,
    // where poll() on the connection cannot see it.
    const int queued = XEventsQueued(display, QueuedAfterReading);
    XUNLOCK();
    if (queued > 0)
        wake_thread();
}

void watch_in_background(int fd, void (*on_input)(int fd))
{
    WatchedFd.store(-1);
    WatchedInput.store(on_input);
    WatchedFd.store(fd);
    wake_thread();  // the thread polls the new descriptor from its next sleep
}
