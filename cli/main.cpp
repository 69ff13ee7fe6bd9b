// duskmoor-save: shows and edits a savegame without a window, on the same core.

#include "base/errors.h"
#include "duskmoor/version.h"
#include "base/messages.h"
#include "base/text.h"
#include "platform/language.h"
#include "savegame/backup.h"
#include "savegame/backupdescription.h"
#include "savegame/check.h"
#include "savegame/compare.h"
#include "savegame/replace.h"
#include "savegame/restore.h"
#include "savegame/session.h"
#include "savegame/text.h"
#include "output.h"
#include "vocabulary.h"
#include "where.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>
#include <variant>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace {

using cli::finishOutput;
using cli::jsonText;
using cli::kOk;
using cli::kUsage;
using cli::localTime;
using cli::messageOf;
using cli::number;
using cli::printable;
using cli::usage;
using cli::warn;
using sheet::StatCode;

// One NAME=VALUE argument, split and checked before the savegame is read and typed into its field
// afterwards. The field pointer leads into the sheet of the session in editSavegame, so an Edit
// must not outlive that session.
struct Edit {
    std::string text; // NAME=VALUE as given
    sheet::NumberField* field = nullptr;
    std::string value;
};

// Builds the object that show and edit print with --json. The keys come out in the order they are
// set here, since ordered_json keeps insertion order; print adds the keys about a save afterwards.
nlohmann::ordered_json toJson(savegame::MemorySession<>& s, const std::string& file)
{
    nlohmann::ordered_json j;
    j["file"] = file;
    j["size"] = s.globals().SaveFileSize;
    // The savegame's text is Windows-1252 and JSON wants UTF-8, so title and name are converted on
    // the way out.
    j["title"] = savegame::windows1252ToUtf8(s.data().title());
    j["playerName"] = savegame::windows1252ToUtf8(s.data().playerName());
    j["playerSlot"] = s.data().FPlayerSlot;
    j["playerNamePos"] = s.data().FPlayerNamePos;
    j["positions"] = nlohmann::ordered_json::array();
    // FCharPos is read from index 1 to 6, so element 0 of the JSON array belongs to slot 1.
    for (int k = 1; k <= 6; ++k)
        j["positions"].push_back(s.data().FCharPos[k]);
    j["fields"] = nlohmann::ordered_json::object();
    // The values come from the sheet, not from the file, so after an edit they include what was
    // typed and rested, even in a dry run that writes nothing.
    for (int i = 0; i < sheet::kFieldCount; ++i) {
        auto& f = s.sheet.field(i);
        j["fields"][cli::fieldName(f.def())] = number(f.value());
    }
    j["minimums"] = nlohmann::ordered_json::object();
    // The floor of Strength depends on the savegame loaded, so a reader of the JSON could not work
    // it out from fixed limits.
    for (int k = 1; k <= 4; ++k) {
        auto& strength = s.sheet.field(StatCode::ST, k);
        j["minimums"][cli::fieldName(strength.def())] = number(strength.minValue());
    }
    j["warnings"] = nlohmann::ordered_json::array();
    // The same check that warnOfDamage reports on standard error, run again on the session as it
    // stands now; with --json a finding can therefore show up in both places.
    for (const savegame::Finding& f : savegame::checkSavegame(s.data(), s.globals().FileImage.bytes())) {
        nlohmann::ordered_json w;
        w["character"] = savegame::characterName(f.slot);
        // Only a finding of this kind gets the keys field, value and limit; the others carry just
        // character and text.
        if (f.kind == savegame::Finding::Kind::outsideLimits) {
            // A code and slot may match no field. The key is then present with null, so that its
            // absence still means a finding of another kind.
            const auto index = sheet::fieldIndex(f.code, f.slot);
            w["field"] = index ? nlohmann::ordered_json(cli::fieldName(sheet::fieldTable().at(static_cast<std::size_t>(*index))))
                               : nlohmann::ordered_json(nullptr);
            w["value"] = f.value;
            w["limit"] = f.limit;
        }
        w["text"] = savegame::describeFinding(f);
        j["warnings"].push_back(std::move(w));
    }
    return j;
}

