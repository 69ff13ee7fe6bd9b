#include "savegame/check.h"

#include "savegame/format.h"

namespace savegame {

namespace {

// The first byte past what the game keeps of a character: a companion's
// record; a main character's record and the bytes after it up to its
// Strength byte.
std::int64_t recordReach(std::int64_t position, int slot)
{
    return position + (slot <= kMage ? std::int64_t{kStrengthByte} + 1 : std::int64_t{kRecordSize});
}

// The first byte past a main character's Strength run, for the Strength
// the record holds.
std::int64_t runReach(std::int64_t position, const Record& record)
{
    return position + kStrengthRun + std::int64_t{kBlockSize} * record[kStrengthOffset];
}

void checkLimits(const Record& record, int slot, std::vector<Finding>& findings)
{
    for (const RecordField& f : recordFields(slot)) {
        const sheet::Limits limits = sheet::limitsFor(sheet::statDef(f.code), slot);
        // A field without limits (the Fighter's and the Thief's mental
        // power, which the window only shows) has nothing to pass.
        if (limits.minValue == 0 && limits.maxValue == 0)
            continue;
        const std::int64_t value = readField(record, f, slot);
        const auto least = static_cast<std::int64_t>(limits.minValue);
        const auto most = static_cast<std::int64_t>(limits.maxValue);
        if (value < least || value > most) {
            Finding finding;
            finding.kind = Finding::Kind::outsideLimits;
            finding.slot = slot;
            finding.code = f.code;
            finding.value = value;
            finding.aboveLimit = value > most;
            finding.limit = finding.aboveLimit ? most : least;
            findings.push_back(finding);
        }
    }
}

} // namespace

std::vector<Finding> checkSavegame(const TData& data, std::span<const std::uint8_t> image)
{
    std::vector<Finding> findings;
    const auto size = static_cast<std::int64_t>(image.size());
    for (int slot = 1; slot <= 6; ++slot) {
        const std::int64_t position = data.FCharPos[slot];
        Finding where;
        where.slot = slot;
        where.position = position;
        where.fileSize = size;

        // A character read from another's record shows the other's values,
        // which are the other's findings.
        int other = 1;
        while (other < slot && data.FCharPos[other] != data.FCharPos[slot])
            ++other;
        if (other < slot) {
            where.kind = Finding::Kind::sharedPosition;
            where.otherSlot = other;
            findings.push_back(where);
            continue;
        }
        if (position < 0 || recordReach(position, slot) > size) {
            where.kind = Finding::Kind::recordPastEnd;
            where.reach = recordReach(position, slot);
            findings.push_back(where);
        } else if (slot <= kMage && runReach(position, data.FRecords[slot]) > size) {
            where.kind = Finding::Kind::shortFile;
            where.reach = runReach(position, data.FRecords[slot]);
            findings.push_back(where);
        }
        checkLimits(data.FRecords[slot], slot, findings);
    }
    return findings;
}

std::string describeFinding(const Finding& finding)
{
    const std::string who = std::string(characterName(finding.slot)) + ": ";
    switch (finding.kind) {
    case Finding::Kind::outsideLimits:
        return who + std::string(sheet::statDef(finding.code).name) + " " + std::to_string(finding.value)
               + (finding.aboveLimit ? ", the game's limit is " : ", the game's lowest is ")
               + std::to_string(finding.limit);
    case Finding::Kind::sharedPosition:
        return who + "the file holds no record of its own, so it shows " + possessive(finding.otherSlot)
               + " (at offset " + std::to_string(finding.position) + ")";
    case Finding::Kind::recordPastEnd:
        if (finding.slot > kMage || finding.position < 0)
            return who + "its record at offset " + std::to_string(finding.position) + " lies outside the file ("
                   + std::to_string(finding.fileSize) + " bytes)";
        return who + "its record at offset " + std::to_string(finding.position) + " runs past the end of the file ("
               + std::to_string(finding.fileSize) + " bytes): its Strength byte would lie at offset "
               + std::to_string(finding.reach - 1);
    case Finding::Kind::shortFile:
        return who + "its Strength run of " + std::to_string((finding.reach - finding.position - kStrengthRun) / kBlockSize)
               + " blocks from offset " + std::to_string(finding.position + kStrengthRun)
               + " runs past the end of the file (" + std::to_string(finding.fileSize) + " bytes)";
    }
    return who + "not as the game writes it";
}

} // namespace savegame
