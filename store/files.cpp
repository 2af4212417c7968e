// Bounded reads and whole writes of the game's own files.
#include "store/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int open_plainly(const char *path, int flags)
{
    return open(path, flags);
}

ssize_t read_plainly(int fd, void *bytes, std::size_t size)
{
    return read(fd, bytes, size);
}

// Set by a test, read by whichever thread reads a file.
std::atomic<OpenCall> OpenFile{open_plainly};
std::atomic<ReadCall> ReadFile{read_plainly};

}  // namespace

void set_file_read_calls(OpenCall open_call, ReadCall read_call)
{
    OpenFile.store(open_call ? open_call : open_plainly);
    ReadFile.store(read_call ? read_call : read_plainly);
}

int read_file_bounded(const char *path, std::size_t max, FileRead *out)
{
    *out = {nullptr, 0, false};
    const OpenCall open_file = OpenFile.load();
    const ReadCall read_file = ReadFile.load();
    // Non-blocking, so that a fifo in the file's place is refused, not waited on.
    int fd;
    do
        fd = open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    // One byte more than the bound, to tell a file longer than it (or grown
    // past it since fstat).
    const std::size_t expected = static_cast<std::size_t>(st.st_size);
    const std::size_t room = (expected < max ? expected : max) + 1;
    unsigned char *data = static_cast<unsigned char *>(std::malloc(room));
    if (!data) {
        close(fd);
        errno = ENOMEM;
        return -1;
    }
    std::size_t got = 0;
    int error = 0;
    while (got < room) {
        const ssize_t n = read_file(fd, data + got, room - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    close(fd);
    if (error != 0) {
        std::free(data);
        errno = error;
        return -1;
    }
    *out = {data, got > max ? max : got, got > max};
    return 0;
}

int xdg_file_path(const char *xdg_value, const char *home, const char *home_default, const char *name, char *out,
                  std::size_t size)
{
    const char *base = nullptr;
    const char *between = "";
    const char *slash = "";
    if (xdg_value && xdg_value[0] == '/') {
        base = xdg_value;
    } else if (home && home[0] == '/') {
        base = home;
        between = home_default;
        slash = "/";
    }
    int n = -1;
    if (base) {
        // Without the base's trailing slashes, so that messages name a plain path.
        std::size_t len = std::strlen(base);
        while (len > 0 && base[len - 1] == '/')
            --len;
        if (len < PATH_MAX)
            n = std::snprintf(out, size, "%.*s/%s%s%s", static_cast<int>(len), base, between, slash, name);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        if (size > 0)
            out[0] = '\0';
        return -1;
    }
    return 0;
}

int make_folders(const char *dir)
{
    char path[PATH_MAX];
    const std::size_t len = std::strlen(dir);
    if (len == 0 || len >= sizeof path) {
        errno = len == 0 ? EINVAL : ENAMETOOLONG;
        return -1;
    }
    std::memcpy(path, dir, len + 1);
    for (char *p = path + 1;; ++p) {
        if (*p != '/' && *p != '\0')
            continue;
        const char was = *p;
        *p = '\0';
        int why = 0;
        if (mkdir(path, 0700) != 0) {
            why = errno;
            // Already there (some file systems refuse mkdir before they look).
            struct stat st;
            if (stat(path, &st) == 0)
                why = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        }
        *p = was;
        if (why != 0) {
            errno = why;
            return -1;
        }
        if (was == '\0')
            break;
    }
    return 0;
}

int write_all(int fd, const unsigned char *bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return -1;
    }
    return 0;
}

namespace {

// Copies `text` into `out`; -1 with ENAMETOOLONG when it does not fit.
int put_path(const char *text, char *out, std::size_t size)
{
    const std::size_t n = std::strlen(text);
    if (n >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(out, text, n + 1);
    return 0;
}

}  // namespace

int file_behind_links(const char *path, char *out, std::size_t size)
{
    char at[PATH_MAX];
    if (put_path(path, at, sizeof at) != 0)
        return -1;
    // As many links as the kernel itself follows.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(at, &st) != 0) {
            // A link to nothing: the file it names is made.
            if (errno == ENOENT)
                return put_path(at, out, size);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISREG(st.st_mode))
                return put_path(at, out, size);
            break;
        }
        char target[PATH_MAX];
        const ssize_t n = readlink(at, target, sizeof target - 1);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target - 1)
            break;
        target[n] = '\0';
        if (target[0] == '/') {
            std::memcpy(at, target, static_cast<std::size_t>(n) + 1);
            continue;
        }
        // A relative link names a file beside the link.
        const char *slash = std::strrchr(at, '/');
        const std::size_t dir_len = slash ? static_cast<std::size_t>(slash - at) + 1 : 0;
        if (dir_len + static_cast<std::size_t>(n) >= sizeof at)
            break;
        std::memcpy(at + dir_len, target, static_cast<std::size_t>(n) + 1);
    }
    return put_path(path, out, size);
}

