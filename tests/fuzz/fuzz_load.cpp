// Loads arbitrary bytes as a savegame. Whatever the bytes, the load either
// runs to its end and describes the file as the plain model reads it, or it
// stops with one of the program's own errors and a message.

#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/loadmodel.h"

#include "base/errors.h"
#include "savegame/check.h"
#include "savegame/format.h"
#include "savegame/layout.h"

#include <cstring>

using namespace fuzzing;

namespace {

// Takes the value straight from the record's bytes, low byte first, so the sheet is checked
// against something it did not compute. The width depends on the slot as well as the field. Two
// bytes 0x2C 0x01 give 44 + 256 * 1 = 300, and no result is negative.
std::int64_t recordValue(const savegame::Record& r, const savegame::RecordField& f, int slot)
{
    const auto at = static_cast<std::size_t>(f.offset);
    return f.width(slot) == 1 ? r[at] : r[at] + 256 * r[at + 1];
}

// Call it only when the model says the file loads, since the positions compared here then serve as
// offsets into the file.
void checkLoaded(TestSession& s, std::span<const std::uint8_t> file, const LoadModel& want)
{
    const savegame::TData& d = s.data();
    require(s.progress.steps == 14, "a complete load steps 14 times, not " + std::to_string(s.progress.steps));
    require(s.canSave(), "a complete load allows a save");
    require(s.globals().SaveFileSize == static_cast<std::int32_t>(file.size()), "SaveFileSize is the file's size");
    // The sizes are compared first, so that memcmp never reads past the end of the shorter one.
    require(s.globals().FileImage.size() == file.size()
                && std::memcmp(s.globals().FileImage.data(), file.data(), file.size()) == 0,
            "FileImage is the file");
    require(d.title() == want.title, "title '" + d.title() + "', expected '" + want.title + "'");
    require(d.playerName() == want.playerName, "player's name");
    // The whole buffer is compared, not just the text title() gives, so a wrong byte elsewhere in
    // it shows too.
    require(std::string(d.FTitle.data(), d.FTitle.size()) == want.titleBuffer,
            "the title's buffer holds the bytes copied");
    require(std::string(d.FPlayerName.data(), d.FPlayerName.size()) == want.playerNameBuffer,
            "the player's name's buffer holds the bytes copied");
    for (int k = 1; k <= 6; ++k)
        require(d.FCharPos[k] == want.pos[static_cast<std::size_t>(k)],
                "slot " + std::to_string(k) + " at " + std::to_string(d.FCharPos[k]) + ", expected "
                    + std::to_string(want.pos[static_cast<std::size_t>(k)]));
    require(d.FPlayerNamePos == want.playerNamePos, "player's name position");
    require(d.FPlayerSlot == want.playerSlot, "player slot " + std::to_string(d.FPlayerSlot));
    for (int k = 1; k <= 6; ++k) {
        // This position was matched with the model's in the loop above; keep that order, as it is
        // used here to read from the file.
        const auto p = static_cast<std::size_t>(d.FCharPos[k]);
        require(std::memcmp(d.FRecords[k].data(), file.data() + p, savegame::kRecordSize) == 0,
                "record " + std::to_string(k) + " is the file's bytes at its position");
        for (const savegame::RecordField& f : savegame::recordFields(k)) {
            const long double shown = s.sheet.field(f.code, k).value();
            require(shown == static_cast<long double>(recordValue(d.FRecords[k], f, k)),
                    "a field shows its record value");
        }
        // Slots 1 to 4 alone have a baseline. It must be the Strength as loaded, because a save
        // grows the file by the difference: from 12 to 14 is two blocks.
        if (k <= 4)
            require(s.strengthBaseline(k) == d.FRecords[k][savegame::kStrengthOffset], "Strength baseline");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The folder is shared by all inputs of a run, while the session below is new for each, so no
    // loaded state carries over.
    static ScratchDir dir;
    const std::string path = dir.file("SAVE1.sav");
    const std::span<const std::uint8_t> file(data, size);
    writeBytes(path, file);

    const LoadModel want = modelLoad(file);
    TestSession s;
    try {
        s.ReadSavegame(path);
    } catch (const base::Error& e) {
        require(std::strlen(e.what()) > 0, "an error without a message");
        // Together with the check after the catch block, this makes loader and model agree both
        // ways on which files load.
        require(!want.loads, std::string("the load failed: ") + e.what());
        require(!s.canSave(), "a failed load allows no save");
        // An empty file must fail before the session takes over its name or bytes; in a new
        // session, unchanged means both are still empty.
        if (size == 0) {
            require(dynamic_cast<const base::FileAccessError*>(&e) != nullptr, "an empty file is a file error");
            require(s.globals().SaveFileName.empty() && s.globals().FileImage.empty(), "an empty file changes nothing");
        } else {
            const auto* format = dynamic_cast<const savegame::FormatError*>(&e);
            // The message itself is only the general range check text, so the file and the place
            // are looked for in detail() and offset().
            require(format != nullptr, std::string("a readable file fails only the format, not: ") + e.what());
            require(e.what() == base::message(base::Msg::RangeCheckFailed), "the run-time text");
            require(format->detail().find("'" + path + "'") != std::string::npos,
                    "the detail names the file: " + format->detail());
            // A text too long stops at its offset, a record at its position.
            bool where = false;
            // The model's flag does not tell which of the two texts was too long, so either offset
            // is accepted.
            if (want.textTooLong) {
                where = format->offset() == 81 || format->offset() == 373;
            } else {
                // Likewise, a failure at any of the six positions will do.
                for (int k = 1; k <= 6; ++k)
                    where = where || format->offset() == want.pos[k];
            }
            require(where, "the offset of the failure: " + format->detail());
        }
        return 0;
    }
    require(want.loads, "the load ran to its end where it should have stopped");
    checkLoaded(s, file, want);
    // Whatever the bytes, each finding of the check names its character.
    for (const savegame::Finding& f : savegame::checkSavegame(s.data(), s.globals().FileImage.bytes())) {
        require(f.slot >= 1 && f.slot <= 6, "a finding of no character");
        // Of two characters sharing a record, the later one carries the finding: for slots 2 and 5
        // it is slot 5 with otherSlot 2, never the reverse. Other kinds leave otherSlot unchecked.
        require(f.kind != savegame::Finding::Kind::sharedPosition || (f.otherSlot >= 1 && f.otherSlot < f.slot),
                "a shared record names the character before it");
        const std::string text = savegame::describeFinding(f);
        require(text.starts_with(std::string(savegame::characterName(f.slot)) + ": "), "a finding's text: " + text);
    }
    return 0;
}
