<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AccessibleNames</name>
    <message>
        <location filename="../accessiblenames.cpp" line="32"/>
        <source>the %1</source>
        <translation>%1</translation>
    </message>
    <message>
        <location filename="../accessiblenames.cpp" line="148"/>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <location filename="../accessiblenames.cpp" line="156"/>
        <source>Always 0: %1 has no %2</source>
        <translation>Immer 0: %1 hat keine %2</translation>
    </message>
    <message>
        <location filename="../accessiblenames.cpp" line="159"/>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <location filename="../accessiblenames.cpp" line="185"/>
        <source>constitution and mental power</source>
        <translation>Konstitution und Geisteskraft</translation>
    </message>
    <message>
        <location filename="../accessiblenames.cpp" line="185"/>
        <source>constitution</source>
        <translation>Konstitution</translation>
    </message>
    <message>
        <location filename="../accessiblenames.cpp" line="186"/>
        <source>Rest %1</source>
        <translation>%1 rasten lassen</translation>
    </message>
    <message>
        <location filename="../accessiblenames.cpp" line="188"/>
        <source>Rests %1 for the days in Days: %2 to the maximum. Saved with Save</source>
        <translation>Lässt %1 für die Tage in Days: rasten, %2 bis zum Höchstwert. Gespeichert mit Save</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../commandline.cpp" line="14"/>
        <source>Edits the party characters of a Duskmoor savegame.</source>
        <translation>Ändert die Figuren der Gruppe eines Duskmoor-Spielstands.</translation>
    </message>
    <message>
        <location filename="../commandline.cpp" line="18"/>
        <source>The savegame (*.sav) to load at start.</source>
        <translation>Der Spielstand (*.sav), der beim Start geladen wird.</translation>
    </message>
    <message>
        <location filename="../commandline.cpp" line="24"/>
        <source>one savegame at most, not %1</source>
        <translation>höchstens ein Spielstand, nicht %1</translation>
    </message>
    <message>
        <location filename="../commandline.cpp" line="29"/>
        <source>cannot write to standard output</source>
        <translation>die Standardausgabe kann nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>DamageWarning</name>
    <message>
        <location filename="../damagewarning.cpp" line="27"/>
        <source>&apos;%1&apos; holds what the game itself never writes, so the editor may show values that are not the party&apos;s:</source>
        <translation>&apos;%1&apos; enthält, was das Spiel selbst nie schreibt, darum zeigt der Editor vielleicht Werte, die nicht die der Gruppe sind:</translation>
    </message>
    <message numerus="yes">
        <location filename="../damagewarning.cpp" line="32"/>
        <source>and %n more (see the details)</source>
        <translation>
            <numerusform>und %n weiterer (siehe Details)</numerusform>
            <numerusform>und %n weitere (siehe Details)</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../damagewarning.cpp" line="37"/>
        <source>The savegame was loaded as it is; nothing in it has been changed.</source>
        <translation>Der Spielstand wurde geladen, wie er ist; nichts darin wurde geändert.</translation>
    </message>
</context>
<context>
    <name>OpenDialog</name>
    <message>
        <location filename="../teditor.cpp" line="50"/>
        <source>Open savegame...</source>
        <translation>Öffne Spielstand...</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="56"/>
        <source>Duskmoor savegame</source>
        <translation>Duskmoor-Spielstand</translation>
    </message>
