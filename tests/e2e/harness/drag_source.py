#!/usr/bin/python3
"""Another program's window to drag from, as a user drags a link, a file or a text from a
browser, a file manager or an editor onto our window (X drag and drop, XDND).

The window is GTK's (the system's python3-gi): drag_source.py TITLE KIND VALUE shows a
window titled TITLE whose whole area drags VALUE, as text/uri-list (KIND "uri") or as plain
text (KIND "text"). Tests use DragSource and drag()."""

import os
import sys

SYSTEM_PYTHON = "/usr/bin/python3"


class DragSource:
    """The drag window of KIND ("uri" or "text") carrying value, on the desktop, at the top
    left of the screen; stop() ends it."""

    def __init__(self, desktop, kind, value, title="drag-source"):
        from . import util
        self.desktop = desktop
        self.title = title
        self._proc = util.spawn([SYSTEM_PYTHON, os.path.abspath(__file__), title, kind, value], env=desktop.env())
        self.window = desktop.find_window(title=title, pid=self._proc.pid, timeout=20)

    def stop(self):
        from . import util
        util.stop_session(self._proc, 2.0)

    def drag_to(self, x, y):
        """Presses in the window, moves the pointer to (x, y) with the button held, as a hand
        does (in steps, so both sides see the drag start and move), and lets go there."""
        left, top, width, height = self.desktop.window_geometry(self.window.id)
        sx, sy = left + width // 2, top + height // 2
        steps = ["mousemove", "--sync", sx, sy, "mousedown", 1]
        # Past the drag threshold inside the window, then over to the target in a few moves.
        for n in range(1, 4):
            steps += ["mousemove", sx + 6 * n, sy + 4 * n, "sleep", 0.05]
        for n in range(1, 6):
            steps += ["mousemove", sx + (x - sx) * n // 5, sy + (y - sy) * n // 5, "sleep", 0.1]
        steps += ["mousemove", x + 2, y + 2, "sleep", 0.2, "mousemove", x, y, "sleep", 0.3, "mouseup", 1]
        self.desktop.run(["xdotool"] + steps)


def main(title, kind, value):
    import gi
    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, Gtk

    window = Gtk.Window(title=title)
    window.set_default_size(220, 120)
    window.move(0, 0)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="%s: %s" % (kind, value)))
    window.add(area)
    targets = Gtk.TargetList.new([])
    if kind == "uri":
        targets.add_uri_targets(0)
    else:
        targets.add_text_targets(0)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
    area.drag_source_set_target_list(targets)

    def give(_widget, _context, data, _info, _time):
        if kind == "uri":
            data.set_uris([value])
        else:
            data.set_text(value, -1)

    area.connect("drag-data-get", give)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(*sys.argv[1:4])
