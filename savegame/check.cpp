#include "savegame/check.h"

#include "base/messages.h"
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
    using base::arg;
    using base::message;
    using base::Msg;
    const std::string who = characterName(finding.slot);
    switch (finding.kind) {
    case Finding::Kind::outsideLimits:
        return message(finding.aboveLimit ? Msg::FindingAboveLimit : Msg::FindingBelowLowest,
                       {who, sheet::statDef(finding.code).name, arg(finding.value), arg(finding.limit)});
    case Finding::Kind::sharedPosition:
        return message(Msg::FindingSharedRecord, {who, possessive(finding.otherSlot), arg(finding.position)});
    case Finding::Kind::recordPastEnd:
        if (finding.slot > kMage || finding.position < 0)
            return message(Msg::FindingOutsideFile, {who, arg(finding.position), arg(finding.fileSize)});
        return message(Msg::FindingPastEnd,
                       {who, arg(finding.position), arg(finding.fileSize), arg(finding.reach - 1)});
    case Finding::Kind::shortFile:
        return message(Msg::FindingShortFile, {who, arg((finding.reach - finding.position - kStrengthRun) / kBlockSize),
                                               arg(finding.position + kStrengthRun), arg(finding.fileSize)});
    }
    return message(Msg::FindingOther, {who});
}

} // namespace savegame
