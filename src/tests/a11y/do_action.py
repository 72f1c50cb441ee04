"""Finds one object by role and name and acts on it; prints one JSON line.

usage: do_action.py APP_NAME ROLE NAME ACTION [VALUE]

ACTION is an action name ("click") or "set-value" with VALUE, or
"grab-focus". Exits 1 when the object or the action is missing.
"""

import json
import signal
import sys
import time

import pyatspi

LIMIT_SECONDS = 20


def find(obj, role, name):
    if obj.getRoleName() == role and obj.name == name:
        return obj
    for child in obj:
        if child is None:
            continue
        hit = find(child, role, name)
        if hit is not None:
            return hit
    return None


def main():
    signal.alarm(LIMIT_SECONDS)
    app_name, role, name, action = sys.argv[1:5]
    deadline = time.monotonic() + 10
    target = None
    while target is None and time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == app_name:
                target = find(app, role, name)
        if target is None:
            time.sleep(0.2)
    if target is None:
        print(json.dumps({"error": "no %s %s" % (role, name)}))
        return 1
    if action == "set-value":
        value = target.queryValue()
        value.currentValue = float(sys.argv[5])
        print(json.dumps({"set": float(sys.argv[5])}))
        return 0
    if action == "grab-focus":
        print(json.dumps({"grabbed": bool(target.queryComponent().grabFocus())}))
        return 0
    actions = target.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == action:
            print(json.dumps({"done": bool(actions.doAction(i))}))
            return 0
    print(json.dumps({"error": "no action " + action}))
    return 1


if __name__ == "__main__":
    sys.exit(main())
