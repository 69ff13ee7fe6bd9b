#!/usr/bin/env python3
"""drawn-text.py [--needs-display] OUT_DIR SAVEGAME PROGRAM [ARG...]: runs PROGRAM [ARG...] OUT_DIR
SAVEGAME (duskmoor-drawn-text, through Wine for the Windows build), which
leaves sheets of the window's texts as drawn, and reads each sheet back with
tesseract, each cut enlarged in several ways. Every letter a text holds must
come back from one of them, with its punctuation: a letter the font engine
leaves out, or a label drawn over, fails.

OCR mistakes are forgiven where a letter is read as another (letters are
compared by their look: I, l, 1 and | alike; O and 0; full stop, comma, colon
and semicolon) or where something is read that is not there, never where a
letter drawn is not read."""
import difflib
import os
import re
import subprocess
import sys

LOOK_ALIKE = str.maketrans({
    "I": "l", "1": "l", "|": "l", "i": "l", "]": "l", "[": "l", "j": "l",
    "0": "o", "O": "o", "Q": "o", "D": "o",
    ",": ".", ":": ".", ";": ".",
    "5": "s", "S": "s",
    "8": "b", "B": "b",
    "’": "'", "‘": "'", "`": "'",
    "—": "-", "–": "-",
})
# Context shown either side of a letter not read back.
CONTEXT = 12


def compact(text):
    """A text as compared: without blanks (OCR joins and splits words) and
    rules (a line of equals signs, a frame's line read as dashes), letters by
    their look with case set aside, a run of one punctuation mark as one (OCR
    reads "!!" as "!")."""
    text = re.sub(r"[-_=~—–]{2,}", "", "".join(text.split()))
    text = text.translate(LOOK_ALIKE).lower().translate(LOOK_ALIKE)
    return re.sub(r"([^0-9a-zäöüß])\1+", r"\1", text)


def missing(expected, read):
    """The places where letters drawn were not read back: what OCR left out
    or read as fewer letters. A letter read as another is forgiven, and so is
    one read that was not drawn (a speck, a frame's corner)."""
    drawn, seen = compact(expected), compact(read)
    places = []
    matcher = difflib.SequenceMatcher(None, drawn, seen, autojunk=False)
    for op, d1, d2, s1, s2 in matcher.get_opcodes():
        if op in ("delete", "replace") and d2 - d1 > s2 - s1:
            places.append(f"{drawn[max(0, d1 - CONTEXT):d1]}[{drawn[d1:d2]}]{drawn[d2:d2 + CONTEXT]}"
                          f" read as [{seen[s1:s2]}]")
    return places


def ocr(images, listing):
    """The text tesseract reads from each image, each one line, in one run over all of them."""
    with open(listing, "w", encoding="utf-8") as file:
        file.write("".join(image + "\n" for image in images))
    result = subprocess.run(["tesseract", listing, "-", "--psm", "7", "-l", "eng"],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"drawn-text: tesseract failed: {result.stderr.strip()}")
    # Pages end with a form feed.
    read = result.stdout.split("\f")[:len(images)]
    if len(read) != len(images):
        sys.exit(f"drawn-text: tesseract read {len(read)} of {len(images)} images")
    return read


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--needs-display"]:
        arguments.pop(0)
        if not os.environ.get("DISPLAY"):
            why = "the Windows platform under Wine needs an X display (DISPLAY)"
            # Where every test must run (CI), one that cannot fails.
            if os.environ.get("DUSKMOOR_REQUIRE_ALL") == "1":
                sys.exit(f"drawn-text: DUSKMOOR_REQUIRE_ALL=1, but {why}")
            print(f"drawn-text: skipped: {why}")
            sys.exit(77)
    if len(arguments) < 3:
        sys.exit("usage: drawn-text.py [--needs-display] OUT_DIR SAVEGAME PROGRAM [ARG...]")
    out, savegame, program = arguments[0], arguments[1], arguments[2:]
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    # Its own faults (the error box's font) are told with the sheets' below.
    drawn = subprocess.run(program + [out, savegame], timeout=600, check=False)
    faults = [] if drawn.returncode == 0 else [f"the program ended with status {drawn.returncode}\n"]
    sheets = sorted(name[:-4] for name in os.listdir(out) if name.endswith(".txt"))
    if len(sheets) != 7:
        sys.exit(f"drawn-text: {len(sheets)} sheets, not the six pages and the error box: {sheets}\n"
                 + "".join(faults))
    for sheet in sheets:
        with open(os.path.join(out, sheet + ".txt"), encoding="utf-8") as file:
            expected = file.read().splitlines()
        ways = sorted(name.rsplit("-", 1)[1][:-4] for name in os.listdir(out)
                      if name.startswith(sheet + "-0-") and name.endswith(".png"))
        images = [os.path.join(out, f"{sheet}-{i}-{way}.png") for i in range(len(expected)) for way in ways]
        read = ocr(images, os.path.join(out, sheet + ".list"))
        with open(os.path.join(out, sheet + ".ocr"), "w", encoding="utf-8") as file:
            for i, drawn in enumerate(expected):
                seen = read[i * len(ways):(i + 1) * len(ways)]
                file.write(drawn + "".join(f"\t{' '.join(text.split())}" for text in seen) + "\n")
                # One way read whole is enough.
                places = [missing(drawn, text) for text in seen]
                if all(places):
                    faults.append(f"{sheet}: drawn but not read back in any way: {places[-1][0]}\n")
    if faults:
        sys.exit("drawn-text: text drawn incompletely (sheets and OCR in "
                 f"{out}):\n" + "".join(faults))
    print(f"drawn-text: every letter of {len(sheets)} sheets read back")


if __name__ == "__main__":
    main()
