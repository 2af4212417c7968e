// The player's files read whole lines within the bound, and saved under a
// lock into the file as it is then.
#include "store/player_file.h"

#include "store/files.h"

#include <limits.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What stopped a save, said once until one gets through.
enum Trouble { TROUBLE_NONE, TROUBLE_LOCK, TROUBLE_UNREADABLE, TROUBLE_TOO_LONG, TROUBLE_ASIDE, TROUBLE_WRITE };

// Prints one line for a trouble and remembers it in `notes`. `error` is an errno value, used only
// by the messages that explain a system failure.
void say(const PlayerFileKind &kind, const char *path, SaveNotes *notes, Trouble trouble, int error,
         const char *aside = "")
{
    // Only the last trouble is compared: a repeat stays quiet, while a different one is printed
    // and takes its place.
    if (notes->said == trouble)
        return;
    notes->said = trouble;
    switch (trouble) {
    case TROUBLE_LOCK:
        std::fprintf(stderr, "crystalcore: another crystalcore is saving the %s in %s; %s wait for the next save\n",
                     kind.name, path, kind.waiting);
        break;
    case TROUBLE_UNREADABLE:
        std::fprintf(stderr, "crystalcore: cannot read the %s file %s now (%s); %s wait for the next save\n", kind.name,
                     path, std::strerror(error), kind.waiting);
        break;
    case TROUBLE_TOO_LONG:
        std::fprintf(stderr,
                     "crystalcore: cannot save the %s in %s: the file would be longer than the %zu bytes that are "
                     "read back; it stays as it is, and %s wait for the next save\n",
                     kind.name, path, kind.max_size, kind.waiting);
        break;
    case TROUBLE_ASIDE:
        std::fprintf(stderr, "crystalcore: cannot keep the damaged %s file %s as %s (%s); %s wait for the next save\n",
                     kind.name, path, aside, std::strerror(error), kind.waiting);
        break;
    default:
        std::fprintf(stderr, "crystalcore: cannot save the %s in %s (%s); %s wait for the next save\n", kind.name, path,
                     std::strerror(error), kind.waiting);
        break;
    }
}

}  // namespace

FileState read_player_file(const PlayerFileKind &kind, const char *path, void *out, bool say_it, PlayerFileText *kept)
{
    // Starts as a whole file with no text, so the failed reads below leave `text` null and `out`
    // untouched.
    PlayerFileText t = {FILE_WHOLE, 0, nullptr, 0, false};
    FileRead file;
    if (read_file_bounded(path, kind.max_size, &file) != 0) {
        if (errno == ENOENT) {
            // Silent even with `say_it`: having no file yet is normal.
            t.state = FILE_MISSING;
        } else if (errno == EINVAL) {
            t.state = FILE_DAMAGED;
            if (say_it)
                std::fprintf(stderr, "crystalcore: the %s file %s is not a regular file; %s\n", kind.name, path,
                             kind.when_lost);
        } else {
            t.state = FILE_UNREADABLE;
            // Copied at once, because the printing below may change errno before the caller looks
            // at it.
            t.error = errno;
            if (say_it)
                std::fprintf(stderr, "crystalcore: cannot read the %s file %s (%s); %s\n", kind.name, path,
                             std::strerror(t.error), kind.when_unreadable);
        }
    } else {
        t.text = file.data;
        t.size = file.size;
        t.cut = file.cut;
        // Tested before the empty case: a cut file without a single newline shrinks to size 0
        // here, yet is still reported as too long.
        if (t.cut) {
            // Only whole lines from the part that is read.
            while (t.size > 0 && t.text[t.size - 1] != '\n')
                --t.size;
            // Trimming turns "a=1\nb=2\nc=" from 10 bytes into 8, so half a line is never taken
            // for a value. The count of bad lines is ignored, as a cut file is damaged anyway.
            kind.parse(t.text, t.size, out);
            t.state = FILE_DAMAGED;
            if (say_it)
                std::fprintf(stderr,
                             "crystalcore: the %s file %s is longer than %zu bytes; only the lines before that are "
                             "used\n",
                             kind.name, path, kind.max_size);
        } else if (t.size == 0) {
            // Nothing in it at all: more likely a file cut short than a choice.
            t.state = FILE_DAMAGED;
            if (say_it)
                std::fprintf(stderr, "crystalcore: the %s file %s is empty; %s\n", kind.name, path, kind.when_lost);
        } else if (const int bad = kind.parse(t.text, t.size, out); bad > 0) {
            // The lines that were understood are already in `out` and stay there.
            t.state = FILE_DAMAGED;
            if (say_it)
                std::fprintf(stderr, "crystalcore: the %s file %s has %d line%s that %s not understood; %s\n",
                             kind.name, path, bad, bad == 1 ? "" : "s", bad == 1 ? "is" : "are", kind.when_bad_lines);
        }
    }
    // The text passes to the caller with `kept`; otherwise it is freed here, and a null one does
    // no harm.
    if (kept)
        *kept = t;
    else
        std::free(t.text);
    return t.state;
}

