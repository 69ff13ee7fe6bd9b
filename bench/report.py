#!/usr/bin/env python3
"""Turns Google Benchmark JSON (with repetitions) into bench/RESULTS.md tables:
each measurement beside its floor from the same run, with the ratio."""
import json
import statistics
import sys

NAMES = {
    "BM_Load": ("Load (`ReadSavegame` into a plain sheet)", "one `read()` into a fresh huge-page buffer"),
    "BM_Save": ("Save, +2 Strength (`WriteSavegame`: lock, new file, backup, last look, rename)",
                "the grown bytes written once to a new file, one `fsync`, the old file linked as the backup, "
                "one `rename` over the savegame, one `fsync` of the folder"),
    "BM_Searches": ("The seven name searches", "one `memchr` scan for an absent byte"),
}


def size_label(n):
    n = int(n)
    for unit, div in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= div and n % div == 0:
            return f"{n // div} {unit}"
    return f"{n} B"


def fmt(ms):
    return f"{ms:.3f}" if ms < 10 else f"{ms:.1f}"


def main(path):
    runs = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        base, size = b["name"].split("/")[:2]
        runs.setdefault((base, size), []).append(b["real_time"])  # in ms
    out = ["| What | Size | Ours, ms (min / median / max) | Floor, ms (min / median / max) | Ratio (min / median / max) |",
           "|---|---|---|---|---|"]
    pairs = [(base, title, base + "Floor") for base, (title, _) in NAMES.items()]
    for base, title, floorName in pairs:
        sizes = sorted({s for (b, s) in runs if b == base}, key=int)
        for size in sizes:
            ours = runs[(base, size)]
            floor = runs.get((floorName, size))
            if not floor:
                continue
            ratios = [o / f for o, f in zip(ours, floor)]
            cell = lambda xs: " / ".join(fmt(x) for x in (min(xs), statistics.median(xs), max(xs)))
            rcell = " / ".join(f"{x:.2f}" for x in (min(ratios), statistics.median(ratios), max(ratios)))
            out.append(f"| {title} | {size_label(size)} | {cell(ours)} | {cell(floor)} | {rcell} |")
    out.append("")
    out.append("Floors, measured in the same run:")
    for base, (title, floor) in NAMES.items():
        out.append(f"- {title}: {floor}.")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
