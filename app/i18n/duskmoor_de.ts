<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>OpenDialog</name>
    <message>
        <location filename="../teditor.cpp" line="48"/>
        <source>Open savegame...</source>
        <translation>Öffne Spielstand...</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="53"/>
        <source>Duskmoor savegame</source>
        <translation>Duskmoor-Spielstand</translation>
    </message>
</context>
</TS>
