#!/usr/bin/env python3
"""What Orca speaks of the running editor, from Orca's debug log.

Run by screen-reader-speech.sh inside a D-Bus session on a display of its
own, with Orca started on a debug log. Starts the editor on a copy of the
demo savegame, moves through it with keys as a player would (xdotool), and
waits after each key for what Orca says of it, in its log's
"SPEECH OUTPUT" lines: the window as a frame with its title, the page tabs,
each field as whose and what with its whole value, a Rest button, a save's
note and an error box's reason. The expected values come from
duskmoor-save's reading of the same file and from the folder, not from the
window's code.
"""
import atexit
import json
import os
import re
import subprocess
import sys
import time

# Only a guard against a hang: every wait ends as soon as Orca has spoken.
GUARD_SECONDS = 90
CHARACTERS = {1: "Fighter", 2: "Thief", 3: "Monk", 4: "Mage"}
# The first fields of a character page in their focus order, and then its
# Rest button.
FIRST_FIELDS = [("EP", "Experience points"), ("GC", "Gold coins"), ("FO", "Food"), ("DR", "Drinks")]
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)? ?\{")
# What Orca says when the focus lands on a control.
FOCUS = re.compile(r"( push button| text| page tab| page tab list)\.$")


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


class Speech:
    """Orca's utterances, read from its debug log as it writes them."""

    def __init__(self, log):
        self.log = log
        self.offset = 0
        self.partial = ""
        self.said = []
        self.heard = 0  # what the test has already waited for

    def _read(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                f.seek(self.offset)
                chunk = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        lines = (self.partial + chunk).split("\n")
        self.partial = lines.pop()
        for line in lines:
            m = SPOKEN.search(line)
            if m:
                self.said.append(m.group(1))

    def wait(self, what, matches):
        """The first utterance from here on that `matches`; the ones before
        it are passed over."""
        deadline = time.monotonic() + GUARD_SECONDS
        while True:
            self._read()
            for i in range(self.heard, len(self.said)):
                if matches(self.said[i]):
                    self.heard = i + 1
                    return self.said[i]
            if time.monotonic() > deadline:
                fail(f"Orca never said {what}; it said, from the last step on: {self.said[self.heard:]}")
            time.sleep(0.05)

    def wait_for(self, text):
        return self.wait(repr(text), lambda said: said == text)

    def next_focus(self):
        return self.wait("where the focus went", lambda said: FOCUS.search(said) is not None)


def orca_running():
    """Whether the Orca the script started still runs (a zombie counts as ended)."""
    pid = os.environ.get("DUSKMOOR_ORCA_PID")
    if not pid:
        return True
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def orca_listens():
    """Waits until Orca has asked the accessibility registry for windows'
    activation, so that it hears the editor's window open."""
    from gi.repository import Gio, GLib

    deadline = time.monotonic() + GUARD_SECONDS
    seen = None
    while True:
        try:
            session = Gio.bus_get_sync(Gio.BusType.SESSION)
            address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                        GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
            bus = Gio.DBusConnection.new_for_address_sync(
                address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            events = bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                   "GetRegisteredEvents", None, None, Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
            seen = events
            if any("window:activate" in str(event).lower() for event in events):
                return
        except GLib.Error as error:
            seen = error  # the accessibility bus is still starting
        if not orca_running():
            with open(os.path.join(sys.argv[1], "orca.out"), errors="replace") as out:
                fail("Orca ended before it listened for windows (is another Orca of this user running?): "
                     + out.read().strip())
        if time.monotonic() > deadline:
            fail(f"Orca never listened for windows on the accessibility bus: {seen}")
        time.sleep(0.1)


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


# What Orca echoes of a key before it says where the focus went.
ECHO = {"Tab": "tab ", "shift+Tab": "left shift "}


def press_until(speech, keys, expected, limit=12):
    """Presses `keys` until Orca announces `expected` as the focus: each time
    the focus it names after its echo of the key, not one it named before."""
    for _ in range(limit):
        key(keys)
        speech.wait_for(ECHO[keys])
        if speech.next_focus() == expected:
            return
    fail(f"{keys} never brought the focus to '{expected}'")


def main():
    work, editor, save = sys.argv[1:4]
    savegame = os.path.join(work, "demo.sav")
    speech = Speech(os.path.join(work, "orca.log"))
    orca_listens()

    shown = json.loads(subprocess.run([save, "show", "--json", savegame], check=True, capture_output=True,
                                      text=True).stdout)
    with open(os.path.join(work, "editor.log"), "w") as log:
        running = subprocess.Popen([editor, "-platform", "xcb", savegame], stdout=log, stderr=subprocess.STDOUT)
    atexit.register(running.kill)

    # The window, a frame with its title, opens on the player's page with the
    # focus on its page tabs. (The editor starts once Orca listens, so Orca
    # hears that focus, and says it before any key is pressed.)
    speech.wait_for(f"Duskmoor - {shown['title']} frame.")
    player = CHARACTERS[shown["playerSlot"]]
    speech.wait_for(f"{player} page tab list.")
    key("Left")
    speech.wait_for("Fighter page tab.")

    # Each field: whose and what, then every digit of its value.
    for code, meaning in FIRST_FIELDS:
        key("Tab")
        speech.wait_for(f"Fighter, {meaning} text.")
        value = shown["fields"][f"Fighter.{code}"]
        said = speech.wait(f"the value {value}", lambda s: s.endswith(" selected."))
        if said != f"{value} selected.":
            fail(f"Fighter.{code} holds {value}, but Orca said '{said}'")
    # The days come before the Rest that reads them.
    key("Tab")
    speech.wait_for("Fighter, Days to rest text.")
    speech.wait("the days", lambda s: s.endswith(" selected."))
    key("Tab")
    speech.wait_for("Rest the Fighter push button.")

    # Rest says what it changed.
    key("space")
    speech.wait_for("notification Fighter rested.")
    rested = speech.wait("what Rest changed", lambda s: s.startswith("CO "))
    if not re.fullmatch(r"CO \d+ to \d+\.?", rested):
        fail(f"Rest was told as '{rested}'")

    # A save: the note that it went through, with the backup it made.
    press_until(speech, "shift+Tab", "Save push button.")
    key("space")
    speech.wait_for("notification Saved.")
    kept = speech.wait("the backup's name", lambda s: s.startswith("The savegame as it was is kept as "))
    backup = kept[len("The savegame as it was is kept as "):].rstrip(".")
    if not re.fullmatch(r"demo\.sav\.\d{8}T\d{6}Z-[0-9a-f]{8}-\d+\.bak", backup) or not os.path.isfile(
            os.path.join(work, backup)):
        fail(f"Orca named the backup '{backup}', which is not in {sorted(os.listdir(work))}")

    # An error box: the reason, as the command line gives it for the same file.
    missing = os.path.join(work, "gone.sav")
    told = subprocess.run([save, "show", missing], capture_output=True, text=True)
    reason = told.stderr.strip().removeprefix("duskmoor-save: ")
    if told.returncode == 0 or not reason:
        fail(f"duskmoor-save showed '{missing}' without an error")
    press_until(speech, "shift+Tab", "Load push button.")
    key("space")
    speech.wait_for("File name: text.")
    subprocess.run(["xdotool", "type", "--delay", "20", missing], check=True)
    # Return only once Orca has echoed the name to its end: a box that opens
    # while Orca still echoes keys is presented by its focus alone.
    echoed = []

    def name_echoed(said):
        echoed.append(said)
        del echoed[:-4]
        return echoed == ["dot ", "s ", "a ", "v "]

    speech.wait("the echo of the file name typed", name_echoed)
    key("Return")
    speech.wait("the error box as an alert", lambda s: s.startswith("alert "))
    said = speech.wait("the error's reason", lambda s: s != "" and not FOCUS.search(s))
    if reason not in said:
        fail(f"the error box was read as '{said}', without its reason '{reason}'")
    key("Return")
    speech.wait_for(f"Duskmoor - {shown['title']} frame.")

    # No noise: a field left by Tab does not say its selection went, and
    # the bar's return to its start is not told.
    for noise in ("Text unselected", "0 percent"):
        if any(noise in said for said in speech.said):
            fail(f"Orca said '{noise}': " + "; ".join(speech.said))
    print("ok: Orca said:\n  " + "\n  ".join(speech.said))


if __name__ == "__main__":
    main()
