// What the library's thread hears of the game's window and leaves for the
// main one: a repaint due, the keyboard focus, the close button. Each is a
// flag set on one thread and taken on the other.
#include "shell/display.h"

#include "shell/x11.h"

#include <atomic>

// Asks the next present for its frame and the black border whatever they
// hold: set after every mode set and, from the library's thread, when the
// program is switched back to.
static std::atomic<bool> RepaintDue{true};

void request_repaint()
{
    RepaintDue.store(true);
}
END_OF_FUNCTION(request_repaint)

bool take_repaint_request()
{
    return RepaintDue.exchange(false);
}

// Set by the library's thread, read and taken by the main one. The library
// reports every focus change of its two windows, also the focus moving from
// the outer one to the inner one: HasFocus may be false for a moment while
// the window keeps the focus, and a loss is confirmed with the X server.
static std::atomic<bool> HasFocus{true};
static std::atomic<bool> FocusLossSeen{false};

void on_focus_in()
{
    HasFocus.store(true);
    request_repaint();
}
END_OF_FUNCTION(on_focus_in)

void on_focus_out()
{
    HasFocus.store(false);
    FocusLossSeen.store(true);
}
END_OF_FUNCTION(on_focus_out)

bool window_has_focus()
{
    return HasFocus.load();
}

bool take_focus_loss()
{
    if (!FocusLossSeen.exchange(false))
        return false;
    const int ours = x_focus_is_ours();
    return ours < 0 ? !HasFocus.load() : ours == 0;
}

// Set by the library's thread, taken by the main one.
static std::atomic<int> CloseRequests{0};

void on_close_button()
{
    CloseRequests.store(1);
}

int take_close_request()
{
    return CloseRequests.exchange(0);
}
