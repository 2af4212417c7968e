// The game's own files, read with a bound and written whole: the settings,
// the records and the replays, and the data files the game checks before the
// library reads them. Two copies of the game may run at once: a file both
// change is read, changed and written under a lock.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct FileRead {
    unsigned char *data;  // what was read (malloc'ed, the caller frees it), or null
    std::size_t size;
    bool cut;  // the file is longer than the bound: `data` holds its first part
};

// Reads the regular file at `path`, at most `max` bytes of it; a fifo or a
// device in its place is refused, never waited on. Returns 0, or -1 with
// errno set: ENOENT when there is none, EINVAL when it is no regular file,
// ENOMEM, or what the read failed with.
int read_file_bounded(const char *path, std::size_t max, FileRead *out);

// Test seam: the calls read_file_bounded opens and reads with, to make them
// fail as a busy or failing system would. Null puts back open(2) and read(2).
using OpenCall = int (*)(const char *path, int flags);
using ReadCall = ssize_t (*)(int fd, void *bytes, std::size_t size);
void set_file_read_calls(OpenCall open_call, ReadCall read_call);

// The path of the game's file `name` under an XDG base folder: the folder
// the variable names (`xdg_value`, say $XDG_CONFIG_HOME) when it is an
// absolute path, else $HOME's `home_default` (".config"); relative paths in
// either are no place, as the XDG rules say. Returns 0, or -1 (and an empty
// `out`) when there is no place for it or the path does not fit.
int xdg_file_path(const char *xdg_value, const char *home, const char *home_default, const char *name, char *out,
                  std::size_t size);

// Makes the folder `dir` and every missing folder above it (mode 0700).
// Returns 0, or -1 with errno set.
int make_folders(const char *dir);

// Writes all of `size` bytes to `fd`, going on after interruptions. Returns
// 0, or -1 on a write error (errno says which).
int write_all(int fd, const unsigned char *bytes, std::size_t size);

// The file a write to `path` (an absolute path) replaces: when `path` is a
// symbolic link, the regular file its links end at (or the missing file they
// name), so that a link the player made stays a link; else `path` itself
// (a link to a folder, a device or a loop is the player's file no more).
// Returns 0, or -1 with errno ENAMETOOLONG.
int file_behind_links(const char *path, char *out, std::size_t size);

// Writes `size` bytes to `path` (an absolute path) through a temporary file
// in the same folder, flushed to the disk and then renamed over the old
// file, so that the file is never left half-written; missing folders are
// made. Through a symbolic link, the file it ends at is replaced
// (file_behind_links); a file replaced keeps its permissions. Returns 0, or
// -1 with errno set (the temporary file removed).
int write_file_atomically(const char *path, const void *bytes, std::size_t size);

// Moves the file at `path` aside as `path`.bad, or .bad.1, .bad.2 ... when
// that is taken, never over another file. Returns 0 (the name taken in
// `moved`), or -1 with errno set.
int move_file_aside(const char *path, char *moved, std::size_t size);

// Makes a new file in `dir` named `prefix`, the local time as
// YYYYMMDD-HHMMSS, `middle` and `ext` ("crystalcore-20260101-120000.png"),
// with -2, -3 ... before `ext` when the name is taken: create(path, context)
// makes the file only when no file has its name (O_EXCL) and returns 0, or
// -1 with errno set (EEXIST: taken, the next name is tried). Returns 0 with
// the name in `path`, or -1 with errno set.
int make_dated_file(const char *dir, const char *prefix, const char *middle, const char *ext,
                    int (*create)(const char *path, void *context), void *context, char *path, std::size_t size);

// Takes the advisory lock (flock) of the lock file at `path`, made (with its
// folders) when missing. A lock another process holds is tried again every
// millisecond for at most `wait_ms` milliseconds, so a caller in a frame
// never waits longer than it chose. Returns the lock's descriptor for
// unlock_file, or -1 with errno set: EWOULDBLOCK when another process still
// held it, else why the file could not be made or opened.
int lock_file(const char *path, int wait_ms);

// Lets go of a lock lock_file took (a descriptor below 0 is none).
void unlock_file(int fd);
