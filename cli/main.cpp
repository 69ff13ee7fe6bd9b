// duskmoor-save: shows and edits a savegame without a window, on the same core.

#include "platform/errors.h"
#include "savegame/tdata.h"
#include "savegame/text.h"
#include "sheet/memorysheet.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sheet::StatCode;

enum Exit { kOk = 0, kFailed = 1, kUsage = 2 };

struct Edit {
    std::string text; // NAME=VALUE as given
    sheet::NumberField* field = nullptr;
    std::string value;
};

// A savegame loaded into a sheet that starts as the window's does.
struct Session {
    savegame::ModuleGlobals globals;
    sheet::MemorySheet sheet;
    savegame::NoProgress progress;
    savegame::TData data{globals, sheet, progress};
};

std::string withFile(const std::string& message, const std::string& file)
{
    return message.find(file) == std::string::npos ? "'" + file + "': " + message : message;
}

nlohmann::ordered_json number(long double v)
{
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15L)
        return static_cast<std::int64_t>(v);
    return static_cast<double>(v);
}

nlohmann::ordered_json toJson(Session& s, const std::string& file)
{
    nlohmann::ordered_json j;
    j["file"] = file;
    j["size"] = s.globals.SaveFileSize;
    j["title"] = savegame::windows1252ToUtf8(s.data.title());
    j["playerName"] = savegame::windows1252ToUtf8(s.data.playerName());
    j["playerSlot"] = s.data.FPlayerSlot;
    j["playerNamePos"] = s.data.FPlayerNamePos;
    j["positions"] = nlohmann::ordered_json::array();
    for (int k = 1; k <= 6; ++k)
        j["positions"].push_back(s.data.FCharPos[k]);
    j["fields"] = nlohmann::ordered_json::object();
    for (int i = 0; i < sheet::kFieldCount; ++i) {
        auto& f = s.sheet.field(i);
        j["fields"][std::string(f.def().name)] = number(f.value());
    }
    j["minimums"] = nlohmann::ordered_json::object();
    for (int k = 1; k <= 4; ++k)
        j["minimums"]["ST" + std::to_string(k)] = number(s.sheet.field(StatCode::ST, k).minValue());
    return j;
}

void printTable(Session& s, const std::string& file, std::ostream& out)
{
    const int slot = s.data.FPlayerSlot;
    out << "File:    " << file << " (" << s.globals.SaveFileSize << " bytes)\n"
        << "Title:   " << savegame::windows1252ToUtf8(s.data.title()) << '\n'
        << "Player:  " << savegame::windows1252ToUtf8(s.data.playerName());
    if (slot >= 1 && slot <= 4)
        out << ", playing the " << savegame::characterName(slot);
    else
        out << ", playing none of the four";
    out << "\n\n";

    struct Row {
        const char* label;
        StatCode code;
        std::optional<StatCode> second; // shown as "current/maximum"
        bool companions;
    };
    const Row rows[] = {
        {"EP  experience   EPn", StatCode::EP, {}, false},
        {"GC  gold         GMn", StatCode::GM, {}, false},
        {"FO  food         ESn", StatCode::ES, {}, false},
        {"DR  drinks       TRn", StatCode::TR, {}, false},
        {"DE  dexterity    GEn", StatCode::GE, {}, false},
        {"ST  strength     STn", StatCode::ST, {}, false},
        {"PR  resistance   WIn", StatCode::WI, {}, false},
        {"CO  constitution KAn/KGn", StatCode::KA, StatCode::KG, true},
        {"IN  intelligence INn", StatCode::IN, {}, false},
        {"CH  charisma     AUn", StatCode::AU, {}, false},
        {"WI  wisdom       WEn", StatCode::WE, {}, false},
        {"MP  mental power WAn/WGn", StatCode::WA, StatCode::WG, false},
        {"AT  attack (x5)  ATn", StatCode::AT, {}, false},
        {"PA  parry (x5)   PAn", StatCode::PA, {}, false},
        {"Days for Rest    TAn", StatCode::TA, {}, true},
    };
    out << std::left << std::setw(26) << "" << std::right;
    for (int k = 1; k <= 6; ++k)
        out << std::setw(10) << savegame::characterName(k);
    out << '\n';
    for (const Row& r : rows) {
        out << std::left << std::setw(26) << r.label << std::right;
        for (int k = 1; k <= (r.companions ? 6 : 4); ++k) {
            std::ostringstream cell;
            cell << s.sheet.field(r.code, k).text();
            if (r.second)
                cell << '/' << s.sheet.field(*r.second, k).text();
            out << std::setw(10) << cell.str();
        }
        out << '\n';
    }
}