// What the game itself never writes, said on standard error for a savegame
// that loaded all the same; nothing of it is corrected.
void warnOfDamage(const savegame::Session& s, const std::string& file)
{
    for (const savegame::Finding& f : savegame::checkSavegame(s.data(), s.globals().FileImage.bytes()))
        cli::warn(base::quoted(file) + ": " + savegame::describeFinding(f));
}

// Prints the savegame for a person: a heading with file, title and player, then one row per stat
// with a column per character.
void printTable(savegame::MemorySession<>& s, const std::string& file, std::ostream& out)
{
    const int slot = s.data().FPlayerSlot;
    out << base::message(base::Msg::CliFile) << printable(file) << " ("
        << base::message(base::Msg::CliBytes, {base::arg(s.globals().SaveFileSize)}) << ")\n"
        << base::message(base::Msg::CliTitle) << printable(savegame::windows1252ToUtf8(s.data().title())) << '\n'
        << base::message(base::Msg::CliPlayer) << printable(savegame::windows1252ToUtf8(s.data().playerName()));
    // Only slots 1 to 4 can be the one played; any other value is reported as playing none, not as
    // an error.
    if (slot >= 1 && slot <= 4)
        out << base::message(base::Msg::CliPlaying, {savegame::characterName(slot)});
    else
        out << base::message(base::Msg::CliPlayingNone);
    out << "\n\n";

    // One row per field name as edit takes it (a maximum on a row of its
    // own), so that the widest values, 9999 beside "Fighter", keep the table
    // within a terminal's 80 columns.
    constexpr std::size_t kNameWidth = 7;
    // The whole row is 7 + 21 + 6 * 8 = 76 columns, which leaves 4 of the 80. Widening a column or
    // adding a seventh character would pass that limit.
    constexpr std::size_t kMeaningWidth = 21;
    constexpr int kCellWidth = 8;
    out << std::string(kNameWidth + kMeaningWidth, ' ');
    for (int k = 1; k <= 6; ++k)
        out << std::setw(kCellWidth) << savegame::characterName(k);
    out << '\n';
    for (const sheet::StatDef& stat : sheet::statTable()) {
        out << cli::paddedTo(std::string(stat.name), kNameWidth) << cli::paddedTo(sheet::meaningOf(stat), kMeaningWidth);
        // Stats that only the first slots have end their row early. The blank is written apart
        // from the 7-wide cell because setw pads but never cuts: a text that fills its cell still
        // stands clear of its neighbour.
        for (int k = 1; k <= stat.lastSlot; ++k)
            out << ' ' << std::setw(kCellWidth - 1) << s.sheet.field(stat.code, k).fieldText();
        out << '\n';
    }
}

// The common ending of show and edit. An empty saved means that no save was made, as in show and
// in a dry run, and then no backup is mentioned.
void print(savegame::MemorySession<>& s, const std::string& file, bool json, const std::optional<savegame::SaveResult>& saved,
           bool dryRun)
{
    if (json) {
        nlohmann::ordered_json j = toJson(s, file);
        // With --json the outcome goes into the object itself, so that standard output holds a
        // single JSON value and no loose sentences.
        if (saved)
            j["backup"] = saved->backupPath;
        if (dryRun)
            j["written"] = false;
        std::cout << jsonText(j) << '\n';
        return;
    }
    printTable(s, file, std::cout);
    if (saved)
        std::cout << '\n' << base::message(base::Msg::CliSaved, {base::arg(saved->newSize), printable(saved->backupPath)}) << '\n';
    if (dryRun)
        std::cout << '\n' << base::message(base::Msg::CliDryRun, {printable(file)}) << '\n';
}

