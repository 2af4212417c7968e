#!/usr/bin/python3
"""Presses a window's close button as a window manager does: sends the
WM_DELETE_WINDOW client message to the top-level window that holds WINDOW
(a child of the root window). xdotool's windowclose destroys the window
instead, which no program can answer.

Usage: close_window.py [--top-level] WINDOW   (decimal or 0x hexadecimal id)
Prints the top-level window's id; with --top-level only that, sending nothing.
"""
import sys

from Xlib import X, display, protocol


def top_level(dpy, window):
    root = dpy.screen().root
    while True:
        parent = window.query_tree().parent
        if parent is None or parent.id == root.id:
            return window
        window = parent


def main():
    args = sys.argv[1:]
    only_find = args[:1] == ["--top-level"]
    if only_find:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    dpy = display.Display()
    window = top_level(dpy, dpy.create_resource_object("window", int(args[0], 0)))
    if only_find:
        print(hex(window.id))
        return
    wm_protocols = dpy.intern_atom("WM_PROTOCOLS")
    wm_delete = dpy.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=window, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    dpy.sync()
    print(hex(window.id))


if __name__ == "__main__":
    main()
