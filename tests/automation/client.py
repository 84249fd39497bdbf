#!/usr/bin/python3
"""A python3-dbus client of the zq automation server (Vodiva.HxCmd).

Run on a session bus where the server can be reached (started or activated);
argument 1 is a scratch folder. Each check prints "ok" or "FAIL"; the exit
status is the number of failures.
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)

NAME = "Vodiva.HxCmd"
IFACE = "Vodiva.HxCmd"
CB_IFACE = "Test.HxEvents"
START_PROMPT = "開始  >>  ディスクをセットしてください．"
END_PROMPT = "終了  >>  ディスクを元に戻してください．"

failures = 0


def check(what, cond, detail=""):
    global failures
    if cond:
        print("ok  ", what)
    else:
        failures += 1
        print("FAIL", what, detail)


bus = dbus.SessionBus()
hx = dbus.Interface(bus.get_object(NAME, "/HxCmd"), IFACE)
quit_bus = dbus.bus.BusConnection(dbus.bus.BUS_SESSION)  # a second client, as a second thread would use
quitter = dbus.Interface(quit_bus.get_object("Vodiva.HxQuit", "/HxQuit"), "Vodiva.HxQuit")


class Events(dbus.service.Object):
    """A callback object: records every event; answers the questions."""

    def __init__(self, conn, path):
        super().__init__(conn, path)
        self.log = []
        self.box_answer = 0          # the reply to MessageBoxOpening
        self.box_value = 0           # MessageBoxValue made during the event
        self.dialog_answer = 0
        self.nested = None           # the result of a Command made inside an event
        self.quit_at_percent = None  # call Quit on the first percent below this
        self.hold_box = None         # hold MessageBoxOpening unanswered and Quit instead

    @dbus.service.method(CB_IFACE, in_signature="", out_signature="")
    def CommandStarted(self):
        self.log.append(("started",))

    @dbus.service.method(CB_IFACE, in_signature="i", out_signature="")
    def CommandFinished(self, status):
        self.log.append(("finished", int(status)))

    @dbus.service.method(CB_IFACE, in_signature="i", out_signature="")
    def ProgressChanged(self, percent):
        self.log.append(("percent", int(percent)))
        if self.quit_at_percent is not None and percent < self.quit_at_percent:
            self.quit_at_percent = None
            self.quit_result = int(quitter.Quit())

    @dbus.service.method(CB_IFACE, in_signature="ixssi", out_signature="i",
                         async_callbacks=("reply", "error"))
    def MessageBoxOpening(self, kind, owner, text, caption, style, reply, error):
        self.log.append(("box", int(kind), str(text), int(style)))
        if self.hold_box is not None:
            # Never answered: the server must still end the run when told to Quit.
            self.held = (reply, error)
            GLib.timeout_add(200, lambda: (quitter.Quit(), False)[1])
            return
        if self.nested is None:
            self.nested = int(hx.Command("iList A:"))
            self.nested_cd = int(hx.SetCurrentDirectory("/"))
        if self.box_value:
            hx.MessageBoxValue(self.box_value)
        reply(self.box_answer)

    @dbus.service.method(CB_IFACE, in_signature="i", out_signature="")
    def MessageBoxClosed(self, result):
        self.log.append(("boxclosed", int(result)))

    @dbus.service.method(CB_IFACE, in_signature="ixssi", out_signature="i")
    def DialogBoxOpening(self, kind, owner, text, caption, style):
        self.log.append(("dialog", int(kind), str(text)))
        return self.dialog_answer

    @dbus.service.method(CB_IFACE, in_signature="i", out_signature="")
    def DialogBoxClosed(self, result):
        self.log.append(("dialogclosed", int(result)))


def command(line):
    """Command made asynchronously, the main loop serving the callbacks meanwhile."""
    loop = GLib.MainLoop()
    out = {}

    def done(status):
        out["status"] = int(status)
        loop.quit()

    def failed(e):
        out["error"] = e
        loop.quit()

    hx.Command(line, reply_handler=done, error_handler=failed, timeout=600)
    loop.run()
    if "error" in out:
        raise out["error"]
    return out["status"]


def kinds(log):
    return [e[0] for e in log]


scratch = sys.argv[1]
host = os.path.join(scratch, "host")
os.makedirs(host, exist_ok=True)
check("VirDrive A: binds the scratch folder", command('VirDrive A: "%s"' % host) == 0)

events = Events(bus, "/test/events")
cookie = int(hx.Advise("/test/events", CB_IFACE))
check("Advise gives a cookie", cookie != 0)

# --- the basic answers -------------------------------------------------
events.log = []
check("iList A: returns 0", command("iList A:") == 0)
check("GetLastHxErrorCode 0", int(hx.GetLastHxErrorCode()) == 0)
check("events: started then finished 0", events.log == [("started",), ("finished", 0)], events.log)
check("iList alone returns 255", command("iList") == 255)
check("its message", str(hx.GetLastMessage()) == "ホストドライブ名は省略できません．", hx.GetLastMessage())
check("misspelled word returns 255", command("iLits A:") == 255)
check("its code 9001", int(hx.GetLastHxErrorCode()) == 9001)
check("its message names the word", str(hx.GetLastMessage()) == "コマンドがありません． →  iLits")
check("a quoted word with spaces is one field", command('"iLi  st" A:') == 255)
check("... reaching the list whole", str(hx.GetLastMessage()) == "コマンドがありません． →  iLi  st",
      hx.GetLastMessage())

# --- questions answered by the reply --------------------------------------
events.log = []
events.box_answer = 1
status = command("/DiskChange /WindowClose iList A:")
boxes = [e for e in events.log if e[0] == "box"]
check("DiskChange list answered with 1 returns 0", status == 0, status)
check("both prompts reached the client", [b[2] for b in boxes] == [START_PROMPT, END_PROMPT], boxes)
check("start prompt is OK/Cancel with the information icon", boxes and boxes[0][3] == 0x41, boxes)
check("each box closed with the answer 1",
      [e for e in events.log if e[0] == "boxclosed"] == [("boxclosed", 1)] * 2, events.log)
check("event order", kinds(events.log) == ["started", "box", "boxclosed", "box", "boxclosed",
                                            "finished"], events.log)
check("a Command inside an event returns 255", events.nested == 255, events.nested)
check("SetCurrentDirectory during a run is refused (EBUSY)", events.nested_cd == 16, events.nested_cd)

# --- questions answered by MessageBoxValue during the event ---------------
events.log = []
events.box_answer = 0
events.box_value = 2  # Cancel at the start prompt
check("Cancel by MessageBoxValue returns 4", command("/DiskChange /WindowClose iList A:") == 4)
check("only the start prompt was asked", kinds(events.log) == ["started", "box", "boxclosed",
                                                               "finished"], events.log)
check("... and closed with 2", ("boxclosed", 2) in events.log)

# --- nobody answers: the first button --------------------------------------
events.box_value = 0
events.log = []
check("unanswered DiskChange prompts take OK", command("/DiskChange /WindowClose iList A:") == 0)
check("... closed with 1", [e for e in events.log if e[0] == "boxclosed"] == [("boxclosed", 1)] * 2)

# --- the query dialog of a conversion (several files) ---------------------
for name in ("A1.DAT", "A2.DAT"):
    with open(os.path.join(host, name), "wb") as f:
        f.write(b"\xc1" * 800)
outdir = os.path.join(scratch, "out")
os.makedirs(outdir, exist_ok=True)
events.log = []
events.dialog_answer = 7  # No, for every file
status = command(r'GetText A:A?.DAT "X:%s\*.TXT" /Query' % outdir.replace("/", "\\"))
dialogs = [e for e in events.log if e[0] == "dialog"]
check("query dialog asked per file with kind 6", len(dialogs) == 2 and all(d[1] == 6 for d in dialogs),
      events.log)
check("answered No: nothing written", os.listdir(outdir) == [], os.listdir(outdir))
check("dialogs closed with 7", [e for e in events.log if e[0] == "dialogclosed"] == [("dialogclosed", 7)] * 2)
events.dialog_answer = 0

# --- ProgressChanged during a conversion ------------------------------------
with open(os.path.join(host, "BIG.DAT"), "wb") as f:
    f.write(b"\xc1" * (80 * 200000))  # 16 MB of 'A' records
events.log = []
out_txt = os.path.join(scratch, "big.txt")
status = command(r'GetText A:BIG.DAT "X:%s"' % out_txt.replace("/", "\\"))
percents = [e[1] for e in events.log if e[0] == "percent"]
check("GetText returns 0", status == 0, (status, hx.GetLastMessage()))
check("ProgressChanged arrived and ended with 100", percents and percents[-1] == 100, percents[-5:])
check("percentages never go back", percents == sorted(percents), percents)
check("more than one step", len(set(percents)) > 2, percents)
check("converted file written", os.path.getsize(out_txt) == 82 * 200000)

# --- Quit from a second connection while the conversion runs ---------------
os.remove(out_txt)
events.log = []
events.quit_at_percent = 50
status = command(r'GetText A:BIG.DAT "X:%s"' % out_txt.replace("/", "\\"))
percents = [e[1] for e in events.log if e[0] == "percent"]
check("Quit answered 0", getattr(events, "quit_result", None) == 0)
check("cancelled conversion returns 255", status == 255, status)
check("code 9003", int(hx.GetLastHxErrorCode()) == 9003, hx.GetLastHxErrorCode())
check("no 100 after the cancel", 100 not in percents, percents[-3:])

# --- a question left unanswered ends with Quit -------------------------------
events.log = []
events.hold_box = True
status = command("/DiskChange /WindowClose iList A:")
check("held start prompt + Quit: the start is cancelled (4)", status == 4, status)
check("... closed with Cancel", ("boxclosed", 2) in events.log, events.log)
events.hold_box = None
events.held[0](0)  # the late answer goes nowhere

# --- script documents -----------------------------------------------------
doc = os.path.join(scratch, "job.ZQ5")
with open(doc, "wb") as f:
    f.write(b"200:200\n1\n0\ncLoad\thost.cct\n"
            b"/NoWindowDisplay\t/WindowClose\t/AfterWait\t0\t/NoTitle/\tGetText\t%1\t%2\n")
doc_out = os.path.join(scratch, "doc.txt")
events.log = []
check("a document with placeholders left is refused (255)", command('"%s"' % doc) == 255)
check("... as a format error shown to the client",
      any(e[0] == "box" and e[2].startswith("ファイル形式が違う為、読み込めません．") and doc in e[2]
          for e in events.log), events.log)
check("... and nothing converted", not os.path.exists(doc_out))
status = command('"%s" -H A:A1.DAT -W "X:%s"' % (doc, doc_out.replace("/", "\\")))
check("the document with -H and -W runs (0)", status == 0, (status, hx.GetLastMessage(), events.log[-4:]))
check("... and writes the Windows file", os.path.exists(doc_out) and os.path.getsize(doc_out) == 82 * 10)

# --- callbacks belong to their caller -----------------------------------------
other_bus = dbus.bus.BusConnection(dbus.bus.BUS_SESSION)
other = dbus.Interface(other_bus.get_object(NAME, "/HxCmd"), IFACE)
check("another client cannot Unadvise my callback", int(other.Unadvise(cookie)) == 255)
try:
    other.Advise("/x", "not an interface")
    check("a bad interface name is refused", False)
except dbus.DBusException as e:
    check("a bad interface name is refused", e.get_dbus_name() == "org.freedesktop.DBus.Error.InvalidArgs",
          e.get_dbus_name())
other_cookie = int(other.Advise("/nothing/here", "Test.Missing"))
other_bus.set_exit_on_disconnect(False)  # libdbus would end this process
other_bus.close()
events.log = []
check("a vanished client's callback does not stop a run", command("/DiskChange /WindowClose iList A:") == 0)
check("Unadvise of my own callback", int(hx.Unadvise(cookie)) == 0)
check("... only once", int(hx.Unadvise(cookie)) == 255)
events.log = []
command("iList A:")
check("no events after Unadvise", events.log == [], events.log)

# --- the other methods -----------------------------------------------------
check("SetOwnerWindow 0 clears and returns 255", int(hx.SetOwnerWindow(0)) == 255)
check("SetOwnerWindow keeps a handle", int(hx.SetOwnerWindow(0x4200007)) == 0)
check("SetCurrentDirectory to the scratch folder", int(hx.SetCurrentDirectory(scratch)) == 0)
check("GetCurrentDirectory tells it", str(hx.GetCurrentDirectory()) == os.path.realpath(scratch),
      hx.GetCurrentDirectory())
check("SetCurrentDirectory to nowhere gives ENOENT", int(hx.SetCurrentDirectory(scratch + "/none")) == 2)
check("SelectWFile without a display is empty", str(hx.SelectWFile("", "", "", 0)) == "")
check("GetInstallDirectory has no trailing separator",
      str(hx.GetInstallDirectory()) == os.environ["ZQ_HOME"].rstrip("/"), hx.GetInstallDirectory())

print("failures:", failures)
sys.exit(min(failures, 100))
