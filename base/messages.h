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
    CliCannotBeTyped,      // {1} value, {2} name, {3} the field, {4} the most characters
    CliNothingToChange,    // {1} the file
    CliGiveEdits,
    CliEveryValueAsItWas,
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
    CliStrayBackup,
    CliPassedOver,         // {1} the backup
    CliRestored,           // {1} the file, {2} the backup, {3} size, {4} title
    CliKeptAs,             // {1} the backup
    CliFrom,
    CliTo,
    CliEveryFieldSame,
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
