#!/usr/bin/python3
# Prints what a screen reader sees of one program: one line per accessible object of its
# windows, "ROLE<TAB>NAME<TAB>STATES<TAB>X Y W H" (screen coordinates), depth first.
# The program answers these questions on its main thread, so a slow answer is a busy window.
#   a11y.py PID
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

pid = int(sys.argv[1])
wanted = {Atspi.StateType.CHECKED: "checked", Atspi.StateType.SHOWING: "showing",
          Atspi.StateType.FOCUSED: "focused", Atspi.StateType.ACTIVE: "active"}


def walk(obj, depth):
    if obj is None or depth > 40:
        return
    try:
        role = obj.get_role_name()
        name = (obj.get_name() or "").replace("\t", " ").replace("\n", " ")
        states = obj.get_state_set()
        flags = ",".join(v for k, v in wanted.items() if states.contains(k))
        try:
            r = obj.get_extents(Atspi.CoordType.SCREEN)
            box = "%d %d %d %d" % (r.x, r.y, r.width, r.height)
        except Exception:
            box = "-"
        print("%s\t%s\t%s\t%s" % (role, name, flags, box))
        for i in range(obj.get_child_count()):
            walk(obj.get_child_at_index(i), depth + 1)
    except gi.repository.GLib.Error:
        pass  # the object went away while we read it


desktop = Atspi.get_desktop(0)
found = False
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is None or app.get_process_id() != pid:
            continue
    except gi.repository.GLib.Error:
        continue
    found = True
    for j in range(app.get_child_count()):
        walk(app.get_child_at_index(j), 0)
sys.exit(0 if found else 3)
