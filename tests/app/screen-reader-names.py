#!/usr/bin/env python3
"""What a screen reader finds in the running editor, through AT-SPI.

Run by screen-reader-names.sh inside a D-Bus session on a display of its own,
with the editor started on a savegame. Walks the editor's accessible tree as
a screen reader does and checks that every field and every button has the
name a player needs to tell it from the others: whose it is and what it
holds. The expected names are written here from what the window shows, not
taken from the program's tables.
"""
import sys
import time

import pyatspi

CHARACTERS = ["Fighter", "Thief", "Monk", "Mage"]
COMPANIONS = ["Hadro", "Venka"]
MAIN_STATS = [
    "Experience points", "Gold coins", "Food", "Drinks", "Days to rest", "Dexterity", "Strength",
    "Physical resistance", "Constitution", "Maximum constitution", "Intelligence", "Charisma", "Wisdom",
    "Mental power", "Maximum mental power", "Attack", "Parry",
]
COMPANION_STATS = ["Days to rest", "Constitution", "Maximum constitution"]
FIELDS = {f"{c}, {s}" for c in CHARACTERS for s in MAIN_STATS} | {f"{c}, {s}" for c in COMPANIONS for s in COMPANION_STATS}
BUTTONS = {"Load", "Save", "Rest the Fighter", "Rest the Thief", "Rest the Monk", "Rest the Mage", "Rest Hadro",
           "Rest Venka"}
OTHERS = {
    (pyatspi.ROLE_PROGRESS_BAR, "Progress of Load and Save"),
    (pyatspi.ROLE_PAGE_TAB, "Fighter"),
    (pyatspi.ROLE_PAGE_TAB, "Thief"),
    (pyatspi.ROLE_PAGE_TAB, "Others"),
    (pyatspi.ROLE_PAGE_TAB, "Help"),
}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def editor_application(deadline):
    """The editor as the desktop's accessibility registry lists it."""
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name.startswith("duskmoor-editor"):
                return app
        time.sleep(0.2)
    fail("the editor never appeared on the accessibility bus")


def walk(node, found, depth=0):
    if node is None or depth > 40:
        return
    found.append(node)
    for child in node:
        walk(child, found, depth + 1)


def main():
    deadline = time.monotonic() + 60
    app = editor_application(deadline)
    # The window's controls are there once it has shown itself.
    while True:
        nodes = []
        walk(app, nodes)
        fields = [n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT and n.name != "Help and limits"]
        if len(fields) >= len(FIELDS) or time.monotonic() > deadline:
            break
        time.sleep(0.2)

    problems = []
    names = [f.name for f in fields]
    for name in sorted(FIELDS - set(names)):
        problems.append(f"no field is called '{name}'")
    for name in sorted(set(n for n in names if names.count(n) > 1)):
        problems.append(f"{names.count(name)} fields are called '{name}'")
    for name in sorted(set(names) - FIELDS):
        problems.append(f"a field is called '{name}', which names no statistic")
    for field in fields:
        if field.name in FIELDS and not field.description:
            problems.append(f"'{field.name}' has no description")
        labelled = [r for r in field.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        if field.name in FIELDS and not labelled:
            problems.append(f"'{field.name}' has no label tied to it")

    buttons = [n.name for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    for name in sorted(BUTTONS - set(buttons)):
        problems.append(f"no button is called '{name}'")
    for name in sorted(set(b for b in buttons if buttons.count(b) > 1)):
        problems.append(f"{buttons.count(name)} buttons are called '{name}'")
    for name in buttons:
        if not name:
            problems.append("a button has no name")

    seen = {(n.getRole(), n.name) for n in nodes}
    for role, name in sorted(OTHERS - seen, key=str):
        problems.append(f"no {role} called '{name}'")
    portraits = {n.name for n in nodes if n.name.startswith("Portrait of the ")}
    if portraits != {f"Portrait of the {c}" for c in CHARACTERS}:
        problems.append(f"the portraits are named {sorted(portraits)}")

    if problems:
        fail("\n  ".join([f"{len(problems)} problems in what a screen reader hears:"] + problems))
    print(f"ok: {len(fields)} fields, {len(buttons)} buttons, the bar, the pages and the portraits named")


if __name__ == "__main__":
    main()