// Where a backup seems to come from, in a few words.
std::string originOf(const savegame::BackupInfo& b)
{
    // There is no default case, so that a compiler can warn when an origin is added without words
    // for it. The empty string below serves only a value outside the enumerators.
    switch (b.origin) {
    case savegame::BackupOrigin::ThisEditor: return "this editor";
    case savegame::BackupOrigin::OtherEditor: return "another editor";
    case savegame::BackupOrigin::EarlierVersion: return "earlier version";
    }
    return {};
}

// backups FILE: newest first, with what each holds, from each file's header
// and size alone.
int listBackups(const std::string& file, bool json)
{
    savegame::BackupDescriptions descriptions;
    const std::vector<savegame::BackupDescription> backups = descriptions.describe(file);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // With --json an empty list is printed as an empty array instead, so a script need not handle
    // a sentence.
    if (!json && backups.empty())
        std::cout << base::message(base::Msg::CliNoBackups, {printable(file)}) << '\n';
    for (const savegame::BackupDescription& d : backups) {
        const savegame::BackupInfo& b = d.backup;
        const std::string title = savegame::windows1252ToUtf8(d.title);
        const std::string player = savegame::windows1252ToUtf8(d.playerName);
        if (json) {
            nlohmann::ordered_json j;
            j["path"] = b.path;
            j["made"] = localTime(b.made);
            j["size"] = d.size;
            j["title"] = title;
            j["playerName"] = player;
            // The keys error, editor and stray appear only where they apply, so a reader tests for
            // their presence; origin is there for every backup.
            if (!d.problem.empty())
                j["error"] = d.problem;
            j["origin"] = originOf(b);
            if (!b.editor.empty())
                j["editor"] = b.editor;
            if (b.stray)
                j["stray"] = true;
            list.push_back(j);
            continue;
        }
        std::cout << localTime(b.made) << "  ";
        // A backup that cannot be read keeps its row, with the problem in place of size and names,
        // and its path still follows. One bad file does not end the list or change the exit code.
        if (d.problem.empty())
            std::cout << std::setw(10) << base::message(base::Msg::CliBytes, {base::arg(d.size)}) << "  "
                      << printable(title) << " - " << printable(player) << '\n';
        else
            std::cout << base::message(base::Msg::CliCannotBeRead, {printable(d.problem)}) << '\n';
        std::cout << "    " << printable(b.path) << '\n';
        // A backup made by this editor is the ordinary case and gets no remark.
        if (b.origin == savegame::BackupOrigin::OtherEditor)
            std::cout << "    " << base::message(base::Msg::CliOtherEditorBackup, {b.editor}) << '\n';
        else if (b.origin == savegame::BackupOrigin::EarlierVersion)
            std::cout << "    " << base::message(base::Msg::CliEarlierVersionBackup) << '\n';
    }
    if (json)
        std::cout << jsonText(list) << '\n';
    return kOk;
}

// A value typed that the field brought within its limits, said on standard
// error as the window shows it: "Monk ST 5 → 10: never below the Strength in
// the savegame".
void broughtWithinLimits(const sheet::NumberField& field, const std::string& typed)
{
    long double asTyped = 0;
    // Text that is no number has nothing to compare with the field, so nothing is said about it.
    try {
        asTyped = sheet::parseNumberText(typed);
    } catch (const base::Error&) {
        return;
    }
    // The field has already been left, so its value is the one after the limits were applied.
    // Numbers are compared, not texts, so another spelling of the same number raises no remark.
    if (field.value() == asTyped)
        return;
    const sheet::FieldDef& def = field.def();
    const sheet::StatDef& stat = sheet::statDef(def.code);
    std::string why;
    // The direction of the change tells which limit acted. With a maximum of 9999, typing 12000
    // leaves 9999, and 12000 > 9999 names the maximum; typing 5 where 10 is left fails this test,
    // so the lower limit acted.
    if (asTyped > field.value())
        why = base::message(base::Msg::CliMostItTakes, {sheet::renderNumber(field.maxValue())});
    else if (def.code == StatCode::ST)
        why = base::message(base::Msg::CliStrengthFloor);
    else
        why = base::message(base::Msg::CliLeastItTakes, {sheet::renderNumber(field.minValue())});
    std::cerr << "duskmoor-save: " << savegame::characterName(def.slot) << ' ' << stat.name << ' '
              << sheet::renderNumber(asTyped) << " \u2192 " << sheet::renderNumber(field.value()) << ": " << why
              << '\n';
}

