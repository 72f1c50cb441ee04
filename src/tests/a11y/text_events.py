"""Prints the text events of one application as JSON lines.

usage: text_events.py APP_NAME SECONDS

Prints {"listening": true} once the listeners are registered, then one line
per event until SECONDS passed: {"kind": "insert"|"delete", "start",
"length", "text", "role"} for text changes and {"kind": "caret", "offset",
"role"} for caret moves.
"""

import json
import signal
import sys

import pyatspi
from gi.repository import GLib

LIMIT_SECONDS = 20


def main():
    signal.alarm(LIMIT_SECONDS)
    app_name, seconds = sys.argv[1], float(sys.argv[2])

    def ours(event):
        try:
            return event.source.getApplication().name == app_name
        except Exception:  # a source that went away meanwhile
            return False

    def on_changed(event):
        if not ours(event):
            return
        kind = "insert" if event.type.endswith("insert") else "delete"
        print(json.dumps({"kind": kind, "start": event.detail1, "length": event.detail2,
                          "text": str(event.any_data), "role": event.source.getRoleName()}),
              flush=True)

    def on_caret(event):
        if ours(event):
            print(json.dumps({"kind": "caret", "offset": event.detail1,
                              "role": event.source.getRoleName()}), flush=True)

    pyatspi.Registry.registerEventListener(on_changed, "object:text-changed")
    pyatspi.Registry.registerEventListener(on_caret, "object:text-caret-moved")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print(json.dumps({"listening": True}), flush=True) and False)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
