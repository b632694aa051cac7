#!/usr/bin/python3
# Watches a running cleaning as a screen reader would: every 0.2 s it asks the program for
# the progress bar and the remaining-time text and prints "TIME LATENCY PROGRESS | ETA" (LATENCY: the slowest single answer).
# The program answers on its main thread, so a long latency is a window that does not paint.
# Ends when the run is over (a "Fertig" button shows) or after SECONDS.
#   watch.py PID SECONDS
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

pid, seconds = int(sys.argv[1]), float(sys.argv[2])


def app_of(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            pass
    return None


slowest = 0.0  # the longest single answer of this scan


def ask(call):
    global slowest
    start = time.time()
    value = call()
    slowest = max(slowest, time.time() - start)
    return value


def scan(obj, found, depth=0):
    if obj is None or depth > 40:
        return
    role, name = ask(obj.get_role_name), ask(obj.get_name) or ""
    if role == "progress bar":
        found["progress"] = name
    elif role == "label" and name.startswith("noch"):
        found["eta"] = name
    elif role == "push button" and name == "Fertig":
        found["done"] = True
    for i in range(ask(obj.get_child_count)):
        scan(ask(lambda: obj.get_child_at_index(i)), found, depth + 1)


end = time.time() + seconds
app = app_of(pid)
while app is not None and time.time() < end:
    start = time.time()
    slowest = 0.0
    found = {}
    try:
        scan(app, found)
    except GLib.Error:
        found["error"] = True
    latency = slowest
    print("%.3f %.3f %s | %s" % (start, latency, found.get("progress", "-"), found.get("eta", "-")), flush=True)
    if found.get("done"):
        break
    time.sleep(0.2)