// restore FILE [BACKUP]: the backup's bytes put in the savegame's place by
// the same replace a save makes, after a backup of what is there now.
int restoreBackup(const std::string& file, const std::string& backup)
{
    savegame::RestoreResult restored;
    try {
        // The backup is an empty string when none was named on the command line; it is passed on
        // as it is, and restoredFrom later tells which file was used.
        restored = savegame::restoreBackup(file, backup);
    } catch (const base::Error& e) {
        return cli::fail(messageOf(e), file);
    }
    // Nothing was replaced, so the lines about the restored file and the kept backup are left out.
    if (restored.unchanged) {
        cli::note(base::message(base::Msg::NothingChanged));
        return kOk;
    }
    for (const std::string& skipped : restored.skipped)
        std::cout << base::message(base::Msg::CliPassedOver, {printable(skipped)}) << '\n';
    std::cout << base::message(base::Msg::CliRestored, {printable(file), printable(restored.restoredFrom), base::arg(restored.size),
                                                  printable(savegame::windows1252ToUtf8(restored.title))});
    if (!restored.keptAs.empty())
        std::cout << base::message(base::Msg::CliKeptAs, {printable(restored.keptAs)});
    std::cout << '\n';
    warn(restored.warning);
    return kOk;
}

// diff FILE [OTHER]: the fields that differ from FILE to OTHER, by default
// FILE's newest backup, which is what restoring it would change.
int diffSavegames(const std::string& file, std::string other, bool json)
{
    if (other.empty()) {
        // The list must be tested for emptiness before front() is called, which is undefined on an
        // empty vector.
        const std::vector<savegame::BackupInfo> backups = savegame::restorableByDefault(file);
        if (backups.empty())
            return cli::fail(base::message(base::Msg::CliNoBackupsToCompare, {file}), file);
        other = backups.front().path;
    }
    savegame::Comparison compared;
    // Filled through the pointer with the file that could not be compared, so that the failure
    // names the right one of the two; if it stays empty, FILE is named.
    std::string failing;
    try {
        compared = savegame::compareSavegames(file, other, &failing);
    } catch (const base::Error& e) {
        return cli::fail(messageOf(e), failing.empty() ? file : failing);
    }
    if (json) {
        const auto summary = [](const savegame::SavegameSummary& s) {
            return nlohmann::ordered_json{
                {"file", s.path}, {"size", s.size}, {"title", s.title}, {"playerName", s.playerName}};
        };
        nlohmann::ordered_json j;
        j["from"] = summary(compared.from);
        j["to"] = summary(compared.to);
        j["differences"] = nlohmann::ordered_json::array();
        for (const savegame::FieldDifference& d : compared.fields) {
            // A difference carries the index of its field in fieldTable, and at() throws on an
            // index outside the table.
            const sheet::FieldDef& def = sheet::fieldTable().at(static_cast<std::size_t>(d.field));
            // A side that has a numeric value is given as a number and otherwise as its text, each
            // side decided for itself, so from and to may differ in type.
            j["differences"].push_back({{"field", cli::fieldName(def)},
                                        {"caption", savegame::fieldCaption(def)},
                                        {"from", d.fromValue ? number(*d.fromValue) : nlohmann::ordered_json(d.from)},
                                        {"to", d.toValue ? number(*d.toValue) : nlohmann::ordered_json(d.to)}});
        }
        std::cout << jsonText(j) << '\n';
        return kOk;
    }
    // Comparing the pointer with the address of compared.from picks the label, so one statement
    // prints both headings, FILE first.
    for (const savegame::SavegameSummary* s : {&compared.from, &compared.to})
        std::cout << base::message((s == &compared.from ? base::Msg::CliFrom : base::Msg::CliTo)) << printable(s->path) << " ("
                  << base::message(base::Msg::CliBytes, {base::arg(s->size)}) << ", " << printable(s->title) << " - "
                  << printable(s->playerName) << ")\n";
    if (compared.fields.empty())
        std::cout << base::message(base::Msg::CliEveryFieldSame) << '\n';
    for (const savegame::FieldDifference& d : compared.fields)
        std::cout << "  " << printable(savegame::describeDifference(d)) << '\n';
    // Differences are a normal result and leave the exit code at kOk, unlike the Unix diff
    // command, which returns 1 for them.
    return kOk;
}

