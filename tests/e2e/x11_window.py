#!/usr/bin/python3
"""Finds a top-level X11 window by its title and asks it to close, as a window manager would."""
import sys
import time

from Xlib import X, display, protocol


def find(connection, title):
    root = connection.screen().root
    net_wm_name = connection.intern_atom("_NET_WM_NAME")
    utf8 = connection.intern_atom("UTF8_STRING")
    stack = [root]
    while stack:
        window = stack.pop()
        try:
            prop = window.get_full_property(net_wm_name, utf8)
            name = prop.value.decode("utf-8") if prop else window.get_wm_name()
            attributes = window.get_attributes()
            if name == title and attributes.map_state == X.IsViewable:
                return window
            stack.extend(window.query_tree().children)
        except Exception:
            continue
    return None


def main():
    command, title = sys.argv[1], sys.argv[2]
    timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 20
    connection = display.Display()
    deadline = time.monotonic() + timeout
    window = find(connection, title)
    while window is None and time.monotonic() < deadline:
        time.sleep(0.2)
        window = find(connection, title)
    if window is None:
        print(f"no mapped window titled {title!r}", file=sys.stderr)
        return 1
    if command == "close":
        delete = connection.intern_atom("WM_DELETE_WINDOW")
        protocols = connection.intern_atom("WM_PROTOCOLS")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        connection.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