void print(Session& s, const std::string& file, bool json, const std::optional<savegame::SaveResult>& saved)
{
    if (json) {
        nlohmann::ordered_json j = toJson(s, file);
        if (saved)
            j["backup"] = saved->backupPath;
        std::cout << j.dump(2) << '\n';
        return;
    }
    printTable(s, file, std::cout);
    if (saved)
        std::cout << "\nSaved, " << saved->newSize << " bytes. The savegame as it was is in '" << saved->backupPath
                  << "'.\n";
}

int usage(const std::string& message)
{
    std::cerr << "duskmoor-save: " << message << '\n';
    return kUsage;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Shows and edits the party of a Duskmoor savegame."};
    app.require_subcommand(1);
    std::string file;
    bool json = false;
    std::vector<std::string> edits;
    std::vector<int> rests;
    bool dryRun = false;

    auto* show = app.add_subcommand("show", "Print the savegame's title, player and every character's fields");
    show->add_option("FILE", file, "the savegame")->required();
    show->add_flag("--json", json, "print one JSON object");

    auto* edit = app.add_subcommand("edit", "Type values into fields, rest characters, and save");
    edit->add_option("FILE", file, "the savegame")->required();
    edit->add_option("EDITS", edits, "NAME=VALUE: type VALUE into field NAME (e.g. ST3=12) and leave it");
    edit->add_option("--rest", rests, "rest character SLOT (1-6) for the days of its TA field")
        ->check(CLI::Range(1, 6))
        ->allow_extra_args(false);
    edit->add_flag("--dry-run", dryRun, "change nothing on disk");
    edit->add_flag("--json", json, "print one JSON object");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? kOk : kUsage;
    }

    Session s;
    std::vector<Edit> parsed;
    for (const std::string& e : edits) {
        const auto eq = e.find('=');
        if (eq == std::string::npos)
            return usage("'" + e + "' is not NAME=VALUE");
        Edit ed{e, s.sheet.find(e.substr(0, eq)), e.substr(eq + 1)};
        if (ed.field == nullptr)
            return usage("there is no field '" + e.substr(0, eq) + "'");
        const sheet::FieldDef& def = ed.field->def();
        if (def.readOnly)
            return usage("field " + std::string(def.name) + " is read-only");
        if (!sheet::isTypable(ed.value, def.maxLength, false))
            return usage("'" + ed.value + "' cannot be typed into " + std::string(def.name)
                         + ": it takes digits, '-', '.' and 'E', at most " + std::to_string(def.maxLength));
        parsed.push_back(ed);
    }

    try {
        s.data.ReadSavegame(file);
    } catch (const platform::Error& e) {
        std::cerr << "duskmoor-save: " << withFile(e.what(), file) << '\n';
        return kFailed;
    }

    for (const Edit& ed : parsed) {
        try {
            sheet::typeAndLeave(*ed.field, ed.value);
        } catch (const platform::Error& e) {
            return usage(ed.text + ": " + e.what() + "; nothing was written");
        }
    }

    std::optional<savegame::SaveResult> saved;
    try {
        for (int slot : rests)
            s.data.Rest(slot);
        if (!show->parsed() && !dryRun)
            saved = s.data.WriteSavegame();
    } catch (const platform::Error& e) {
        std::cerr << "duskmoor-save: " << withFile(e.what(), file) << '\n';
        return kFailed;
    }
    print(s, file, json, saved);
    return kOk;
}
