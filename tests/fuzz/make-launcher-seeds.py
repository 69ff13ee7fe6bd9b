#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets for the launchers' files into
tests/fuzz/corpus/<target>/ (run by hand after a change of what is read):
the YAML of Lutris and Bottles by PyYAML, as those launchers write it;
Heroic's JSON by Python's json; Steam's KeyValues, text and binary, Wine's
system.reg and our prefix cache from their formats' descriptions."""
import json
import os
import struct
import sys

import yaml

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def lutris(prefix, name="Duskmoor"):
    return {"game": {"exe": prefix + "/drive_c/Games/Duskmoor/DUSK.EXE", "prefix": prefix},
            "game_slug": "duskmoor", "name": name, "runner": "wine",
            "system": {"env": {"DXVK_HUD": "0"}}, "wine": {"version": "lutris-7.2-2"}}


def yaml_seeds():
    dump = lambda d: yaml.safe_dump(d, default_flow_style=False)
    put("yaml", "lutris-plain", dump(lutris("/home/p/Games/duskmoor")))
    put("yaml", "lutris-non-ascii", dump(lutris("/home/jürgen/Games/Düstermoor", "Düstermoor – Rückkehr")))
    put("yaml", "lutris-long", dump(lutris("/mnt/" + "/".join(["Ein sehr langer Ordnername"] * 6))))
    put("yaml", "bottle", dump({"Name": "Duskmoor", "Arch": "win64", "Environment": "Gaming",
                                "Parameters": {"dxvk": True, "sync": "fsync"}, "Path": "Duskmoor",
                                "Programs": {"abc": {"name": "DUSK.EXE", "path": "C:\\Games\\DUSK.EXE"}}}))
    put("yaml", "flow", yaml.safe_dump(lutris("/p/flow"), default_flow_style=True))
    # Anchors, aliases and merges, which PyYAML writes for shared values
    # and a player may write by hand.
    shared = {"prefix": "/home/p/Games/shared"}
    put("yaml", "anchors", dump({"defaults": shared, "game": shared}))
    put("yaml", "merge", "base: &b {prefix: /p/base, exe: x.exe}\ngame:\n  <<: *b\n  prefix: /p/own\n")


def vdf(pairs, depth=0):
    out = ""
    tab = "\t" * depth
    for key, value in pairs:
        if isinstance(value, list):
            out += f'{tab}"{key}"\n{tab}{{\n' + vdf(value, depth + 1) + f"{tab}}}\n"
        else:
            out += f'{tab}"{key}"\t\t"{value}"\n'
    return out


def vdf_seeds():
    put("vdf", "libraryfolders", vdf([("libraryfolders", [
        ("0", [("path", "/home/p/.local/share/Steam"), ("label", ""), ("apps", [("1000", "123")])]),
        ("1", [("path", "/mnt/games/SteamLibrary")])])]))
    put("vdf", "libraryfolders-old", vdf([("LibraryFolders", [("TimeNextStatsReport", "1"), ("1", "/mnt/x")])]))
    put("vdf", "appmanifest", vdf([("AppState", [("appid", "1000"), ("name", "Duskmoor"),
                                                  ("installdir", "Duskmoor")])]))
    put("vdf", "comments-and-conditions", '// made by hand\n"a"\n{\n\t"b" "c" [$WIN32]\n\t"d" { }\n}\n')


def binary_vdf(entries):
    out = b""
    for key, value in entries:
        k = key.encode() + b"\0"
        if isinstance(value, list):
            out += b"\x00" + k + binary_vdf(value) + b"\x08"
        elif isinstance(value, int):
            out += b"\x02" + k + struct.pack("<I", value)
        elif isinstance(value, float):
            out += b"\x03" + k + struct.pack("<f", value)
        else:
            out += b"\x01" + k + value.encode() + b"\0"
    return out


def binary_vdf_seeds():
    shortcut = lambda i, name: (str(i), [("appid", 0x80000000 + i), ("AppName", name), ("Exe", '"/usr/bin/wine"'),
                                         ("LastPlayTime", 1700000000), ("tags", [("0", "RPG")])])
    put("binary-vdf", "shortcuts", binary_vdf([("shortcuts", [shortcut(0, "Duskmoor"), shortcut(1, "Düstermoor")])]) + b"\x08")
    put("binary-vdf", "one", binary_vdf([("shortcuts", [shortcut(7, "x")])]) + b"\x08")


def heroic_seeds():
    put("heroic-json", "games-config", json.dumps({"abc123": {"winePrefix": "/home/p/Games/Heroic/Prefixes/Duskmoor",
                                                               "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine"},
                                                               "autoInstallDxvk": True, "language": ""}}, indent=2))
    put("heroic-json", "non-ascii", json.dumps({"Düster": {"winePrefix": "~/Games/Düstermoor 🎮", "x": [1, 2.5e3, None]}}))


KEY = ('[Software\\\\Wow6432Node\\\\Corvant\\\\DUSKMOOR] 1700000000\n#time=1d9e3b2a1c4f5e6\n'
       '"INSTALL_PATH"="C:\\\\Games\\\\Duskmoor"\n"Version"=dword:00000001\n')
HEAD = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"


def system_reg_seeds():
    put("system-reg", "key", HEAD + "[Software\\\\Classes] 1700000000\n@=\"x\"\n\n" + KEY)
    put("system-reg", "key-32", HEAD + KEY.replace("Wow6432Node\\\\", ""))
    put("system-reg", "hex-value", HEAD + '[Software\\\\Corvant\\\\DUSKMOOR] 1\n"INSTALL_PATH"=hex(2):43,00,3a,00,5c,00,00,00\n')
    put("system-reg", "escapes", HEAD + '[Software\\\\Corvant\\\\DUSKMOOR] 1\n"INSTALL_PATH"="D:\\\\D\\xfcster\\"moor\\"\\\\\\n"\n')
    put("system-reg", "continued-line", HEAD + '[Software\\\\Corvant\\\\DUSKMOOR] 1\n"INSTALL_PATH"=hex(1):43,00,3a,00,\\\n  5c,00,00,00\n')


def prefix_cache_seeds():
    put("prefix-cache", "two", "duskmoor prefix cache 2\n"
        "/home/p/.wine/system.reg\t2049\t1234\t100000\t1700000000000000000\t1700000000000000001\t3\tC:\\\\Games\\\\Duskmoor\n"
        "/home/p/pfx/system.reg\t2049\t99\t5\t1\t2\t4\tthe value is not\\ttext\n")
    put("prefix-cache", "older", "duskmoor prefix cache 1\n/p/system.reg\t10\t20\t0\t\n")


yaml_seeds()
vdf_seeds()
binary_vdf_seeds()
heroic_seeds()
system_reg_seeds()
prefix_cache_seeds()
