"""Prints the accessible tree of one application as JSON lines.

usage: read_tree.py APP_NAME [--wait SECONDS]

One line per object: its depth, role name, name, states and, for values,
the current value. Exits 1 when the application does not appear in time.
"""

import json
import signal
import sys
import time

import pyatspi

LIMIT_SECONDS = 20


def states_of(obj):
    return sorted(pyatspi.stateToString(s) for s in obj.getState().getStates())


def walk(obj, depth, out):
    line = {"depth": depth, "role": obj.getRoleName(), "name": obj.name, "states": states_of(obj)}
    try:
        value = obj.queryValue()
        line["value"] = value.currentValue
    except NotImplementedError:
        pass
    try:
        action = obj.queryAction()
        line["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    out.append(line)
    for child in obj:
        if child is not None:
            walk(child, depth + 1, out)


def find_app(name, wait):
    deadline = time.monotonic() + wait
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def main():
    signal.alarm(LIMIT_SECONDS)
    name = sys.argv[1]
    wait = float(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--wait" else 10.0
    app = find_app(name, wait)
    if app is None:
        print(json.dumps({"error": "no application " + name}))
        return 1
    out = []
    walk(app, 0, out)
    for line in out:
        print(json.dumps(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
