#!/usr/bin/env python3
"""Writes Lutris game files into FOLDER as Lutris writes them (PyYAML's
safe_dump with block style), beside files in the other forms YAML allows
that a player may have edited by hand, and FOLDER/expected.json: for each
file, game: prefix: and the game's name: as PyYAML reads them back (null
where it is no text)."""
import json
import os
import sys

import yaml

HOME = "/home/jürgen"
LONG = "/mnt/Spiele/" + "/".join(["Ein sehr langer Ordnername"] * 4)


def lutris(prefix, exe=None, extra=None, name="Duskmoor"):
    game = {"exe": exe or prefix + "/drive_c/Games/Duskmoor/DUSK.EXE", "prefix": prefix}
    if extra:
        game.update(extra)
    return {"game": game, "game_slug": "duskmoor", "name": name, "runner": "wine",
            "script": {"files": []}, "system": {"env": {}}, "wine": {"version": "lutris-7.2-2"}}


# Written by PyYAML exactly as Lutris calls it.
DUMPED = {
    "plain": lutris("/home/p/Games/duskmoor"),
    "spaces": lutris("/home/p/Games/dusk moor"),
    "non-ascii-home": lutris(HOME + "/Games/duskmoor"),
    "non-ascii-long-exe": lutris("/home/p/Games/duskmoor", exe=HOME + LONG + "/drive_c/Düstermoor/DUSK.EXE"),
    "long-prefix": lutris("/home/p" + LONG),
    "long-non-ascii-prefix": lutris(HOME + LONG + "/Düstermoor"),
    "two-word-value": lutris("first second"),
    "quotes-and-colons": lutris("/home/p/Games/it's: \"here\" #1"),
    "looks-like-a-number": lutris("1234"),
    "looks-like-null": lutris("null"),
    "no-prefix": {"game": {"exe": "/usr/bin/true"}, "name": "Other"},
    "null-prefix": lutris(None, exe="/usr/bin/true"),
    "tab-and-newline": lutris("/home/p/Games/a\tb\nc"),
    "emoji": lutris("/home/p/Games/🎮 Duskmoor"),
    "name-non-ascii": lutris("/home/p/Games/d", name="Düstermoor – Die Rückkehr"),
    "name-long": lutris("/home/p/Games/d", name="Duskmoor " + "sehr lange Ausgabe " * 8),
    "name-quotes-and-colon": lutris("/home/p/Games/d", name="Duskmoor: \"GOG\" edition #2"),
    "name-like-a-number": lutris("/home/p/Games/d", name="1942"),
    "name-like-null": lutris("/home/p/Games/d", name="null"),
    "name-none": lutris("/home/p/Games/d", name=None),
}

# What a hand-edited file may hold, in the forms YAML allows.
WRITTEN = {
    "flow-style": "{game: {prefix: /home/p/Games/flow, exe: x.exe}, name: Duskmoor}\n",
    "anchor-and-alias": "base: &where /home/p/Games/anchored\ngame:\n  prefix: *where\n",
    "anchored-mapping": "defaults: &g\n  prefix: /home/p/Games/shared\ngame: *g\n",
    "block-literal": "game:\n  prefix: |-\n    /home/p/Games/literal\n",
    "block-folded": "game:\n  prefix: >-\n    /home/p/Games/folded\n    moor\n",
    "comments": "# Duskmoor\ngame: # the game\n  prefix: /home/p/Games/commented # not this\n",
    "crlf": "game:\r\n  prefix: /home/p/Games/crlf\r\n",
    "byte-order-mark": "\ufeffgame:\n  prefix: /home/p/Games/bom\n",
    "single-quoted": "game:\n  prefix: 'it''s /home/p'\n",
    "plain-over-lines": "game:\n  prefix: /home/p/Games/one\n    two\n",
    "explicit-document": "%YAML 1.1\n---\ngame:\n  prefix: /home/p/Games/doc\n...\n",
    "tagged-text": "game:\n  prefix: !!str 2024\n",
    "sequence-in-game": "game:\n  args:\n  - -a\n  - -b\n  prefix: /home/p/Games/after-list\n",
}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    expected = {}
    for name, config in DUMPED.items():
        text = yaml.safe_dump(config, default_flow_style=False)
        with open(os.path.join(folder, name + ".yml"), "w", encoding="utf-8") as f:
            f.write(text)
    for name, text in WRITTEN.items():
        with open(os.path.join(folder, name + ".yml"), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    for name in list(DUMPED) + list(WRITTEN):
        with open(os.path.join(folder, name + ".yml"), "rb") as f:
            data = yaml.safe_load(f)
        game = data.get("game") if isinstance(data, dict) else None
        prefix = game.get("prefix") if isinstance(game, dict) else None
        title = data.get("name") if isinstance(data, dict) else None
        expected[name + ".yml"] = {"prefix": prefix if isinstance(prefix, str) else None,
                                   "name": title if isinstance(title, str) else None}
    with open(os.path.join(folder, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, ensure_ascii=False, indent=1)


main()
