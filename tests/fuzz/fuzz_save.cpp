// Loads arbitrary bytes, types into fields and rests characters as the input
// says, and saves. A save that succeeds must leave exactly the loaded file
// with the records laid over it, the changed Strength bytes, and 27 zero bytes
// per point of Strength gained at the end of each Strength run; the backup
// must be the file as it was, and the result must load again with the values
// saved. A save that fails must leave the file byte for byte as it was.
// The expected bytes come from a model written here, apart from the core.

#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/loadmodel.h"
#include "tests/fuzz/savecommands.h"

#include "base/errors.h"
#include "savegame/backup.h"
#include "savegame/layout.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

using namespace fuzzing;

namespace {

constexpr std::int64_t kStrengthByte = 1091;
constexpr std::int64_t kStrengthRun = 1095;
constexpr std::int64_t kBlock = 27;
constexpr int kGrowthOrder[] = {3, 1, 4, 2};

enum class Outcome { Saved, Refused, RangeFailure, ConversionFailure };

const char* outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Saved: return "saved";
    case Outcome::Refused: return "refused";
    case Outcome::RangeFailure: return "range failure";
    case Outcome::ConversionFailure: return "conversion failure";
    }
    return "?";
}

// The model's copy of the six records, slot 1 at index 1.
struct Records {
    std::array<std::uint8_t, 112> slot[7]{};
};

struct Expected {
    Outcome outcome = Outcome::Saved;
    Bytes file;
    std::int64_t gain[5] = {};     // slots 1..4
    std::int64_t baseline[5] = {}; // slots 1..4
    std::map<std::pair<int, int>, std::int64_t> stored; // (slot, record offset) -> value stored
    std::vector<int> owner;                   // per old index: slot whose record the file holds there, -1 a Strength byte
};

DUSKMOOR_MODEL std::int64_t insertionPoint(const LoadModel& m, const Expected& e, int k)
{
    return m.pos[k] + kStrengthRun + kBlock * e.baseline[k];
}

// What the save should do with the sheet as it is now.
DUSKMOOR_MODEL Expected predict(const Bytes& file, const LoadModel& m, Records rec, sheet::Sheet& sheetNow)
{
    Expected e;
    for (int k = 1; k <= 4; ++k)
        e.baseline[k] = rec.slot[k][79];

    for (int k = 1; k <= 6; ++k) {
        auto& r = rec.slot[k];
        for (const savegame::RecordField& f : savegame::recordFields(k)) {
            long double v = 0;
            try {
                v = sheetNow.field(f.code, k).value();
            } catch (const base::ConversionError&) {
                e.outcome = Outcome::ConversionFailure;
                return e;
            }
            const long double t = std::trunc(v);
            if (!(t >= -0x1p63L && t < 0x1p63L)) {
                e.outcome = Outcome::RangeFailure;
                return e;
            }
            const auto value = static_cast<std::int64_t>(t);
            const auto at = static_cast<std::size_t>(f.offset);
            if (f.width(k) == 2) {
                r[at] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFF);
                r[at + 1] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> 8) & 0xFF);
                e.stored[{k, f.offset}] = value & 0xFFFF;
            } else {
                if (value < 0 || value > 255) {
                    e.outcome = Outcome::RangeFailure;
                    return e;
                }
                r[at] = static_cast<std::uint8_t>(value);
                e.stored[{k, f.offset}] = value;
            }
        }
    }

    Bytes image = file;
    e.owner.assign(file.size(), 0);
    for (int k = 1; k <= 6; ++k) {
        const auto p = static_cast<std::size_t>(m.pos[k]);
        for (std::size_t j = 0; j < 112; ++j) {
            image[p + j] = rec.slot[k][j];
            e.owner[p + j] = k;
        }
    }

    std::int64_t total = 0;
    for (int k = 1; k <= 4; ++k) {
        const int i = k;
        e.gain[i] = rec.slot[i][79] - e.baseline[i];
        if (e.gain[i] < 0) {
            e.outcome = Outcome::Refused;
            return e;
        }
        total += e.gain[i];
    }
    if (total > 0) {
        std::int64_t end = 0;
        for (int k : kGrowthOrder) {
            if (m.pos[k] < end) {
                e.outcome = Outcome::Refused;
                return e;
            }
            end = insertionPoint(m, e, k);
        }
    }

    const auto size = static_cast<std::int64_t>(file.size());
    std::int64_t copied = 0; // the first old index not copied yet
    for (int k : kGrowthOrder) {
        const int i = k;
        if (e.gain[i] != 0) {
            const std::int64_t at = m.pos[i] + kStrengthByte;
            if (at >= size || 3 * rec.slot[i][79] > 255) {
                e.outcome = Outcome::RangeFailure;
                return e;
            }
            image[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(3 * rec.slot[i][79]);
            e.owner[static_cast<std::size_t>(at)] = -1;
        }
        const std::int64_t last = insertionPoint(m, e, k) - 1;
        if (last >= copied) {
            if (last >= size) {
                e.outcome = Outcome::RangeFailure;
                return e;
            }
            copied = last + 1;
        }
    }

    // Zero blocks, from the last insertion point back so that earlier points stay put.
    std::vector<int> order(std::begin(kGrowthOrder), std::end(kGrowthOrder));
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return insertionPoint(m, e, a) > insertionPoint(m, e, b); });
    for (int k : order) {
        const auto n = static_cast<std::size_t>(kBlock * e.gain[k]);
        image.insert(image.begin() + static_cast<std::ptrdiff_t>(insertionPoint(m, e, k)), n, 0);
    }
    e.file = std::move(image);
    return e;
}

