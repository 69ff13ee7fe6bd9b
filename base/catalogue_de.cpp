// The German texts, for a player whose system language is German. Where
// the game's own German texts stand ("Fehler bei Bereichsprüfung"), they are
// as the game writes them.

#include "base/messages.h"

#include <array>

namespace base {
namespace {

using enum Msg;

// Maps each message id to its German text. The entries are written as id and text pairs, checked
// at compile time, then spread into an array indexed by id, so that germanText is one array read
// with no search. Texts go out with their {1}, {2} markers still in place, and the markers carry
// numbers because German word order moves them: HeaderTextTooLong names {4} before {2}. Spaces
// inside the quotes count: "Datei:   ", "Titel:   " and "Spieler: " are each nine characters wide,
// so what follows them lines up, and CliKeptAs starts with a space to follow another sentence.
constexpr CatalogueEntry kGerman[] = {
    {RangeCheckFailed, "Fehler bei Bereichsprüfung"},
    {IntegerOverflow, "Integerüberlauf"},
    {NotAFloat, "'{1}' ist kein gültiger Gleitkommawert"},
    {InvalidDataType, "Ungültiger Datentyp für '{1}'"},
    {UnknownError, "Unbekannter Fehler"},
    {NoSuchFile, "Datei oder Ordner nicht gefunden"},
    {PermissionDenied, "Zugriff verweigert"},
    {DiskFull, "auf dem Datenträger ist kein Platz mehr"},
    {ReadOnlyFileSystem, "der Datenträger ist schreibgeschützt"},
    {FileNameTooLong, "der Dateiname ist zu lang"},
    {IsAFolder, "es ist ein Ordner"},
    {NotAFolder, "ein Teil des Pfads ist kein Ordner"},
    {InputOutputError, "Ein-/Ausgabefehler"},
    {NotRegularFile, "keine gewöhnliche Datei"},
    {FileInUse, "ein anderes Programm (das Spiel?) hält sie geöffnet, ohne sie zu teilen; das Spiel schließen und noch einmal versuchen"},
    {FileReadOnly, "die Datei ist schreibgeschützt"},
    {LockTimeout, "ein anderes Programm hielt sie gesperrt"},
    {CannotOpenNoSuchFile, "{1} kann nicht geöffnet werden: die Datei gibt es nicht"},
    {CannotOpen, "{1} kann nicht geöffnet werden: {2}"},
    {CannotReadSizeOf, "Die Größe von {1} kann nicht gelesen werden: {2}"},
    {LargerThanASavegame, "{1} ist größer, als ein Spielstand sein kann: {2} Bytes, wo ein Spielstand weniger als 2 GiB hat"},
    {FileIsEmpty, "{1} kann nicht geladen werden: die Datei ist leer"},
    {NotEnoughMemoryToLoad, "Nicht genug Speicher, um {1} zu laden"},
    {CannotRead, "{1} kann nicht gelesen werden: {2}"},
    {TheSavegame, "der Spielstand"},
    {PossessiveMain, "{1}"},
    {PossessiveCompanion, "{1}"},
    {RecordBeforeStart, "der Datensatz von {1} bei Offset {2} liegt vor dem Anfang von {3}"},
    {RecordPastEnd, "der Datensatz von {1} bei Offset {2} reicht über das Ende von {3} hinaus (Größe {4})"},
    {HeaderTextTooLong, "{1} hat bei Offset {4} einen {2} von mehr als {3} Zeichen"},
    {TitleWord, "Titel"},
    {PlayerNameWord, "Spielernamen"},
    {FieldDoesNotFitByte, "{1} hält {2}, was nicht in das Byte von {3} bei Datensatz-Offset {4} passt (0 bis 255)"},
    {TooShortForASavegame, "{1} ist zu kurz für einen Spielstand ({2} Bytes; schon der Kopf braucht {3})"},
    {StrengthByteOutside, "das Stärke-Byte von {1} bei Offset {2} liegt außerhalb von {3} (Größe {4})"},
    {StrengthByteTooLarge, "die Stärke {2} von {1} ergibt {3} für das Stärke-Byte bei Offset {4}, mehr als ein Byte fasst"},
    {StrengthRunPastEnd, "der Stärke-Lauf von {1} aus {2} Blöcken ab Offset {3} endet bei Offset {4}, hinter dem Ende von {5} (Größe {6})"},
    {RestDoesNotFit, "der Rest von {1} ab Offset {2} passt nicht in den gewachsenen Spielstand"},
    {CliNotNameValue, "{1} ist nicht NAME=WERT"},
    {CliNothingWritten, "nichts wurde geschrieben"},
    {CliReadOnlyField, "{1} ist schreibgeschützt: {2} zeigt nur 0"},
    {CliCannotBeTyped, "{1} kann nicht in {2} ({3}) getippt werden: es nimmt Ziffern, '-', '.' und 'E' (oder 'e'), höchstens {4}"},
    {CliNothingToChange, "nichts zu ändern in {1}"},
    {CliGiveEdits, "NAME=WERT-Änderungen oder --rest angeben"},
    {CliEveryValueAsItWas, "jeder Wert ist, wie er war"},
    {CliMostItTakes, "es nimmt höchstens {1}"},
    {CliLeastItTakes, "es nimmt mindestens {1}"},
    {CliStrengthFloor, "nie unter der Stärke im Spielstand"},
    {CliCannotWriteOutput, "die Standardausgabe kann nicht geschrieben werden"},
    {CliSavegameWasSaved, "der Spielstand wurde gespeichert"},
    {CliWarning, "Warnung"},
    {CliFile, "Datei:   "},
    {CliTitle, "Titel:   "},
    {CliPlayer, "Spieler: "},
    {CliPlaying, ", spielt den {1}"},
    {CliPlayingNone, ", spielt keinen der vier"},
    {CliBytes, "{1} Bytes"},
    {CliSaved, "Gespeichert, {1} Bytes. Der Spielstand, wie er war, ist in '{2}'."},
    {CliDryRun, "Probelauf: nichts wurde in '{1}' geschrieben."},
    {CliNoBackups, "Von '{1}' gibt es keine Sicherungen."},
    {CliNoBackupsToCompare, "Von '{1}' gibt es keine Sicherungen, mit denen er verglichen werden könnte"},
    {CliCannotBeRead, "kann nicht gelesen werden: {1}"},
    {CliStrayBackup, "(nicht von den Speicherungen dieses Spielstands angelegt: nur auf Nennung zurückgeholt, nie entfernt)"},
    {CliPassedOver, "'{1}' übergangen: sie hält, was der Spielstand jetzt hält."},
    {CliRestored, "'{1}' aus '{2}' zurückgeholt ({3} Bytes, {4})."},
    {CliKeptAs, " Der Spielstand, wie er war, ist in '{1}'."},
    {CliFrom, "Von:  "},
    {CliTo, "Nach: "},
    {CliEveryFieldSame, "Jedes Feld ist gleich."},
};
// Stops the build when the check fails. The loop below depends on it: an id without an entry would
// keep an empty text, and an id entered twice would silently take the text of the later entry.
static_assert(holdsEveryMessageOnce(kGerman), "the German catalogue must hold every message once");

// Built by a lambda that is called on the spot. As the array is constexpr, the loop runs in the
// compiler, and no start-up code has to run before the first lookup.
constexpr std::array<std::string_view, kMessageCount> kTexts = [] {
    // The braces make every slot an empty view first; a constant expression may not read or copy
    // uninitialized values.
    std::array<std::string_view, kMessageCount> texts{};
    // Each entry goes to the slot its id names, so the order of the entries above has no effect on
    // a lookup. An id outside the array would be a compile error here, as constant evaluation
    // rejects an out-of-range index.
    for (const CatalogueEntry& e : kGerman)
        texts[static_cast<std::size_t>(e.id)] = e.text;
    // Copies only views, not characters. The text they point at has static storage, so it outlives
    // the lambda.
    return texts;
}();

} // namespace

// The view stays valid for the whole run, so a caller may keep it. Its size counts bytes, not
// letters: in UTF-8 the "ü" of "Bereichsprüfung" takes two, which matters to code that pads or
// cuts by length.
std::string_view germanText(Msg id)
{
    // No range check happens at run time, so the id has to be a real message, with a value below
    // kMessageCount.
    return kTexts[static_cast<std::size_t>(id)];
}

} // namespace base