int write_file_atomically(const char *path, const void *bytes, std::size_t size)
{
    char file[PATH_MAX];
    char dir[PATH_MAX];
    char temp[PATH_MAX];
    if (path[0] != '/') {
        errno = EINVAL;  // only a file in a folder of an absolute path
        return -1;
    }
    if (file_behind_links(path, file, sizeof file) != 0)
        return -1;
    const char *slash = std::strrchr(file, '/');
    if (slash == file) {
        errno = EINVAL;
        return -1;
    }
    const int dir_len = static_cast<int>(slash - file);
    if (static_cast<std::size_t>(dir_len) >= sizeof dir ||
        std::snprintf(temp, sizeof temp, "%.*s/.%s-XXXXXX", dir_len, file, slash + 1) >=
            static_cast<int>(sizeof temp)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(dir, file, static_cast<std::size_t>(dir_len));
    dir[dir_len] = '\0';
    if (make_folders(dir) != 0)
        return -1;

    const int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The file replaced keeps who may read it (a new one is the player's alone).
    struct stat old;
    bool failed = stat(file, &old) == 0 && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0;
    // Written and flushed to the disk before it takes the old file's name.
    if (!failed)
        failed = write_all(fd, static_cast<const unsigned char *>(bytes), size) != 0;
    if (!failed) {
        int synced;
        do
            synced = fsync(fd);
        while (synced != 0 && errno == EINTR);
        failed = synced != 0;
    }
    int why = errno;
    // An interrupted close has closed all the same (Linux): no failure.
    if (close(fd) != 0 && errno != EINTR && !failed) {
        failed = true;
        why = errno;
    }
    if (!failed && rename(temp, file) != 0) {
        failed = true;
        why = errno;
    }
    if (failed) {
        unlink(temp);
        errno = why;
        return -1;
    }
    // The new name itself on the disk too; a folder that refuses is no failure.
    const int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return 0;
}

int move_file_aside(const char *path, char *moved, std::size_t size)
{
    for (int n = 0; n < 1000; ++n) {
        const int len =
            n == 0 ? std::snprintf(moved, size, "%s.bad", path) : std::snprintf(moved, size, "%s.bad.%d", path, n);
        if (len < 0 || static_cast<std::size_t>(len) >= size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        if (renameat2(AT_FDCWD, path, AT_FDCWD, moved, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return -1;
        // A file system without a rename that refuses to replace: a look
        // first, which the caller's lock keeps true.
        struct stat st;
        if (lstat(moved, &st) == 0)
            continue;
        if (errno != ENOENT)
            return -1;
        return rename(path, moved) == 0 ? 0 : -1;
    }
    errno = EEXIST;
    return -1;
}

int make_dated_file(const char *dir, const char *prefix, const char *middle, const char *ext,
                    int (*create)(const char *path, void *context), void *context, char *path, std::size_t size)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 1; n < 1000; ++n) {
        const int len = n == 1 ? std::snprintf(path, size, "%s/%s%s%s%s", dir, prefix, stamp, middle, ext)
                               : std::snprintf(path, size, "%s/%s%s%s-%d%s", dir, prefix, stamp, middle, n, ext);
        if (len < 0 || static_cast<std::size_t>(len) >= size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        if (create(path, context) == 0)
            return 0;
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int lock_file(const char *path, int wait_ms)
{
    const char *slash = std::strrchr(path, '/');
    if (path[0] != '/' || slash == path) {
        errno = EINVAL;
        return -1;
    }
    char dir[PATH_MAX];
    const std::size_t dir_len = static_cast<std::size_t>(slash - path);
    if (dir_len >= sizeof dir) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(dir, path, dir_len);
    dir[dir_len] = '\0';
    if (make_folders(dir) != 0)
        return -1;
    // The lock file is never removed: a process that removed it could leave
    // another holding the lock of a name no one else opens any more.
    const int fd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    for (int waited = 0;; ++waited) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || waited >= wait_ms)
            break;
        const timespec one_ms = {0, 1000000};
        nanosleep(&one_ms, nullptr);
    }
    const int why = errno;
    close(fd);
    errno = why;
    return -1;
}

void unlock_file(int fd)
{
    // Closing the only descriptor of the open file lets go of its lock.
    if (fd >= 0)
        close(fd);
}
