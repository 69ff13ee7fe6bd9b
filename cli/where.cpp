/*
 * Lists the discovered installations and their savegames, either as one JSON object or as lines
 * for a reader. Discovery runs once, and both forms draw on its result. For each savegame
 * describeSavegame reads the title and player from the file's header and turns a core error into
 * text, so one unreadable file does not end the list. Text lines pass names and paths through
 * printable, while the JSON takes them raw and leaves escaping to its writer.
 */
#include "where.h"

#include "output.h"

#include "base/messages.h"
#include "discovery/installations.h"
#include "discovery/name.h"
#include "savegame/header.h"
#include "savegame/text.h"

#include <iomanip>
#include <iostream>

namespace cli {
namespace {

// An empty `problem` means the header was read; otherwise it holds the reason, and callers test it
// before they rely on the other two.
struct SavegameText {
    std::string title;
    std::string player;
    std::string problem;
};

SavegameText describeSavegame(const std::string& path)
{
    SavegameText out;
    try {
        // The header alone: a list of savegames need not load each.
        const savegame::SavegameHeader header = savegame::readSavegameHeader(path);
        // Header texts are stored in Windows-1252 and must become UTF-8 before they go into JSON
        // or through printable.
        out.title = savegame::windows1252ToUtf8(header.title);
        out.player = savegame::windows1252ToUtf8(header.playerName);
    } catch (const base::Error& e) {
        out.problem = messageOf(e);
    }
    return out;
}

// Where the search went, for the line that says nothing was found.
std::string placesSearched()
{
#ifdef _WIN32
    return base::message(base::Msg::WhereRegistryPlaces);
#else
    return base::message(base::Msg::WhereWinePlaces);
#endif
}

} // namespace

// Finding nothing is a result and not a failure, so both forms return 0.
int where(bool json, bool verbose)
{
    const discovery::Discovery found = discovery::discoverInstallations();
    if (json) {
        // The ordered type keeps keys in the order they are added here, so these lines also set
        // the order of the output.
        nlohmann::ordered_json j;
        // Set as an array at once, so that a search without results prints [] instead of leaving
        // the key out.
        j["installations"] = nlohmann::ordered_json::array();
        for (const discovery::Installation& inst : found.installations) {
            nlohmann::ordered_json i;
            i["source"] = discovery::sourceName(inst.source);
            i["label"] = discovery::cleanName(inst.label, discovery::kMaxLabelBytes);
            // An installation without a prefix gets null, which a script can tell from a path.
            i["prefix"] = inst.prefix.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(inst.prefix);
            i["installPath"] = inst.installPath;
            i["saveFolder"] = inst.saveFolder;
            i["savegames"] = nlohmann::ordered_json::array();
            for (const discovery::SavegameFile& f : inst.savegames) {
                const SavegameText about = describeSavegame(f.path);
                nlohmann::ordered_json s;
                s["path"] = f.path;
                s["name"] = f.name;
                s["size"] = f.size;
                s["modified"] = localTime(f.modified);
                s["title"] = about.title;
                s["playerName"] = about.player;
                // The key is present only for a savegame that could not be read; its title and
                // playerName are still there.
                if (!about.problem.empty())
                    s["error"] = about.problem;
                i["savegames"].push_back(std::move(s));
            }
            j["installations"].push_back(std::move(i));
        }
        // The places looked at are part of the JSON with or without `verbose`, which affects the
        // text form alone.
        j["looked"] = nlohmann::ordered_json::array();
        for (const discovery::PlaceLooked& p : found.looked)
            j["looked"].push_back({{"place", p.place}, {"outcome", p.outcome}, {"found", p.found}});
        std::cout << jsonText(j) << '\n';
        return 0;
    }

    // Without `verbose` another message is chosen, one with a hint; with it, the places follow
    // below anyway.
    if (found.installations.empty())
        std::cout << base::message(verbose ? base::Msg::WhereNothingFound : base::Msg::WhereNothingFoundHint,
                                   {placesSearched()})
                  << '\n';
    // Puts a blank line between installations, but none before the first.
    bool first = true;
    for (const discovery::Installation& inst : found.installations) {
        if (!first)
            std::cout << '\n';
        first = false;
        std::cout << printable(discovery::cleanName(inst.label, discovery::kMaxLabelBytes)) << '\n';
        if (!inst.prefix.empty())
            std::cout << "  " << base::message(base::Msg::WhereLabelPrefix) << printable(inst.prefix) << '\n';
        std::cout << "  " << base::message(base::Msg::WhereLabelInstall) << printable(inst.installPath) << '\n';
        std::cout << "  SAVE     " << printable(inst.saveFolder) << '\n';
        if (inst.savegames.empty())
            std::cout << "  " << base::message(base::Msg::WhereNoSavegames) << '\n';
        for (const discovery::SavegameFile& f : inst.savegames) {
            const SavegameText about = describeSavegame(f.path);
            // setw applies to the size alone and aligns it to the right; the time before it has a
            // fixed width, so the names start in one column as long as the size fits in 16.
            std::cout << "  " << localTime(f.modified) << "  " << std::setw(16)
                      << base::message(base::Msg::CliBytes, {base::arg(f.size)}) << "  "
                      << printable(f.name) << "  ";
            if (about.problem.empty())
                std::cout << printable(about.title) << " - " << printable(about.player) << '\n';
            else
                std::cout << base::message(base::Msg::CliCannotBeRead, {printable(about.problem)}) << '\n';
        }
    }
    if (verbose) {
        // The blank line separates this part from the installations; where none were listed, the
        // heading follows directly on the line that says so.
        std::cout << (found.installations.empty() ? "" : "\n") << base::message(base::Msg::WherePlacesLooked) << '\n';
        for (const discovery::PlaceLooked& p : found.looked)
            std::cout << "  " << printable(p.place) << ": " << printable(p.outcome) << '\n';
    }
    return 0;
}

} // namespace cli
