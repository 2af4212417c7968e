// The disk's slow part, on a thread of its own: the saves of the player's
// files and the flushes of the replay being written. A frame hands over what
// changed and goes on; the thread opens, locks, writes and waits on fsync.
// It starts with the first thing asked of it; at exit it finishes what was
// asked before the program ends.
#pragma once

// A save the thread makes: it takes what waits for it and writes it.
using SaveCall = void (*)();

// Asks the thread to call `save` soon. However often it is asked meanwhile,
// it is called once for all of them. Returns at once.
void save_soon(SaveCall save);

// Hands `fd` to the thread, which hands the file's data to the disk
// (fdatasync) and closes it. Returns at once.
void flush_and_close_soon(int fd);

// The error of a flush_and_close_soon that failed since the last call, or 0.
int take_flush_error();

// Waits until everything asked so far has been done (or tried): for the end
// of the run, for a reload of the files, and for tests.
void wait_for_saves();