Outcome outcomeOf(const base::Error& err)
{
    if (dynamic_cast<const savegame::SaveRefusedError*>(&err))
        return Outcome::Refused;
    if (dynamic_cast<const base::RangeError*>(&err))
        return Outcome::RangeFailure;
    if (dynamic_cast<const base::ConversionError*>(&err))
        return Outcome::ConversionFailure;
    fail(std::string("unexpected error: ") + err.what());
}

std::vector<Command> readCommands(FuzzedDataProvider& in)
{
    std::vector<Command> commands(static_cast<std::size_t>(in.ConsumeIntegralInRange(0, kMaxCommands)));
    for (Command& c : commands) {
        const int op = in.ConsumeIntegralInRange(0, kLastOp);
        if (op < kRestOps) {
            c.slot = op + 1;
            continue;
        }
        c.field = in.ConsumeIntegralInRange(0, sheet::kFieldCount - 1);
        const int length = in.ConsumeIntegralInRange(0, kMaxTyped);
        for (int i = 0; i < length; ++i)
            c.typed += kTyped[static_cast<std::size_t>(in.ConsumeIntegralInRange(0, static_cast<int>(kTyped.size()) - 1))];
    }
    return commands;
}

// The Rest command, on the sheet and the model's copy of the records. It
// reads the maximum constitution, for the Monk and the Mage the maximum mental
// power, then the days; a field that is not a number stops it there.
void rest(TestSession& s, Records& rec, int slot)
{
    using sheet::StatCode;
    const auto readable = [&](StatCode code) {
        try {
            s.sheet.field(code, slot).value();
            return true;
        } catch (const base::ConversionError&) {
            return false;
        }
    };
    const bool constitution = readable(StatCode::KG);
    const bool mentalPower = slot != 3 && slot != 4 ? true : readable(StatCode::WG);
    const bool days = readable(StatCode::TA);
    const bool completes = constitution && mentalPower && days;
    const std::int64_t n = days ? static_cast<std::int64_t>(std::trunc(s.sheet.field(StatCode::TA, slot).value())) : 0;
    try {
        s.Rest(slot);
        require(completes, "Rest went through a field that is not a number");
    } catch (const base::ConversionError&) {
        require(!completes, "Rest failed on readable fields");
    }
    if (constitution)
        require(s.sheet.field(StatCode::KA, slot).fieldText() == s.sheet.field(StatCode::KG, slot).fieldText(),
                "Rest sets the constitution to its maximum");
    if (!completes)
        return;
    if (slot == 3 || slot == 4)
        require(s.sheet.field(StatCode::WA, slot).fieldText() == s.sheet.field(StatCode::WG, slot).fieldText(),
                "Rest sets the mental power to its maximum");
    const auto put16 = [&](std::size_t at, std::int64_t v) {
        rec.slot[slot][at] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) & 0xFF);
        rec.slot[slot][at + 1] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) >> 8) & 0xFF);
    };
    put16(55, n * 100);
    put16(57, n * 100);
    put16(59, n * 50);
}