int save_player_file(const PlayerFileKind &kind, const char *path, int wait_ms, void *read_into, MakeFileText make,
                     void *context, SaveNotes *notes)
{
    char lock[PATH_MAX + 8];
    if (std::snprintf(lock, sizeof lock, "%s.lock", path) >= static_cast<int>(sizeof lock)) {
        // A cut-off snprintf is no system error, so the reason is given by hand.
        say(kind, path, notes, TROUBLE_WRITE, ENAMETOOLONG);
        return -1;
    }
    // Held from before the read until after the write. With 5 in the file and two copies each
    // adding 1, both could otherwise read 5 and write 6; this way the second reads 6 and writes 7.
    const int held = lock_file(lock, wait_ms);
    if (held < 0) {
        say(kind, path, notes, errno == EWOULDBLOCK ? TROUBLE_LOCK : TROUBLE_WRITE, errno);
        return -1;
    }
    // The file as it is now: another copy may have saved since this one read it.
    char file[PATH_MAX];
    // The reading and moving aside use the file the links end at; the lock and the write go by
    // `path`.
    if (file_behind_links(path, file, sizeof file) != 0) {
        say(kind, path, notes, TROUBLE_WRITE, errno);
        unlock_file(held);
        return -1;
    }
    PlayerFileText now;
    // A damaged file is news once: a kind that moves it aside names it (unless
    // start-up did); one that keeps its lines said so at start-up.
    read_player_file(kind, file, read_into, kind.moves_damage_aside && !notes->damage_said, &now);
    // Stays a failure unless the write at the very end succeeds.
    int result = -1;
    unsigned char *text = nullptr;
    std::size_t size = 0;
    char aside[PATH_MAX + 16];
    // A file whose lines past the bound were never read: a save would drop them.
    const bool kept_lines_cut = now.cut && !kind.moves_damage_aside;
    if (now.state == FILE_UNREADABLE) {
        say(kind, path, notes, TROUBLE_UNREADABLE, now.error);
    } else if (now.state == FILE_DAMAGED && kind.moves_damage_aside &&
               move_file_aside(file, aside, sizeof aside) != 0) {
        // With the damaged file still in place, nothing is made or written, so its contents are
        // not replaced.
        say(kind, path, notes, TROUBLE_ASIDE, errno, aside);
    } else {
        // `make` is not called for a cut file whose lines must be kept. A text of exactly
        // `max_size` bytes still passes.
        const bool made = !kept_lines_cut && make(now, context, &text, &size) == 0;
        if (kept_lines_cut || (made && size > kind.max_size)) {
            say(kind, path, notes, TROUBLE_TOO_LONG, 0);
        } else if (!made || write_file_atomically(path, text, size) != 0) {
            // errno comes from `make` or from the write, whichever failed.
            say(kind, path, notes, TROUBLE_WRITE, errno);
        } else {
            // Forgets the last trouble, so the same one is printed again if it returns.
            notes->said = TROUBLE_NONE;
            result = 0;
        }
    }
    // The start-up notice covers one damaged file. Once a save has read the file, later damage is
    // news again; an unreadable file leaves the notice standing.
    if (now.state != FILE_UNREADABLE)
        notes->damage_said = false;
    std::free(text);
    std::free(now.text);
    // Released last, so the next holder finds the finished file.
    unlock_file(held);
    return result;
}