</context>
<context>
    <name>Pages</name>
    <message>
        <location filename="../pages.cpp" line="179"/>
        <source>Portrait of the %1</source>
        <translation>Bild von %1</translation>
    </message>
    <message>
        <location filename="../pages.cpp" line="190"/>
        <source>%1, purse and provisions</source>
        <translation>%1, Börse und Vorräte</translation>
    </message>
    <message>
        <location filename="../pages.cpp" line="213"/>
        <source>Others</source>
        <translation>Gefährten</translation>
    </message>
    <message>
        <location filename="../pages.cpp" line="215"/>
        <source>Picture of Hadro and Venka</source>
        <translation>Bild von Hadro und Venka</translation>
    </message>
    <message>
        <location filename="../pages.cpp" line="249"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../pages.cpp" line="252"/>
        <source>Help and limits</source>
        <translation>Hilfe und Grenzen</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <location filename="../numericedit.cpp" line="197"/>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <location filename="../numericedit.cpp" line="199"/>
        <source>&amp;Redo</source>
        <translation>Wieder&amp;herstellen</translation>
    </message>
    <message>
        <location filename="../numericedit.cpp" line="202"/>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <location filename="../numericedit.cpp" line="203"/>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <location filename="../numericedit.cpp" line="204"/>
        <source>&amp;Paste</source>
        <translation>Einf&amp;ügen</translation>
    </message>
    <message>
        <location filename="../numericedit.cpp" line="206"/>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <location filename="../numericedit.cpp" line="208"/>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>app::BackupsPage</name>
    <message>
        <location filename="../backupspage.cpp" line="60"/>
        <source>d MMMM yyyy, hh:mm:ss</source>
        <translation>d. MMMM yyyy, hh:mm:ss</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="61"/>
        <source>d MMMM yyyy, hh:mm</source>
        <translation>d. MMMM yyyy, hh:mm</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="101"/>
        <source>Backups</source>
        <translation>Sicherungen</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="105"/>
        <source>Made</source>
        <translation>Angelegt</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="105"/>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="105"/>
        <source>Title and player</source>
        <translation>Titel und Spieler</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="105"/>
        <source>Restoring it changes</source>
        <translation>Zurückholen ändert</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="107"/>
        <source>Backups of the savegame, newest first</source>
        <translation>Sicherungen des Spielstands, die neueste zuerst</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="109"/>
        <source>The backups each Save and Restore keeps, newest first, and what restoring one would change in the savegame</source>
        <translation>Die Sicherungen, die jedes Speichern und Zurückholen anlegt, die neueste zuerst, und was das Zurückholen einer davon im Spielstand ändern würde</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="117"/>
        <source>Restore...</source>
        <translation>Zurückholen...</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="120"/>
        <source>Restore this backup</source>
        <translation>Diese Sicherung zurückholen</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="121"/>
        <source>Put the chosen backup back in the savegame&apos;s place, keeping the savegame as it is now as a backup; asks first</source>
        <translation>Die gewählte Sicherung an die Stelle des Spielstands zurückholen und den Spielstand, wie er jetzt ist, als Sicherung behalten; fragt vorher</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="127"/>
        <source>Edit</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="127"/>
        <source>Loaded</source>
        <translation>Geladen</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="127"/>
        <source>Now</source>
        <translation>Jetzt</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="127"/>
        <source>Grows the file by</source>
        <translation>Vergrößert die Datei um</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="129"/>
        <source>Edits not saved yet</source>
        <translation>Noch nicht gespeicherte Änderungen</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="131"/>
        <source>What Save would write: each field changed since the Load, with its value loaded and now, and each Rest pressed</source>
        <translation>Was Save schreiben würde: jedes seit dem Laden geänderte Feld mit seinem geladenen und jetzigen Wert, und jedes gedrückte Rest</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="134"/>
        <source>Put back</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="137"/>
        <source>Put this edit back</source>
        <translation>Diese Änderung zurücksetzen</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="138"/>
        <source>Set the chosen field back to its value as loaded</source>
        <translation>Das gewählte Feld auf seinen geladenen Wert zurücksetzen</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="191"/>
        <source>Rest %1, %2</source>
        <translation>Rest %1, %2</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="191"/>
        <source>day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="191"/>
        <source>days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="215"/>
        <source>No savegame loaded.</source>
        <translation>Kein Spielstand geladen.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="241"/>
        <location filename="../backupspage.cpp" line="301"/>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="245"/>
        <source>a savegame that loads; the one there now does not: </source>
        <translation>ein Spielstand, der sich laden lässt; der jetzige lässt sich nicht laden: </translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="248"/>
        <source>the same as the savegame</source>
        <translation>dasselbe wie der Spielstand</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="250"/>
        <source>does not load: </source>
        <translation>lässt sich nicht laden: </translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="258"/>
        <source>Backup of %1</source>
        <translation>Sicherung vom %1</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="259"/>
        <source>%1
%2%3
Restoring it changes: %4</source>
        <translation>%1
