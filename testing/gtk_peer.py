#!/usr/bin/python3
"""A GTK 3 window for drag-and-drop tests: its left half drags the files
named on the command line out as text/uri-list, its right half takes
dropped URI lists. Prints one JSON line per event on standard output:
ready (with the halves' screen rectangles), drag-end and dropped."""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

WIDTH, HEIGHT = 400, 200


def say(event, **fields):
    print(json.dumps({"event": event, **fields}), flush=True)


def half(label):
    box = Gtk.EventBox()
    box.set_size_request(WIDTH // 2, HEIGHT)
    box.add(Gtk.Label(label=label))
    return box


def main():
    x, y = int(sys.argv[1]), int(sys.argv[2])
    paths = sys.argv[3:]
    uris = [GLib.filename_to_uri(p, None) for p in paths]
    targets = [Gtk.TargetEntry.new("text/uri-list", 0, 0)]

    window = Gtk.Window(title="gtk peer")
    window.set_default_size(WIDTH, HEIGHT)
    window.move(x, y)
    row = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL)
    source = half("drag")
    target = half("drop")
    row.pack_start(source, True, True, 0)
    row.pack_start(target, True, True, 0)
    window.add(row)

    source.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY)
    source.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
    source.connect(
        "drag-end",
        lambda _w, context: say("drag-end", action=int(context.get_selected_action())),
    )
    source.connect("drag-failed", lambda _w, _c, result: say("drag-failed", result=int(result)))

    target.drag_dest_set(Gtk.DestDefaults.ALL, targets, Gdk.DragAction.COPY)

    def received(_w, context, _x, _y, data, _info, time):
        say("dropped", uris=list(data.get_uris() or []))
        Gtk.drag_finish(context, True, False, time)

    target.connect("drag-data-received", received)

    def mapped(*_):
        def report():
            gdk = window.get_window()
            _, ox, oy = gdk.get_origin()
            say(
                "ready",
                source=[ox, oy, WIDTH // 2, HEIGHT],
                target=[ox + WIDTH // 2, oy, WIDTH // 2, HEIGHT],
            )
            return False

        GLib.timeout_add(200, report)

    window.connect("map-event", mapped)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
