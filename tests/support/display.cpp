/*
 * Gives the test process an X server of its own and starts the program on it. The server is forked
 * with a pipe on which it reports its display number, and DISPLAY is set from that before the
 * library starts. A separate helper catches the library's message boxes through a script placed on
 * PATH.
 */
#include "support/display.h"

#include "support/headless.h"

#include "shell/assets.h"
#include "shell/choices.h"
#include "shell/display.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The running server, or -1 when there is none to stop.
static pid_t XvfbPid = -1;

static void stop_xvfb()
{
    if (XvfbPid > 0) {
        kill(XvfbPid, SIGTERM);
        waitpid(XvfbPid, nullptr, 0);
        XvfbPid = -1;
    }
}

// Reads the display number Xvfb writes once it accepts connections; gives up
// after ten seconds.
static bool read_display_number(int fd, std::string &number)
{
    // Only empty polls count towards the limit: 100 of them at 100 ms each make the ten seconds.
    for (int waited = 0; waited < 100;) {
        pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r == 0) {
            ++waited;
            continue;
        }
        char c;
        // A read of 0 means the write end has closed, as when Xvfb is not installed or dies early.
        if (r < 0 || read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return !number.empty();
        number += c;
    }
    return false;
}

static bool launch_xvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The server goes with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come, so the child
        // checks for itself.
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        std::freopen("/dev/null", "w", stderr);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "800x600x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        // Reached only when the exec fails. _exit skips the exit handlers inherited from the test
        // process.
        _exit(127);
    }
    // With this copy left open, a dead server would not show as end of file and the wait would run
    // its full time.
    close(fds[1]);
    XvfbPid = pid;
    // Registered before the library starts, so it runs after the library's own
    // exit handling has closed its window.
    std::atexit(stop_xvfb);
    std::string number;
    const bool ok = read_display_number(fds[0], number);
    close(fds[0]);
    if (!ok)
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

bool start_private_display()
{
    // The static keeps a failure as well, so a failed launch is not tried again.
    static const bool started = launch_xvfb();
    return started;
}

std::string capture_library_messages()
{
    const std::string dir = make_scratch_dir("messages");
    std::string log = dir + "messages.txt";
    const std::string script = dir + "xmessage";
    // The empty loop leaves the last argument in `last`, and that is the text logged.
    write_file(script, "#!/bin/sh\nfor last; do :; done\nprintf '%s' \"$last\" >>'" + log + "'\nexit 101\n");
    chmod(script.c_str(), 0755);
    const char *path = std::getenv("PATH");
    setenv("PATH", (dir + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    return log;
}

bool start_program_on_private_display(const std::string &data_dir)
{
    if (!start_private_display() || shell_start(nullptr, {true, false}) != 0)
        return false;
    apply_settings();
    return set_data_path(data_dir.c_str()) == 0 && load_assets() == 0;
}