%2%3
Zurückholen ändert: %4</translation>
    </message>
    <message>
        <source>Made by the editor of another computer or user: never removed, restored only when chosen</source>
        <translation>Vom Editor eines anderen Computers oder Benutzers angelegt: nie entfernt, nur zurückgeholt, wenn gewählt</translation>
    </message>
    <message>
        <source>Named as an earlier version of this editor named backups: never removed, restored only when chosen</source>
        <translation>So benannt, wie frühere Versionen dieses Editors Sicherungen benannten: nie entfernt, nur zurückgeholt, wenn gewählt</translation>
    </message>
    <message>
        <source>being worked out...</source>
        <translation>wird ermittelt …</translation>
    </message>
    <message>
        <source>This backup was not made by this editor but by the editor of another computer or user.</source>
        <translation>Diese Sicherung hat nicht dieser Editor angelegt, sondern der Editor eines anderen Computers oder Benutzers.</translation>
    </message>
    <message>
        <source>This backup was not made by this editor; it is named as earlier versions named backups.</source>
        <translation>Diese Sicherung hat nicht dieser Editor angelegt; sie ist so benannt, wie frühere Versionen Sicherungen benannten.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="271"/>
        <source>No backups of %1 yet: each Save keeps one.</source>
        <translation>Noch keine Sicherungen von %1: jedes Speichern legt eine an.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="273"/>
        <source>Backups of %1, newest first:</source>
        <translation>Sicherungen von %1, die neueste zuerst:</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="291"/>
        <source>The savegame did not load: no edits.</source>
        <translation>Der Spielstand ließ sich nicht laden: keine Änderungen.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="312"/>
        <source>A Rest is undone only by loading the savegame again</source>
        <translation>Ein Rest wird nur durch erneutes Laden des Spielstands rückgängig gemacht</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="317"/>
        <source>No edits since the Load.</source>
        <translation>Keine Änderungen seit dem Laden.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="319"/>
        <source>%1 not saved yet</source>
        <translation>%1 noch nicht gespeichert</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="319"/>
        <source>edit</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="319"/>
        <source>edits</source>
        <translation>Änderungen</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="322"/>
        <source>; Save grows the file by %1 bytes</source>
        <translation>; Speichern vergrößert die Datei um %1 Bytes</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="336"/>
        <source>Restoring it changes: %1</source>
        <translation>Zurückholen ändert: %1</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="337"/>
        <source>It %1</source>
        <translation>Sie %1</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="342"/>
        <source>Puts the backup of %1 back in the place of %2</source>
        <translation>Holt die Sicherung vom %1 an die Stelle von %2 zurück</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="360"/>
        <source>Restore %1 from the backup of %2?</source>
        <translation>%1 aus der Sicherung vom %2 zurückholen?</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="364"/>
        <source>Restoring it changes: %1.</source>
        <translation>Zurückholen ändert: %1.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="366"/>
        <source>The savegame as it is now is kept as a backup, so another restore can undo this one. The restored savegame is then loaded.</source>
        <translation>Der Spielstand, wie er jetzt ist, bleibt als Sicherung, so dass ein weiteres Zurückholen dieses rückgängig machen kann. Der zurückgeholte Spielstand wird dann geladen.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="369"/>
        <source>The edit made since the Load is lost.</source>
        <translation>Die Änderung seit dem Laden geht verloren.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="371"/>
        <source>The %1 edits made since the Load are lost.</source>
        <translation>Die %1 Änderungen seit dem Laden gehen verloren.</translation>
    </message>
    <message>
        <location filename="../backupspage.cpp" line="373"/>
        <source>Restore</source>
        <translation>Zurückholen</translation>
    </message>
