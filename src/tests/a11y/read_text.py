"""Reads one text object through the Text interface; prints JSON lines.

usage: read_text.py APP_NAME ROLE TEXT_PREFIX [OPERATION ...]

Finds the first object of ROLE whose text starts with TEXT_PREFIX (in an
application named APP_NAME, any with "*"), then prints {"text", "caret",
"count", "extents", "chars"}: its text, caret offset, character count, its
extents in window coordinates and the union of its characters' extents
there (null past 4,000 characters). OPERATION runs after the first line:
  boxes AT ...      {"boxes": [[x, y, w, h], ...]} of the characters AT
  words             one line per word, {"word", "start", "end"}, read
                    through GetStringAtOffset
  select START END  Text.SetSelection(0, START, END)
  contents TEXT     EditableText.SetTextContents(TEXT)
  copy START END    EditableText.CopyText(START, END)
  paste AT          EditableText.PasteText(AT)
each printing {"done": answer}. Exits 1 when no such object exists.
"""

import json
import signal
import sys
import time

import pyatspi

LIMIT_SECONDS = 20
WINDOW = pyatspi.WINDOW_COORDS


def find(obj, role, prefix):
    try:
        if obj.getRoleName() == role:
            text = obj.queryText()
            if text.getText(0, -1).startswith(prefix):
                return obj
    except NotImplementedError:
        pass
    for child in obj:
        if child is None:
            continue
        hit = find(child, role, prefix)
        if hit is not None:
            return hit
    return None


def union(boxes):
    boxes = [b for b in boxes if b[2] > 0 and b[3] > 0]
    if not boxes:
        return None
    x0 = min(b[0] for b in boxes)
    y0 = min(b[1] for b in boxes)
    x1 = max(b[0] + b[2] for b in boxes)
    y1 = max(b[1] + b[3] for b in boxes)
    return [x0, y0, x1 - x0, y1 - y0]


def main():
    signal.alarm(LIMIT_SECONDS)
    app_name, role, prefix = sys.argv[1:4]
    operation = sys.argv[4:]
    deadline = time.monotonic() + 10
    target = None
    while target is None and time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app_name in ("*", app.name):
                target = find(app, role, prefix)
        if target is None:
            time.sleep(0.2)
    if target is None:
        print(json.dumps({"error": "no %s starting %s" % (role, prefix)}))
        return 1
    text = target.queryText()
    count = text.characterCount
    ext = target.queryComponent().getExtents(WINDOW)
    chars = None
    if count <= 4000:
        chars = union([list(text.getCharacterExtents(i, WINDOW)) for i in range(count)])
    print(json.dumps({"text": text.getText(0, -1), "caret": text.caretOffset,
                      "count": count, "extents": [ext.x, ext.y, ext.width, ext.height],
                      "chars": chars}), flush=True)
    if operation[:1] == ["words"]:
        at = 0
        while at < count:
            word, start, end = text.getStringAtOffset(at, pyatspi.TEXT_GRANULARITY_WORD)
            print(json.dumps({"word": word, "start": start, "end": end}))
            if end <= at:
                break
            at = end
    elif operation[:1] == ["boxes"]:
        boxes = [list(text.getCharacterExtents(int(at), WINDOW)) for at in operation[1:]]
        print(json.dumps({"boxes": boxes}))
    elif operation[:1] == ["select"]:
        print(json.dumps({"done": bool(text.setSelection(0, int(operation[1]),
                                                         int(operation[2])))}))
    elif operation[:1] == ["contents"]:
        editable = target.queryEditableText()
        print(json.dumps({"done": bool(editable.setTextContents(operation[1]))}))
    elif operation[:1] == ["copy"]:
        target.queryEditableText().copyText(int(operation[1]), int(operation[2]))
        print(json.dumps({"done": True}))
    elif operation[:1] == ["paste"]:
        editable = target.queryEditableText()
        print(json.dumps({"done": bool(editable.pasteText(int(operation[1])))}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
