#pragma once
// The player's language and the texts of the core and the command line.
// A message is an id and its arguments; the catalogue of the language in use
// (catalogue_en.cpp, catalogue_de.cpp) gives its text, in which {1}, {2}, ...
// stand for the arguments. Each catalogue must hold every id: it does not
// compile otherwise.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

enum class Language { English, German };

// The language of every message from now on. The front ends set it once at
// start from platform::playerLanguage(); until then it is English.
void setLanguage(Language language);
Language language();

enum class Msg {
    // The run-time checks and conversions.
    RangeCheckFailed,
    IntegerOverflow,
    NotAFloat,           // {1} the text
    InvalidDataType,     // {1} the value's name
    UnknownError,
    // How the system's errors read.
    NoSuchFile,
    PermissionDenied,
    DiskFull,
    ReadOnlyFileSystem,
    FileNameTooLong,
    IsAFolder,
    NotAFolder,
    InputOutputError,
    FileTooLarge,
    NotRegularFile,
    FileInUse,
    FileReadOnly,
    LockTimeout,
    // Loading.
    CannotOpenNoSuchFile,  // {1} the file
    CannotOpen,            // {1} the file, {2} why
    CannotReadSizeOf,      // {1} the file, {2} why
    LargerThanASavegame,   // {1} the file, {2} its size, {3} the limit
    FileIsEmpty,           // {1} the file
    NotEnoughMemoryToLoad, // {1} the file
    CannotRead,            // {1} the file, {2} why
    TheSavegame,           // how a message names bytes that come from no file
    PossessiveMain,        // {1} a main character: "the Fighter's"
    PossessiveCompanion,   // {1} a companion: "Hadro's"
    RecordBeforeStart,     // {1} whose, {2} offset, {3} the file
    RecordPastEnd,         // {1} whose, {2} offset, {3} the file, {4} its size
    HeaderTextTooLong,     // {1} the file, {2} what, {3} the limit
    TitleWord,
    PlayerNameWord,
    FieldDoesNotFitByte,   // {1} field, {2} value
    TooShortForASavegame,  // {1} the file, {2} its size, {3} the least
    StrengthByteOutside,   // {1} whose, {2} offset, {3} the file, {4} its size
    StrengthByteTooLarge,  // {1} whose, {2} Strength, {3} the byte, {4} offset
    StrengthRunPastEnd,    // {1} whose, {2} blocks, {3} from, {4} to, {5} the file, {6} its size
    RestDoesNotFit,        // {1} the file, {2} offset
    // The command line.
    CliNotNameValue,       // {1} the text
    CliNothingWritten,
    CliReadOnlyField,      // {1} name, {2} the field
    CliCannotBeTyped,      // {1} value, {2} name, {3} the field
    CliNothingToChange,    // {1} the file
    CliGiveEdits,
    CliMostItTakes,        // {1} value
    CliLeastItTakes,       // {1} value
    CliStrengthFloor,
    CliCannotWriteOutput,
    CliSavegameWasSaved,
    CliWarning,
    CliFile,
    CliTitle,
    CliPlayer,
    CliPlaying,            // {1} the character
    CliPlayingNone,
    CliBytes,              // {1} the size
    CliSaved,              // {1} the size, {2} the backup
    CliDryRun,             // {1} the file
    CliNoBackups,          // {1} the file
    CliNoBackupsToCompare, // {1} the file
    CliCannotBeRead,       // {1} why
    CliOtherEditorBackup,  // {1} the other editor's mark
    CliEarlierVersionBackup,
    CliPassedOver,         // {1} the backup
    CliRestored,           // {1} the file, {2} the backup, {3} size, {4} title
    CliKeptAs,             // {1} the backup
    CliFrom,
    CliTo,
    CliEveryFieldSame,
    // Saving, its backup and a restore.
    SaveReasonNothingWritten, // {1} what failed, {2} why
    SaveCannotSaveLead,    // {1} the file
    SaveCannotOpenLead,    // {1} the file
    SaveCannotReadLead,    // {1} the file
    SaveInUse,             // {1} the file
    SaveFileGone,          // {1} the file
    SaveKeepsReplacing,    // {1} the file
    SaveCannotCreate,      // {1} the file
    SaveWritingFailed,     // {1} the file
    SaveFlushingFailed,    // {1} the file
    SaveBackupLead,        // {1} the backup, {2} the file
    SaveCannotPlaceLead,   // {1} the file
    SaveMovedAside,        // {1} the file, {2} why, {3} where the savegame is now
    SaveGameKeepsSaving,
    SaveEarlierKept,       // {1} the files kept
    SaveGameRemovedIt,     // {1} the file
    SavePutBackFailed,     // {1} the file, {2} why
    SaveChangedMeanwhile,  // {1} the file, {2} why
    SaveChangedOnDisk,     // {1} the file
    SaveFolderNotFlushed,  // {1} the file, {2} why
    SaveNoSavegame,
    SaveLoadUnfinished,    // {1} the file
    SaveAgain,             // {1} the file
    SaveStrengthBelow,     // {1} the file, {2} the character, {3} Strength now, {4} Strength in the savegame
    SaveOutOfOrder,        // {1} the file
    BackupFailed,          // {1} the backup, {2} the file, {3} why
    BackupFolderNotFlushed, // {1} the file, {2} why
    RestoreReasonNothingRestored, // {1} the failure
    RestoreFromNoSuchFile, // {1} the backup
    RestoreFrom,           // {1} the backup, {2} why
    RestoreBeingWritten,   // {1} the backup
    RestoreCannot,         // {1} the file, {2} why
    RestoreNoMemory,       // {1} the file
    RestoreNoBackups,
    RestoreNoneLoads,      // {1} why the newest does not load
    RestoreAllSame,
    NothingChanged,
    RestoreCannotLead,     // {1} the file
    RestoreInUse,          // {1} the file
    RestoreFileGone,       // {1} the file
    RestoreKeepsReplacing, // {1} the file
    RestoreCannotCreate,   // {1} the file
    RestoreWritingFailed,  // {1} the file
    RestoreFlushingFailed, // {1} the file
    RestoreBackupLead,     // {1} the backup, {2} the file
    RestoreCannotPlace,    // {1} the file
    RestoreMovedAside,     // {1} the file, {2} why, {3} where the savegame is now
    RestoreGameRemovedIt,  // {1} the file
    RestorePutBackFailed,  // {1} the file, {2} why
    RestoreChangedMeanwhile, // {1} the file, {2} why
    RestoreChangedOnDisk,  // {1} the file
    RestoreFolderNotFlushed, // {1} the file, {2} why
    NotASavegameNamed,     // {1} the file, {2} why
    RestoreBackupFailed,   // {1} the backup, {2} the file, {3} why
    RestoreBackupFolderNotFlushed, // {1} the file, {2} why
    // What the game itself never writes, found on Load.
    FindingAboveLimit,     // {1} the character, {2} the field, {3} its value, {4} the limit
    FindingBelowLowest,    // {1} the character, {2} the field, {3} its value, {4} the lowest
    FindingSharedRecord,   // {1} the character, {2} whose record, {3} offset
    FindingOutsideFile,    // {1} the character, {2} offset, {3} file size
    FindingPastEnd,        // {1} the character, {2} offset, {3} file size, {4} the Strength byte's offset
    FindingShortFile,      // {1} the character, {2} blocks, {3} offset, {4} file size
    FindingOther,          // {1} the character
    // What each statistic means, and what is said after its limits.
    MeaningEP, MeaningGM, MeaningES, MeaningTR, MeaningTA, MeaningGE, MeaningST, MeaningWI, MeaningKA,
    MeaningKG, MeaningIN, MeaningAU, MeaningWE, MeaningWA, MeaningWG, MeaningAT, MeaningPA,
    NoteDays,
    NoteTimesFive,
    // Where the game is installed (where -v).
    WhereLinkNowhere,
    WhereDoesNotExist,
    WhereNotAFolder,
    WhereTooLarge,         // {1} its size
    WhereSaveFolderWhy,    // {1} the folder, {2} why
    WhereSaveFolderSeen,   // {1} the folder, {2} the place that has it
    WhereFound,            // {1} the folder
    WhereFoundWith,        // {1} the folder, {2} the problem
    WhereNoKey,
    WhereKeyNoValue,
    WhereNoLocalAppData,
    WhereNoDriveLetter,    // {1} the folder
    WhereTooManyEntries,   // {1} how many
    WhereSamePrefix,       // {1} the other place
    WhereSystemRegWhy,     // {1} why
    WhereSystemRegFolder,
    WhereSystemRegNotFile,
    WhereSystemRegNotRegular,
    WhereSystemRegTooLarge, // {1} its size
    WhereSystemRegUnreadable, // {1} why
    WhereNotUtf8,
    WhereNetworkPath,
    WhereDevicePath,
    WhereNoDriveBeforeColon,
    WhereLabelPrefix,
    WhereLabelInstall,
    WherePrefixNoKey,
    WherePrefixNoValue,
    WherePrefixEmptyValue,
    WhereInstallPathWhy,   // {1} the value, {2} why
    WhereSameSteam,
    WhereCannotBeRead,     // {1} why
    WhereNoGamePrefix,
    WhereNoWinePrefix,
    WhereTooManySavegames, // {1} how many
    WhereRegistryPlaces,
    WhereWinePlaces,
    WhereNothingFound,     // {1} the places
    WhereNothingFoundHint, // {1} the places
    WhereNoSavegames,
    WherePlacesLooked,
    // The readers of launchers' files (where -v).
    ReaderAtLine,          // {1} the line, {2} what
    ReaderAtByte,          // {1} the offset, {2} what
    ReaderTooDeep,         // {1} the limit
    ReaderTooManyValues,   // {1} the limit
    ReaderTooLong,         // {1} the limit
    ReaderHoldsItself,
    ReaderAliasOfNothing,
    ReaderNotYaml,         // {1} the parser's own words
    ReaderNotAYamlValue,
    ReaderNotJson,         // {1} the parser's own words
    ReaderNotJsonObject,
    ReaderUnclosedCondition,
    ReaderUnclosedQuote,
    ReaderMissingClose,
    ReaderCloseWithoutOpen,
    ReaderOpenForKey,
    ReaderKeyWithoutValue, // {1} the key
    ReaderTextWithoutNul,
    ReaderNumberCutShort,
    ReaderUnknownType,     // {1} the type
    ReaderSectionWithoutEnd,
    ReaderValueNotUtf8,    // {1} the value's name
    ReaderValueTooLong,    // {1} the value's name, {2} the limit
    ReaderNoRows,          // {1} the database's own words
    ReaderNotOwnFolder,    // {1} the folder
    // The command line's field names.
    CliNoSuchCharacter,    // {1} the name, {2} the character given
    CliNoSuchField,        // {1} the name
    CliCharacterHasNo,     // {1} the name, {2} the character, {3} what it has not
    CliAmbiguous,          // {1} the name, {2} the label, {3} now, {4} write, {5} before, {6} write
    CliOlderName,          // {1} the name, {2} what it meant, {3} its name now
    CliCharactersField,    // {1} the character, {2} the statistic
    CliLimits,             // {1} lowest, {2} highest
    CliNamesHelp,
    CliRefusedOlderNames,  // {1} the label, {2} what it meant, {3} its name now, {4} what it means now
    // The command line's --help.
    HelpProgram,
    HelpHelpFlag,
    HelpVersionFlag,
    HelpShow,
    HelpFile,
    HelpJsonObject,
    HelpJsonArray,
    HelpEdit,
    HelpEditOrder,
    HelpEdits,
    HelpRest,
    HelpDryRun,
    HelpBackups,
    HelpRestore,
    HelpRestoreBackup,
    HelpDiff,
    HelpDiffOther,
    HelpWhere,
    HelpVerbose,
    // CLI11's own words, where it lets them be set.
    HelpWordUsage,
    HelpWordOptions,
    HelpWordSubcommand,
    HelpWordSubcommands,
    HelpWordPositionals,
    HelpWordRequired,
    HelpWordText,
    HelpWordNumber,
    HelpGroupOptions,
    HelpGroupSubcommands,
    kCount
};

inline constexpr std::size_t kMessageCount = static_cast<std::size_t>(Msg::kCount);

// One entry of a catalogue.
struct CatalogueEntry {
    Msg id;
    std::string_view text;
};

// Whether `entries` hold each id exactly once.
template <std::size_t N>
constexpr bool holdsEveryMessageOnce(const CatalogueEntry (&entries)[N])
{
    for (std::size_t id = 0; id < kMessageCount; ++id) {
        int seen = 0;
        for (const CatalogueEntry& e : entries)
            seen += static_cast<std::size_t>(e.id) == id ? 1 : 0;
        if (seen != 1)
            return false;
    }
    return N == kMessageCount;
}

// The text of `id` in `language`, its placeholders as they stand.
std::string_view catalogueText(Language language, Msg id);

// The text of `id` in the language in use with {1}, {2}, ... replaced by
// `args`; a {n} beyond them stays as it is.
std::string message(Msg id, std::initializer_list<std::string_view> args = {});
std::string message(Language language, Msg id, std::initializer_list<std::string_view> args = {});

// An argument that is a number.
template <typename T>
std::string arg(T value)
{
    static_assert(std::is_integral_v<T>, "a number");
    return std::to_string(value);
}

} // namespace base
