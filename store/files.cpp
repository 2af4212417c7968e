// Bounded reads and whole writes of the game's own files.
#include "store/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int read_file_bounded(const char *path, std::size_t max, FileRead *out)
{
    *out = {nullptr, 0, false};
    // Non-blocking, so that a fifo in the file's place is refused, not waited on.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
        const ssize_t n = read(fd, data + got, room - got);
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

int write_file_atomically(const char *path, const void *bytes, std::size_t size)
{
    char dir[PATH_MAX];
    char temp[PATH_MAX];
    const char *slash = std::strrchr(path, '/');
    if (path[0] != '/' || slash == path) {
        errno = EINVAL;  // only a file in a folder of an absolute path
        return -1;
    }
    const int dir_len = static_cast<int>(slash - path);
    if (static_cast<std::size_t>(dir_len) >= sizeof dir ||
        std::snprintf(temp, sizeof temp, "%.*s/.%s-XXXXXX", dir_len, path, slash + 1) >=
            static_cast<int>(sizeof temp)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(dir, path, static_cast<std::size_t>(dir_len));
    dir[dir_len] = '\0';
    if (make_folders(dir) != 0)
        return -1;

    const int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Written and flushed to the disk before it takes the old file's name.
    bool failed = write_all(fd, static_cast<const unsigned char *>(bytes), size) != 0 || fsync(fd) != 0;
    int why = errno;
    if (close(fd) != 0 && !failed) {
        failed = true;
        why = errno;
    }
    if (!failed && rename(temp, path) != 0) {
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
