// Test support: a private X display for tests that need what the library only
// gives with a real system driver (the timer, the keyboard buffer, the mouse,
// screen modes), and a stand-in for the library's message box.
#pragma once

#include <string>

// Starts an Xvfb of its own for this process (once; later calls return the
// first result) and points DISPLAY at it. The server is stopped when the
// process exits. Returns false when no X server could be started.
bool start_private_display();

// Puts a stand-in `xmessage` first on PATH: the library shows its messages
// with it, and the real one waits for a click. The stand-in answers at once
// and appends the text it was given to the returned file.
std::string capture_library_messages();

// The program's own start-up (shell_start) on the private display, with its
// data read from `data_dir` (ending in '/') and every asset loaded, the music
// playing. Returns false when any of that fails.
bool start_program_on_private_display(const std::string &data_dir);
