#!/usr/bin/env python3
"""Makes the home folders the discovery rows of scripts/bench run on.

  discovery-homes.py FOLDER
    FOLDER/home-N for N in 10, 100, 1000: N Steam prefixes, a tenth of them
    holding the game's key, each with a system.reg of some 100 KiB (a
    prefix's is a few hundred KiB to a few MiB) and one savegame;
    FOLDER/home-keyed-300: 300 Steam prefixes that all hold the game's key,
    for the Load dialog's sidebar, and FOLDER/home-empty, its floor;
    FOLDER/home-lines: one Wine prefix whose system.reg is 64 MiB of short
    lines with the game's key at its end.
Homes already made are left as they are."""
import os
import sys

KEY = ('[Software\\\\Wow6432Node\\\\Corvant\\\\DUSKMOOR] 1700000000\n'
       '"INSTALL_PATH"="C:\\\\Games\\\\Duskmoor"\n')
HEAD = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"


def filler(size):
    lines, n = [], 0
    while size > 0:
        line = f'[Software\\\\Classes\\\\CLSID\\\\{{{n:08X}-0000-0000-C000-000000000046}}] 1700000000\n@="Component {n}"\n\n'
        lines.append(line)
        size -= len(line)
        n += 1
    return "".join(lines)


def prefix(path, with_key, registry_body):
    os.makedirs(os.path.join(path, "drive_c/Games/Duskmoor/SAVE"), exist_ok=True)
    os.makedirs(os.path.join(path, "dosdevices"), exist_ok=True)
    link = os.path.join(path, "dosdevices/c:")
    if not os.path.islink(link):
        os.symlink("../drive_c", link)
    with open(os.path.join(path, "system.reg"), "w") as f:
        f.write(HEAD + registry_body + (KEY if with_key else ""))
    if with_key:
        with open(os.path.join(path, "drive_c/Games/Duskmoor/SAVE/SAVE1.sav"), "wb") as f:
            f.write(bytes(9492))


def main():
    root = sys.argv[1]
    body = filler(100 << 10)
    for count in (10, 100, 1000):
        home = os.path.join(root, f"home-{count}")
        if os.path.isdir(home):
            continue
        for i in range(count):
            prefix(os.path.join(home, f".local/share/Steam/steamapps/compatdata/{1000 + i}/pfx"), i % 10 == 0, body)
        os.makedirs(os.path.join(home, ".cache"), exist_ok=True)
    home = os.path.join(root, "home-keyed-300")
    if not os.path.isdir(home):
        for i in range(300):
            prefix(os.path.join(home, f".local/share/Steam/steamapps/compatdata/{1000 + i}/pfx"), True, filler(4 << 10))
        os.makedirs(os.path.join(home, ".cache"), exist_ok=True)
    os.makedirs(os.path.join(root, "home-empty"), exist_ok=True)
    home = os.path.join(root, "home-lines")
    if not os.path.isdir(home):
        with_lines = "".join(f";{i}\n" for i in range(64 << 20 >> 3))  # eight bytes a line
        prefix(os.path.join(home, ".wine"), True, with_lines[: 64 << 20] + "\n")
        os.makedirs(os.path.join(home, ".cache"), exist_ok=True)


main()
