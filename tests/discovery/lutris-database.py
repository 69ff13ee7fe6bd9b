#!/usr/bin/env python3
"""Writes Lutris's database of games, FILE (pga.db), with Python's sqlite3 in
the schema Lutris gives its table `games`, holding the rows given as JSON:
  lutris-database.py FILE '[{"name": ..., "slug": ..., "configpath": ...}, ...]'"""
import json
import sqlite3
import sys

SCHEMA = """CREATE TABLE games (
    id INTEGER PRIMARY KEY,
    name TEXT, sortname TEXT, slug TEXT, installer_slug TEXT, parent_slug TEXT,
    platform TEXT, runner TEXT, executable TEXT, directory TEXT, updated DATETIME,
    lastplayed INTEGER, installed INTEGER, installed_at INTEGER, year INTEGER,
    configpath TEXT, has_custom_banner INTEGER, has_custom_icon INTEGER,
    has_custom_coverart_big INTEGER, playtime REAL, hidden INTEGER, service TEXT,
    service_id TEXT, discord_id TEXT)"""

path, rows = sys.argv[1], json.loads(sys.argv[2])
db = sqlite3.connect(path)
db.execute(SCHEMA)
for row in rows:
    db.execute("INSERT INTO games (name, slug, runner, directory, configpath, installed) VALUES (?, ?, ?, ?, ?, 1)",
               (row["name"], row["slug"], row.get("runner", "wine"), row.get("directory", ""), row["configpath"]))
db.commit()
db.close()