// show FILE: the savegame as loaded.
int showSavegame(const std::string& file, bool json)
{
    savegame::MemorySession<> s;
    try {
        s.ReadSavegame(file);
    } catch (const base::Error& e) {
        return cli::fail(messageOf(e), file);
    }
    // The warnings go to standard error, so standard output stays parsable with --json.
    warnOfDamage(s, file);
    print(s, file, json, std::nullopt, false);
    return finishOutput(kOk, false);
}

struct EditRequest {
    std::string file;
    std::vector<std::string> edits; // NAME=VALUE as given
    std::vector<int> rests;         // slots, pressed after the edits
    bool dryRun = false;
    bool json = false;
};

// edit FILE NAME=VALUE... [--rest SLOT]: each value typed into its field and
// the field left, the Rest buttons pressed, then the save.
int editSavegame(const EditRequest& request)
{
    const std::string& file = request.file;
    // The session exists before the file is read so that the edits can be resolved against its
    // sheet. The field pointers taken below rely on ReadSavegame filling these same fields rather
    // than replacing them.
    savegame::MemorySession<> s;
    std::vector<Edit> parsed;
    // The whole command line is checked before the file is opened, so one bad edit among several
    // stops the command before any value is typed.
    for (const std::string& e : request.edits) {
        // The split is at the first '=', so NAME=1=2 gives the value "1=2", which is then judged
        // as a whole.
        const auto eq = e.find('=');
        if (eq == std::string::npos)
            return usage(base::message(base::Msg::CliNotNameValue, {base::quoted(e)}));
        const std::string name = e.substr(0, eq);
        const auto resolved = cli::resolveFieldName(name);
        // The result holds either a Refusal with its reason or the index of the field in the
        // sheet.
        if (const auto* refusal = std::get_if<cli::Refusal>(&resolved))
            return usage(refusal->message + "; " + base::message(base::Msg::CliNothingWritten));
        Edit ed{e, &s.sheet.field(std::get<int>(resolved)), e.substr(eq + 1)};
        const sheet::FieldDef& def = ed.field->def();
        if (def.readOnly)
            return usage(base::message(base::Msg::CliReadOnlyField, {name, cli::describeField(def)}) + "; "
                         + base::message(base::Msg::CliNothingWritten));
        // More digits than the field takes make a value outside its limits,
        // brought within them below, not a refusal.
        if (!sheet::isTypable(ed.value, sheet::kAnyLength, false))
            return usage(base::message(base::Msg::CliCannotBeTyped, {base::quoted(ed.value), name, cli::describeField(def)})
                         + "; " + base::message(base::Msg::CliNothingWritten));
        parsed.push_back(ed);
    }

    // Reading has to come before typing, because the load sets the fields and because the floor of
    // Strength comes from the savegame.
    try {
        s.ReadSavegame(file);
    } catch (const base::Error& e) {
        return cli::fail(messageOf(e), file);
    }
    warnOfDamage(s, file);

    // Edits are typed in the order given, so a field named twice ends with the later value. An
    // error here still leaves the file untouched, since the save comes after the loop.
    for (const Edit& ed : parsed) {
        try {
            sheet::enterAndLeave(*ed.field, ed.value);
        } catch (const base::Error& e) {
            return usage(printable(ed.text) + ": " + e.what() + "; " + base::message(base::Msg::CliNothingWritten));
        }
        // Asked right after its own edit, before a later edit or a Rest can change the field and
        // make the comparison meaningless.
        broughtWithinLimits(*ed.field, ed.value);
    }
    // This comes after the read, so an unreadable file is reported first. A dry run without edits
    // goes on and prints the savegame as loaded.
    if (parsed.empty() && request.rests.empty() && !request.dryRun) {
        cli::note(base::message(base::Msg::CliNothingToChange, {printable(base::quoted(file))}) + ": "
                  + base::message(base::Msg::CliGiveEdits) + "; " + base::message(base::Msg::CliNothingWritten));
        return kOk;
    }

    // Stays empty in a dry run; a save that found nothing to write does set it, with unchanged
    // true.
    std::optional<savegame::SaveResult> saved;
    try {
        // A slot given twice is rested twice. Rest runs in a dry run too, so the values printed
        // include its effect.
        for (int slot : request.rests)
            s.Rest(slot);
        if (!request.dryRun)
            saved = s.WriteSavegame();
    } catch (const base::Error& e) {
        return cli::fail(messageOf(e), file);
    }
    if (saved && saved->unchanged) {
        // The core's one rule: bytes equal to the savegame's are no save.
        cli::note(base::message(base::Msg::NothingChanged));
        return kOk;
    }
    print(s, file, request.json, saved, request.dryRun);
    if (saved)
        warn(saved->warning);
    return finishOutput(kOk, saved.has_value());
}

