// The English texts: the language of every player whose system language is
// not German.

#include "base/messages.h"

#include <array>

namespace base {
namespace {

using enum Msg;

// Holds the English wording of the messages and hands it out by id. The pairs are checked while
// compiling and rearranged into an array with one slot per message, which englishText reads
// directly. A text is returned as a pattern, its numbered markers unfilled, so a rewording has to
// keep each number's meaning. Some texts are pieces of others: RecordBeforeStart begins "{1}
// record", which reads properly with a possessive such as "the {1}'s" in {1}. The padding in
// "From: " and "To:   " makes both six characters wide.
constexpr CatalogueEntry kEnglish[] = {
    {RangeCheckFailed, "Range check error"},
    {IntegerOverflow, "Integer overflow"},
    {NotAFloat, "'{1}' is not a valid floating point value"},
    {InvalidDataType, "Invalid data type for '{1}'"},
    {UnknownError, "Unknown error"},

    {NoSuchFile, "no such file or directory"},
    {PermissionDenied, "permission denied"},
    {DiskFull, "no space left on device"},
    {ReadOnlyFileSystem, "read-only file system"},
    {FileNameTooLong, "file name too long"},
    {IsAFolder, "is a directory"},
    {NotAFolder, "not a directory"},
    {InputOutputError, "input/output error"},
    {NotRegularFile, "not a regular file"},
    {FileInUse, "another program (the game?) holds it open without sharing it; close the game and try again"},
    {FileReadOnly, "the file is read-only"},
    {LockTimeout, "another program kept it locked"},

    {CannotOpenNoSuchFile, "Cannot open {1}: there is no such file"},
    {CannotOpen, "Cannot open {1}: {2}"},
    {CannotReadSizeOf, "Cannot read the size of {1}: {2}"},
    {LargerThanASavegame, "{1} is larger than a savegame can be: {2} bytes, where a savegame holds less than 2 GiB"},
    {FileIsEmpty, "Cannot load {1}: the file is empty"},
    {NotEnoughMemoryToLoad, "Not enough memory to load {1}"},
    {CannotRead, "Cannot read {1}: {2}"},
    {TheSavegame, "the savegame"},
    {PossessiveMain, "the {1}'s"},
    {PossessiveCompanion, "{1}'s"},
    {RecordBeforeStart, "{1} record at offset {2} lies before the start of {3}"},
    {RecordPastEnd, "{1} record at offset {2} runs past the end of {3} (size {4})"},
    {HeaderTextTooLong, "{1} has a {2} longer than {3} characters at offset {4}"},
    {TitleWord, "title"},
    {PlayerNameWord, "player's name"},
    {FieldDoesNotFitByte, "{1} holds {2}, which does not fit {3} byte at record offset {4} (0 to 255)"},
    {TooShortForASavegame, "{1} is too short for a savegame ({2} bytes; the header alone takes {3})"},

    {StrengthByteOutside, "{1} Strength byte at offset {2} lies outside {3} (size {4})"},
    {StrengthByteTooLarge, "{1} Strength of {2} gives {3} for the Strength byte at offset {4}, more than a byte holds"},
    {StrengthRunPastEnd, "{1} Strength run of {2} blocks from offset {3} ends at offset {4}, past the end of {5} (size {6})"},
    {RestDoesNotFit, "the rest of {1} from offset {2} does not fit the grown savegame"},

    {CliNotNameValue, "{1} is not NAME=VALUE"},
    {CliNothingWritten, "nothing was written"},
    {CliReadOnlyField, "{1} is read-only: {2} only shows 0"},
    {CliCannotBeTyped, "{1} cannot be typed into {2} ({3}): it takes digits, '-', '.' and 'E' (or 'e'), at most {4}"},
    {CliNothingToChange, "nothing to change in {1}"},
    {CliGiveEdits, "give NAME=VALUE edits or --rest"},
    {CliEveryValueAsItWas, "every value is as it was"},
    {CliMostItTakes, "the most it takes is {1}"},
    {CliLeastItTakes, "the least it takes is {1}"},
    {CliStrengthFloor, "never below the Strength in the savegame"},
    {CliCannotWriteOutput, "cannot write to standard output"},
    {CliSavegameWasSaved, "the savegame was saved"},
    {CliWarning, "warning"},
    {CliFile, "File:    "},
    {CliTitle, "Title:   "},
    {CliPlayer, "Player:  "},
    {CliPlaying, ", playing the {1}"},
    {CliPlayingNone, ", playing none of the four"},
    {CliBytes, "{1} bytes"},
    {CliSaved, "Saved, {1} bytes. The savegame as it was is in '{2}'."},
    {CliDryRun, "Dry run: nothing was written to '{1}'."},
    {CliNoBackups, "There are no backups of '{1}'."},
    {CliNoBackupsToCompare, "There are no backups of '{1}' to compare it with"},
    {CliCannotBeRead, "cannot be read: {1}"},
    {CliStrayBackup, "(not made by this savegame's saves: never restored unless named, never removed)"},
    {CliPassedOver, "Passed over '{1}': it holds what the savegame holds now."},
    {CliRestored, "Restored '{1}' from '{2}' ({3} bytes, {4})."},
    {CliKeptAs, " The savegame as it was is in '{1}'."},
    {CliFrom, "From: "},
    {CliTo, "To:   "},
    {CliEveryFieldSame, "Every field is the same."},
};
// A message added to the enumeration needs an entry here before the program builds again. This
// guards the lookup, which has no fallback of its own: an unfilled slot would come back as an
// empty text, not as an error.
static_assert(holdsEveryMessageOnce(kEnglish), "the English catalogue must hold every message once");

// The name is local to this source file through the unnamed namespace, so the German catalogue can
// use the same one for its own array without a clash at link time.
constexpr std::array<std::string_view, kMessageCount> kTexts = [] {
    // Sized by the number of messages, not by the number of entries, so that every id below
    // kMessageCount has a slot whatever the table holds.
    std::array<std::string_view, kMessageCount> texts{};
    // Turns the list into a direct index: if RangeCheckFailed had the value 5, "Range check error"
    // would land in texts[5], wherever its line stands in the table. Entries can therefore be
    // grouped by subject.
    for (const CatalogueEntry& e : kEnglish)
        texts[static_cast<std::size_t>(e.id)] = e.text;
    // The finished array becomes the constant's value at compile time; nothing writes to it
    // afterwards, so lookups from several threads need no lock.
    return texts;
}();

} // namespace

// Costs the same for every message and allocates nothing, as it returns a view of text stored in
// the program. That makes it usable for reporting a failure such as NotEnoughMemoryToLoad, though
// filling in the markers is left to the caller.
std::string_view englishText(Msg id)
{
    // The id serves as the index unchecked; a number cast to Msg that is no message would read
    // outside the array.
    return kTexts[static_cast<std::size_t>(id)];
}

} // namespace base
