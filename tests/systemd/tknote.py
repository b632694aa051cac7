#!/usr/bin/python3
# A Tk editor with unsaved work: it notes in LOG whether it was asked to close (the window
# manager's WM_DELETE_WINDOW) or sent SIGTERM, whichever comes first, with the time.
#   tknote.py LOG
import signal, sys, time, tkinter

log = sys.argv[1]

def note(what):
    with open(log, "a") as f:
        f.write("%s %.3f\n" % (what, time.time()))

def on_term(signum, frame):
    note("SIGTERM")
    sys.exit(0)

def on_close():
    note("WM_DELETE_WINDOW")
    root.destroy()

signal.signal(signal.SIGTERM, on_term)
root = tkinter.Tk(className="TkNote")
root.title("Notizen (ungespeichert)")
root.geometry("300x120+40+500")
tkinter.Label(root, text="Ungespeicherte Notiz").pack(padx=20, pady=30)
root.protocol("WM_DELETE_WINDOW", on_close)
# Python runs signal handlers only between Tk events: wake up often.
def tick():
    root.after(100, tick)
tick()
note("started")
root.mainloop()
