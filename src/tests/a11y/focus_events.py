"""Prints the focus events of one application as JSON lines.

usage: focus_events.py APP_NAME COUNT SECONDS

Prints {"listening": true} once the listener is registered, then one line
per Focus:Focus event ({"role", "name", "focused"}) until COUNT events came
or SECONDS passed.
"""

import json
import signal
import sys

import pyatspi
from gi.repository import GLib

LIMIT_SECONDS = 20


def main():
    signal.alarm(LIMIT_SECONDS)
    app_name, count, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    seen = []

    def on_focus(event):
        source = event.source
        try:
            if source.getApplication().name != app_name:
                return
            focused = source.getState().contains(pyatspi.STATE_FOCUSED)
            print(json.dumps({"role": source.getRoleName(), "name": source.name,
                              "focused": focused}), flush=True)
        except Exception as error:  # a source that went away meanwhile
            print(json.dumps({"error": str(error)}), flush=True)
        seen.append(1)
        if len(seen) >= count:
            pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_focus, "focus:")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print(json.dumps({"listening": True}), flush=True) and False)
    pyatspi.Registry.start()
    return 0 if len(seen) >= count else 1


if __name__ == "__main__":
    sys.exit(main())
