// The player's own text files, the settings and the records: one reader,
// which uses whole lines within one bound and says what was wrong, and one
// saver, which writes a change into the file as it is then, under a lock,
// and says each trouble once until a save gets through.
#pragma once

#include <cstddef>

// The longest of the player's files: each kind has its own bound within it
// (PlayerFileKind), read that far and never written longer, so that what a
// save writes is always read back whole.
constexpr std::size_t PLAYER_FILE_MAX = 64 * 1024;

// What one read of a file found.
enum FileState {
    FILE_WHOLE,       // read, and every line understood
    FILE_MISSING,     // there is none (ENOENT)
    FILE_UNREADABLE,  // it cannot be read now (any other error): never written over
    FILE_DAMAGED,     // read, and not all of it usable: empty, longer than the
                      // bound, lines not understood, or no regular file
};

// One kind of the player's files: its reader, and what its troubles mean.
struct PlayerFileKind {
    const char *name;      // "records", as in "the records file PATH"
    std::size_t max_size;  // read this far, never written longer; at most PLAYER_FILE_MAX
    // Reads lines from any bytes over `out`; returns how many it did not understand.
    int (*parse)(const unsigned char *bytes, std::size_t size, void *out);
    const char *when_lost;        // after a file that gives nothing: "the records start afresh"
    const char *when_unreadable;  // after a file that cannot be read at start-up
    const char *when_bad_lines;   // after lines not understood
    const char *waiting;          // what a failed save leaves waiting: "this run's new counts"
    // A damaged file is moved aside (NAME.bad, NAME.bad.1 ...) before a new
    // one is written; else its lines are kept, and only the saved keys change.
    bool moves_damage_aside;
};

// What a read found, with the file's whole lines.
struct PlayerFileText {
    FileState state;
    int error;            // why it could not be read (FILE_UNREADABLE)
    unsigned char *text;  // the whole lines read (malloc'ed), or null
    std::size_t size;
    bool cut;  // longer than its kind's max_size: `text` holds the whole lines before that
};

// Reads the file at `path` and parses its whole lines over `out`. With
// `say`, anything but a whole or a missing file costs one line on stderr
// naming it. `kept`, when given, takes what was read (its text for the caller
// to free). Never waits on a pipe. Returns the state.
FileState read_player_file(const PlayerFileKind &kind, const char *path, void *out, bool say,
                           PlayerFileText *kept = nullptr);

// What the saver of one file has said: each trouble once, until a save gets through.
struct SaveNotes {
    int said;          // the trouble said last; 0: none since a save got through
    bool damage_said;  // the reader named the damaged file at start-up: the save says it no more
};

// The new text of a file from what it holds now (its state and whole lines).
// Returns 0 with the text in *out (malloc'ed), or -1 with errno set.
using MakeFileText = int (*)(const PlayerFileText &now, void *context, unsigned char **out, std::size_t *out_size);

// One save of the file at `path`: takes the lock file `path`.lock (flock),
// waiting at most `wait_ms`; reads the file as it is now over `read_into`;
// moves a damaged one aside when its kind does; makes the new text with
// `make`; and writes it whole (write_file_atomically, so through a link to
// the file it ends at). Refused, the file left as it is: a lock held
// elsewhere all that time, a file that cannot be read now, a new text longer
// than the kind's max_size, and for a kind that keeps lines, a file already
// longer. Each trouble costs one line on stderr, once until a save gets
// through. Returns 0, or -1.
int save_player_file(const PlayerFileKind &kind, const char *path, int wait_ms, void *read_into, MakeFileText make,
                     void *context, SaveNotes *notes);
