#!/usr/bin/python3
"""Input for the end-to-end tests under mutter (GNOME's compositor), sent the
way a real keyboard's and mouse's input arrives: through the compositor, with
its org.gnome.Mutter.RemoteDesktop D-Bus service, never through the X
server's XTEST.

Reads one command a line on standard input and answers each with "ok", or
"error: ..." (the same commands as tests/e2e/kwin_input.cpp):

  key CODE          press and release a key (Linux input codes: 57 space,
                    28 Enter, 1 Escape, 103 Up, 108 Down)
  keydown CODE, keyup CODE
  move X Y          the pointer to (X, Y) of the compositor's space
  click BUTTON      press and release at once, as a tap (272 the left button)
  down BUTTON, up BUTTON

The session bus is the one DBUS_SESSION_BUS_ADDRESS names. Without a screen
cast the service moves the pointer only by relative steps, and the pointer
stops at the monitor's edges: a move first pushes it into the top-left
corner, then steps to (X, Y).
"""

import os
import sys
import time

import dbus

SERVICE = "org.gnome.Mutter.RemoteDesktop"
LEFT_SHIFT = 42
XK_SHIFT_L = 0xFFE1
# The same bound as the tests' waits (testlib.sh).
WAIT_LIMIT = float(os.environ.get("WAIT_LIMIT", "60"))
FAR = 100000.0


def open_session():
    bus = dbus.SessionBus()
    service = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/RemoteDesktop"), SERVICE)
    path = service.CreateSession()
    session = dbus.Interface(bus.get_object(SERVICE, path), SERVICE + ".Session")
    session.Start()
    warm_up_keyboard(session)
    return session


def warm_up_keyboard(session):
    """The X server misses the first key press of a new virtual keyboard (it
    sees only the release), and on a busy machine more than one: a key no
    program acts on is pressed until the server's own key state (which it
    keeps whichever window has the focus) shows it down, then let go."""
    from Xlib import display as xdisplay

    x = xdisplay.Display()
    keycode = x.keysym_to_keycode(XK_SHIFT_L)

    def shift_down():
        return bool(x.query_keymap()[keycode // 8] & (1 << keycode % 8))

    def within(seconds, wanted):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if shift_down() == wanted:
                return True
            time.sleep(0.01)
        return False

    deadline = time.monotonic() + WAIT_LIMIT
    code = dbus.UInt32(LEFT_SHIFT)
    while True:
        session.NotifyKeyboardKeycode(code, True)
        seen = within(1.0, True)
        session.NotifyKeyboardKeycode(code, False)
        if seen:
            break
        if time.monotonic() > deadline:
            raise RuntimeError("the X server never saw the virtual keyboard's keys")
    if not within(WAIT_LIMIT, False):
        raise RuntimeError("the X server never saw Shift let go")
    x.close()


def run(session, words):
    if len(words) < 2:
        raise ValueError("a command and a number expected")
    command, numbers = words[0], [int(w) for w in words[1:]]
    code = dbus.UInt32(numbers[0])
    if command == "key":
        session.NotifyKeyboardKeycode(code, True)
        time.sleep(0.03)  # a key as a finger gives it, not a zero-length tap
        session.NotifyKeyboardKeycode(code, False)
    elif command == "keydown":
        session.NotifyKeyboardKeycode(code, True)
    elif command == "keyup":
        session.NotifyKeyboardKeycode(code, False)
    elif command == "move":
        if len(numbers) != 2:
            raise ValueError("move needs X and Y")
        session.NotifyPointerMotionRelative(-FAR, -FAR)
        session.NotifyPointerMotionRelative(float(numbers[0]), float(numbers[1]))
    elif command == "click":
        session.NotifyPointerButton(numbers[0], True)
        session.NotifyPointerButton(numbers[0], False)
    elif command == "down":
        session.NotifyPointerButton(numbers[0], True)
    elif command == "up":
        session.NotifyPointerButton(numbers[0], False)
    else:
        raise ValueError(f"no command {command}")


def main():
    try:
        session = open_session()
    except dbus.DBusException as error:
        print(f"mutter_input: no remote desktop session: {error}", file=sys.stderr)
        return 1
    except RuntimeError as error:
        print(f"mutter_input: {error}", file=sys.stderr)
        return 1
    for line in sys.stdin:
        try:
            run(session, line.split())
            print("ok", flush=True)
        except (ValueError, dbus.DBusException) as error:
            print(f"error: {error}", flush=True)
    session.Stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