// CLI11's own words in the player's language where it lets them be set;
// the English ones are CLI11's.
void speakTheLanguage(CLI::App& app)
{
    using base::message;
    using base::Msg;
    // The first of each pair is the key CLI11 looks the word up by, so it must match CLI11's
    // spelling exactly; a misspelt key would leave the English word in the help.
    static constexpr std::pair<const char*, Msg> kWords[] = {
        {"Usage", Msg::HelpWordUsage},           {"OPTIONS", Msg::HelpWordOptions},
        {"SUBCOMMAND", Msg::HelpWordSubcommand}, {"SUBCOMMANDS", Msg::HelpWordSubcommands},
        {"Positionals", Msg::HelpWordPositionals}, {"REQUIRED", Msg::HelpWordRequired},
        {"TEXT", Msg::HelpWordText},             {"INT", Msg::HelpWordNumber}};
    // Subcommands take formatter, option defaults and group from their parent when they are added,
    // so this function has to run before the first add_subcommand.
    const auto formatter = app.get_formatter();
    for (const auto& [word, id] : kWords)
        formatter->label(word, message(id));
    app.option_defaults()->group(message(Msg::HelpGroupOptions));
    app.group(message(Msg::HelpGroupSubcommands));
    // Made again, so that it falls in the group just named.
    app.set_help_flag("-h,--help", message(Msg::HelpHelpFlag));
}

} // namespace