</context>
<context>
    <name>app::SaveNote</name>
    <message>
        <location filename="../savenote.cpp" line="25"/>
        <location filename="../savenote.cpp" line="28"/>
        <source>Saved</source>
        <translation>Gespeichert</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="26"/>
        <source>The savegame as it was is kept as %1</source>
        <translation>Der Spielstand, wie er war, ist aufbewahrt als %1</translation>
    </message>
    <message>
        <source>The savegame was restored from %1</source>
        <translation>Der Spielstand wurde zurückgeholt aus %1</translation>
    </message>
    <message>
        <source>; the savegame as it was is kept as %1</source>
        <translation>; der Spielstand, wie er war, ist aufbewahrt als %1</translation>
    </message>
    <message>
        <source>Restored</source>
        <translation>Zurückgeholt</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>Saved. To edit,</source>
        <translation>Gespeichert. Zum Ändern</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>load it again</source>
        <translation>neu laden</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>&apos;%1&apos; holds what the window shows. Load it again to edit it.</source>
        <translation>&apos;%1&apos; enthält, was das Fenster zeigt. Zum Ändern ihn neu laden.</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>Saved. To edit, load it again</source>
        <translation>Gespeichert. Zum Ändern neu laden</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>%1 changed on disk</source>
        <translation>%1 auf der Festplatte geändert</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>&apos;%1&apos; changed on disk, perhaps by the game</source>
        <translation>&apos;%1&apos; wurde auf der Festplatte geändert, vielleicht vom Spiel</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>Load Again</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>Load Again loads it as it is now and keeps the edits made here, so that Save can write them.</source>
        <translation>Neu laden lädt ihn, wie er jetzt ist, und behält die Änderungen von hier, damit Save sie schreiben kann.</translation>
    </message>
    <message>
        <location filename="../savenote.cpp" line="0"/>
        <source>Load Again loads it as it is now.</source>
        <translation>Neu laden lädt ihn, wie er jetzt ist.</translation>
    </message>
</context>
<context>
    <name>app::TEditor</name>
    <message>
        <location filename="../teditor.cpp" line="133"/>
        <source>Open a savegame</source>
        <translation>Einen Spielstand öffnen</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="137"/>
        <source>Write the characters into the savegame, keeping a backup of it</source>
        <translation>Die Figuren in den Spielstand schreiben und eine Sicherung von ihm behalten</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="147"/>
        <source>Progress of Load and Save</source>
        <translation>Fortschritt von Load und Save</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="365"/>
        <source>Backups</source>
        <translation>Sicherungen</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="384"/>
        <source> - restored from %1</source>
        <translation> - zurückgeholt aus %1</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="386"/>
        <source>; the savegame as it was is kept as %1</source>
        <translation>; der Spielstand, wie er war, ist aufbewahrt als %1</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="524"/>
        <source>Save the changes to &apos;%1&apos; before closing?</source>
        <translation>Die Änderungen an &apos;%1&apos; vor dem Schließen speichern?</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="525"/>
        <source>Save the changes to &apos;%1&apos; before loading?</source>
        <translation>Die Änderungen an &apos;%1&apos; vor dem Laden speichern?</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="527"/>
        <source>Without saving, the edit made since the last Load is lost.</source>
        <translation>Ohne Speichern geht die Änderung seit dem letzten Laden verloren.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="528"/>
        <source>Without saving, the %1 edits made since the last Load are lost.</source>
        <translation>Ohne Speichern gehen die %1 Änderungen seit dem letzten Laden verloren.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="547"/>
        <source>The edit made since &apos;%1&apos; was saved cannot be saved until the savegame is loaded again.</source>
        <translation>Die Änderung, seit &apos;%1&apos; gespeichert wurde, kann erst gespeichert werden, wenn der Spielstand neu geladen ist.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="550"/>
        <source>The %1 edits made since &apos;%2&apos; was saved cannot be saved until the savegame is loaded again.</source>
        <translation>Die %1 Änderungen, seit &apos;%2&apos; gespeichert wurde, können erst gespeichert werden, wenn der Spielstand neu geladen ist.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="555"/>
        <source>Load Again</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="556"/>
        <source>Closing drops them.</source>
        <translation>Schließen verwirft sie.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="556"/>
        <source>Loading drops them.</source>
        <translation>Laden verwirft sie.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="558"/>
        <source>Load Again loads &apos;%1&apos; again and keeps the edits, so that Save can write them.</source>
        <translation>Neu laden lädt &apos;%1&apos; noch einmal und behält die Änderungen, so dass Save sie schreiben kann.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="0"/>
        <source>Closing drops it.</source>
        <translation>Schließen verwirft sie.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="0"/>
        <source>Loading drops it.</source>
        <translation>Laden verwirft sie.</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="0"/>
        <source>%1 %2 to %3</source>
        <translation>%1 %2 auf %3</translation>
    </message>
    <message>
        <location filename="../teditor.cpp" line="0"/>
        <source>%1 rested</source>
        <translation>%1 hat gerastet</translation>
    </message>
</context>
</TS>