// After a successful save: the result loads again, and every field whose
// bytes the save wrote where the next load reads them shows the value saved.
void checkReload(const std::string& path, const Bytes& saved, const LoadModel& before, const Expected& e)
{
    const LoadModel after = modelLoad(saved);
    TestSession again;
    bool loaded = true;
    try {
        again.ReadSavegame(path);
    } catch (const base::Error&) {
        loaded = false;
    }
    require(loaded == after.loads, "reloading the saved file");
    if (!loaded)
        return;

    std::vector<std::pair<std::int64_t, std::int64_t>> inserted; // old index, bytes
    for (int k = 1; k <= 4; ++k) {
        if (e.gain[k] > 0)
            inserted.emplace_back(insertionPoint(before, e, k), kBlock * e.gain[k]);
    }
    // A byte at old index x moves on by the blocks inserted at or before x.
    const auto moved = [&](std::int64_t x) {
        std::int64_t by = 0;
        for (const auto& [at, n] : inserted)
            by += at <= x ? n : 0;
        return x + by;
    };
    // Names moved with their bytes only if no edit made or broke a match.
    bool samePlaces = after.title == before.title && after.playerName == before.playerName
                      && after.playerSlot == before.playerSlot && after.playerNamePos == moved(before.playerNamePos);
    for (int k = 1; k <= 6; ++k)
        samePlaces = samePlaces && after.pos[k] == moved(before.pos[k]);
    if (!samePlaces)
        return;

    for (int k = 1; k <= 6; ++k) {
        const std::int64_t p = before.pos[k];
        for (const savegame::RecordField& f : savegame::recordFields(k)) {
            bool intact = true;
            for (int b = 0; b < f.width(k); ++b)
                intact = intact && e.owner[static_cast<std::size_t>(p + f.offset + b)] == k;
            for (const auto& [at, n] : inserted)
                intact = intact && !(at > p && at <= p + f.offset + f.width(k) - 1);
            if (!intact)
                continue;
            const std::int64_t want = e.stored.at({k, f.offset});
            require(again.sheet.field(f.code, k).value() == static_cast<long double>(want),
                    "slot " + std::to_string(k) + " field at " + std::to_string(f.offset) + " reads back "
                        + std::to_string(static_cast<double>(again.sheet.field(f.code, k).value())) + ", saved "
                        + std::to_string(want));
            if (f.code == sheet::StatCode::ST)
                require(again.strengthBaseline(k) == want, "the saved Strength is the new baseline");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ScratchDir dir;
    dir.clear();
    FuzzedDataProvider in(data, size);
    const std::vector<Command> commands = readCommands(in);
    const Bytes file = in.ConsumeRemainingBytes<std::uint8_t>();
    const std::string path = dir.file("SAVE3.sav");
    writeBytes(path, file);

    const LoadModel loaded = modelLoad(file);
    TestSession s;
    try {
        s.ReadSavegame(path);
    } catch (const base::Error&) {
        return 0; // the load target covers loading
    }
    require(loaded.loads, "the load ran to its end where it should have stopped");
    Records rec;
    for (int k = 1; k <= 6; ++k) {
        require(s.data().FCharPos[k] == loaded.pos[k], "a position differs from the model");
        std::memcpy(rec.slot[k].data(), file.data() + loaded.pos[k], 112);
    }

    for (const Command& c : commands) {
        if (c.slot != 0) {
            rest(s, rec, c.slot);
            continue;
        }
        try {
            sheet::typeAndLeave(s.sheet.field(c.field), c.typed);
        } catch (const base::ConversionError&) {
            // Left as typed; the error box shows and the text stays.
        }
    }

    const Expected want = predict(file, loaded, rec, s.sheet);
    s.progress.steps = 0;
    Outcome got = Outcome::Saved;
    savegame::SaveResult result;
    try {
        result = s.WriteSavegame();
    } catch (const base::Error& err) {
        got = outcomeOf(err);
    }
    // DUSKMOOR_FUZZ_TRACE=1 tells how each input ended, to check what seeds reach.
    static const bool trace = std::getenv("DUSKMOOR_FUZZ_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "save: %s, %zu -> %zu bytes\n", outcomeName(got), file.size(), want.file.size());
    require(got == want.outcome,
            std::string("the save ended as ") + outcomeName(got) + ", expected " + outcomeName(want.outcome));

    const Bytes onDisk = readBytes(path);
    if (got != Outcome::Saved) {
        require(onDisk == file, "a failed save changed the file");
        require(s.globals().FileImage.size() == file.size()
                    && std::memcmp(s.globals().FileImage.data(), file.data(), file.size()) == 0,
                "a failed save left FileImage changed");
        require(s.globals().SaveFileSize == static_cast<std::int32_t>(file.size()), "a failed save changed SaveFileSize");
        require(s.canSave(), "a save that wrote nothing can be repeated");
        require(savegame::listBackups(path).empty(), "a failed save left a backup");
        return 0;
    }

    require(onDisk == want.file, "the saved file differs from the model");
    require(result.newSize == static_cast<std::int32_t>(want.file.size()) && s.globals().SaveFileSize == result.newSize,
            "the new size");
    require(s.progress.steps == 13, "a complete save steps 13 times, not " + std::to_string(s.progress.steps));
    // Bytes equal to the file's own: nothing written, no backup spent, and
    // the savegame may still be saved.
    require(result.unchanged == (want.file == file), "a save is told as unchanged exactly when no byte changes");
    if (result.unchanged) {
        require(result.backupPath.empty() && savegame::listBackups(path).empty(), "a save that changed nothing made a backup");
        require(s.canSave(), "a save that changed nothing can be repeated");
        return 0;
    }
    require(readBytes(result.backupPath) == file, "the backup is the file as it was");
    require(!s.canSave(), "a written savegame cannot be saved again before a load");
    try {
        s.WriteSavegame();
        fail("a second save went through");
    } catch (const savegame::SaveRefusedError&) {
    }
    require(readBytes(path) == want.file, "a refused second save changed the file");
    checkReload(path, onDisk, loaded, want);
    return 0;
}
