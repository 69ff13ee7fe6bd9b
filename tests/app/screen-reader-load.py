#!/usr/bin/env python3
"""What Orca speaks of the Load dialog, from Orca's debug log.

Run by screen-reader-speech.sh as screen-reader-speech.py is, in a home
with a Wine prefix whose registry names the game and whose SAVE folder holds
one savegame, and Steam's prefix of the game beside it. The dialog starts
in that SAVE folder; Orca must name the file there when the file list gets
the focus, and in the sidebar each found place by the name the editor gives
it ("Wine (~/.wine)", "Steam: Duskmoor") as the arrow keys reach it.
"""
import atexit
import importlib.util
import os
import re
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.realpath(__file__))
source = importlib.util.spec_from_file_location("speech", os.path.join(here, "screen-reader-speech.py"))
speech_test = importlib.util.module_from_spec(source)
source.loader.exec_module(speech_test)
Speech, fail, key, orca_listens = speech_test.Speech, speech_test.fail, speech_test.key, speech_test.orca_listens

WINE_PLACE = "Wine (~/.wine)"
STEAM_PLACE = "Steam: Duskmoor"


def make_wine_prefix(prefix, savegame):
    """A prefix as Wine lays it out as far as the editor reads it: drive C:
    as a link, the game's key in system.reg, and its SAVE folder, with
    `savegame` in it if one is named."""
    save = os.path.join(prefix, "drive_c", "Games", "Duskmoor", "SAVE")
    os.makedirs(save)
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
    with open(os.path.join(prefix, "system.reg"), "w", newline="\n") as reg:
        reg.write("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
                  "[Software\\\\Wow6432Node\\\\Corvant\\\\DUSKMOOR] 1700000000\n#time=1d9f0e0e0e0e0e0\n"
                  "\"INSTALL_PATH\"=\"C:\\\\Games\\\\Duskmoor\"\n")
    if savegame:
        shutil.copyfile(savegame, os.path.join(save, "SAVE1.sav"))
    return save


def make_steam_game(home):
    """Proton's prefix of the game in Steam's library, which the library's
    manifest names."""
    steamapps = os.path.join(home, ".local", "share", "Steam", "steamapps")
    make_wine_prefix(os.path.join(steamapps, "compatdata", "1234", "pfx"), None)
    with open(os.path.join(steamapps, "appmanifest_1234.acf"), "w") as manifest:
        manifest.write('"AppState"\n{\n\t"appid"\t\t"1234"\n\t"name"\t\t"Duskmoor"\n}\n')


def main():
    work, editor, save = sys.argv[1:4]
    savegame = os.path.join(work, "demo.sav")
    folder = make_wine_prefix(os.path.join(os.environ["HOME"], ".wine"), savegame)
    make_steam_game(os.environ["HOME"])
    speech = Speech(os.path.join(work, "orca.log"))
    orca_listens()

    with open(os.path.join(work, "editor.log"), "w") as log:
        # Only this home's prefix: none named by the calling environment.
        env = {k: v for k, v in os.environ.items() if k != "WINEPREFIX"}
        running = subprocess.Popen([editor, "-platform", "xcb", savegame], stdout=log, stderr=subprocess.STDOUT,
                                   env=env)
    atexit.register(running.kill)
    speech.wait("the window", lambda s: s.startswith("Duskmoor - ") and s.endswith(" frame."))
    speech.wait("the page tabs", lambda s: s.endswith(" page tab list."))

    speech_test.press_until(speech, "shift+Tab", "Load push button.")
    key("space")
    speech.wait_for("File name: text.")

    # The file list: its one file named as the focus lands there.
    files = sorted(os.listdir(folder))
    focus = re.compile(r" (tree|list|text|push button|combo box)\.?$")
    for _ in range(12):
        key("shift+Tab")
        said = speech.wait("where the focus went", lambda s: focus.search(s) is not None)
        if said.endswith(("tree", "tree.", "list", "list.")):
            break
    else:
        fail("shift+Tab never brought the focus to the file list")
    said = speech.wait(f"the file {files[0]}", lambda s: files[0] in s or focus.search(s) is not None)
    if files[0] not in said:
        fail(f"the file list of a folder holding only {files[0]} got the focus, and Orca named no file: '{said}'")

    # The sidebar: the place of the folder shown, then the one above it and
    # back down, each by its name.
    key("shift+Tab")
    speech.wait("the sidebar", lambda s: s.startswith("Sidebar"))
    speech.wait(f"the place '{WINE_PLACE}'", lambda s: s.startswith(WINE_PLACE))
    key("Down")
    speech.wait(f"the place '{STEAM_PLACE}'", lambda s: s.startswith(STEAM_PLACE))
    key("Up")
    speech.wait(f"the place '{WINE_PLACE}' again", lambda s: s.startswith(WINE_PLACE))
    key("Up")
    above = speech.wait("the place above", lambda s: s.strip() != "" and not s.startswith(WINE_PLACE))
    key("Down")
    speech.wait(f"the place '{WINE_PLACE}' once more", lambda s: s.startswith(WINE_PLACE))
    key("Escape")
    speech.wait("the window again", lambda s: s.startswith("Duskmoor - ") and s.endswith(" frame."))
    print(f"ok: above {WINE_PLACE} Orca named '{above}'; Orca said:\n  " + "\n  ".join(speech.said))


if __name__ == "__main__":
    main()
