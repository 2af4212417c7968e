// The trap for refused X requests (see the face in x11_errors.h).
#include "shell/x11_errors.h"

namespace {

bool CaughtError = false;

int note_error(Display *, XErrorEvent *)
{
    CaughtError = true;
    return 0;
}

}  // namespace

XErrorHandler catch_x_errors()
{
    CaughtError = false;
    return XSetErrorHandler(note_error);
}

bool x_error_caught()
{
    return CaughtError;
}