// Sets up language and console, describes the subcommands to CLI11, parses, then runs the one that
// was named and returns its exit code.
int main(int argc, char** argv)
{
#ifndef _WIN32
    // A reader that goes away shows as a write error, after the save.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // The help texts are fetched while the app is being built, so the language must be set before
    // the first message.
    base::setLanguage(platform::playerLanguage());
    cli::useConsole();
    using base::message;
    using base::Msg;
    // Named, so that help says "duskmoor-save", not the path it was started by.
    CLI::App app{message(Msg::HelpProgram), "duskmoor-save"};
    speakTheLanguage(app);
    // Exactly one subcommand must be given, which is why the end of main can treat edit as the
    // case left over.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("duskmoor-save ") + DUSKMOOR_VERSION, message(Msg::HelpVersionFlag));
    // CLI11 keeps references to these variables and writes them during the parse. Subcommands can
    // share file and json because a single one runs.
    std::string file;
    std::string backup;
    bool json = false;
    EditRequest editing;

    auto* show = app.add_subcommand("show", message(Msg::HelpShow));
    show->add_option("FILE", file, message(Msg::HelpFile))->required();
    show->add_flag("--json", json, message(Msg::HelpJsonObject));

    auto* edit = app.add_subcommand("edit", message(Msg::HelpEdit));
    edit->footer(cli::vocabularyHelp() + "\n" + message(Msg::HelpEditOrder));
    edit->add_option("FILE", file, message(Msg::HelpFile))->required();
    edit->add_option("EDITS", editing.edits, message(Msg::HelpEdits));
    // Each --rest takes one number, so "--rest 1 --rest 3" gives {1, 3} and a positional after the
    // number is not swallowed. Slots outside 1 to 6 are refused during the parse.
    edit->add_option("--rest", editing.rests, message(Msg::HelpRest))
        ->check(CLI::Range(1, 6))
        ->allow_extra_args(false);
    edit->add_flag("--dry-run", editing.dryRun, message(Msg::HelpDryRun));
    edit->add_flag("--json", json, message(Msg::HelpJsonObject));

    auto* backups = app.add_subcommand("backups", message(Msg::HelpBackups));
    backups->add_option("FILE", file, message(Msg::HelpFile))->required();
    backups->add_flag("--json", json, message(Msg::HelpJsonArray));

    auto* restore = app.add_subcommand("restore", message(Msg::HelpRestore));
    restore->add_option("FILE", file, message(Msg::HelpFile))->required();
    restore->add_option("BACKUP", backup, message(Msg::HelpRestoreBackup));

    std::string other;
    auto* diff = app.add_subcommand("diff", message(Msg::HelpDiff));
    diff->add_option("FILE", file, message(Msg::HelpFile))->required();
    diff->add_option("OTHER", other, message(Msg::HelpDiffOther));
    diff->add_flag("--json", json, message(Msg::HelpJsonObject));

    bool verbose = false;
    auto* where = app.add_subcommand("where", message(Msg::HelpWhere));
    where->add_flag("--json", json, message(Msg::HelpJsonObject));
    where->add_flag("-v,--verbose", verbose, message(Msg::HelpVerbose));

    // A subcommand copies its help flag before it takes the group options
    // fall in: made again where that group is not CLI11's, it comes after
    // the subcommand's own options.
    if (message(Msg::HelpGroupOptions) != message(base::Language::English, Msg::HelpGroupOptions)) {
        // The empty filter makes CLI11 return every subcommand; called without an argument,
        // get_subcommands gives only those already parsed, which are none at this point.
        for (CLI::App* sub : app.get_subcommands({}))
            sub->set_help_flag("-h,--help", message(Msg::HelpHelpFlag));
    }

    try {
        // The pointers below lead into these strings, so the vector must stay alive and unchanged
        // until the parse is over.
        const std::vector<std::string> arguments = cli::argumentsOf(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& a : arguments)
            pointers.push_back(a.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive as a ParseError. exit() prints what is due and
        // returns 0 for them; CLI11's other codes are all folded into kUsage.
        const int rc = app.exit(e);
        return finishOutput(rc == 0 ? kOk : kUsage, false);
    }
    // Has to come before any command prints its JSON.
    if (json)
        cli::keepOutputUtf8();
    if (backups->parsed())
        return finishOutput(listBackups(file, json), false);
    // The flag is true for a command that writes and false for those that only read. show and edit
    // call finishOutput themselves, edit with whether a save was made, so their results are
    // returned directly below.
    if (restore->parsed())
        return finishOutput(restoreBackup(file, backup), true);
    if (diff->parsed())
        return finishOutput(diffSavegames(file, other, json), false);
    if (where->parsed())
        return finishOutput(cli::where(json, verbose), false);

    if (show->parsed())
        return showSavegame(file, json);
    // Copied only now, because file and json are the variables shared by the subcommands and get
    // their values in the parse.
    editing.file = file;
    editing.json = json;
    return editSavegame(editing);
}
