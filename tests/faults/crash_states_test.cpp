// Every state a power cut can leave during a real save and a real restore.
// duskmoor-save runs under strace, which sees every system call, whichever
// library function makes it, with the bytes written; a preloaded logger
// would miss the calls the C library makes inside itself. The calls are
// replayed on a model of the file system that keeps only what was flushed
// (crashstates.h), with the folder's entries kept in order and in any
// order, and after
// each call every state the model allows is checked: the savegame is the old
// one or the new one, whole; every file under a backup's name is a whole
// savegame; nothing the folder held before is lost; once the program has
// said "done", the new savegame is what stays. Each distinct state is then
// laid out in a real folder, where the next save and a restore must work.
// The checks must also fail: each flush of a save is taken out in turn
// (through the preloaded failcall library, so the trace no longer shows it)
// and the model must find a state that loses the savegame.

#if defined(__linux__) && defined(DUSKMOOR_FAILCALL)

#include "tests/faults/crashstates.h"
#include "tests/fixtures/demo.h"
#include "tests/fixtures/process.h"
#include "tests/fixtures/skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using crashstates::CrashState;
using crashstates::EntryOrder;
using fixtures::Bytes;

namespace {

namespace fs = std::filesystem;

const char* const kSavegame = "SAVE0.sav";

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string program()
{
    const char* bin = std::getenv("DUSKMOOR_BIN");
    return fs::absolute(fs::path(bin != nullptr ? bin : ".") / "duskmoor-save").string();
}

// strace on the PATH, or empty.
std::string findStrace()
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/strace";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

struct Outcome {
    int code = -1;
    std::string err;
};

// duskmoor-save with `args`, through `wrapper` (strace and its options, or
// nothing), with failcall's DUSKMOOR_FAIL set to `fault`.
Outcome run(const std::vector<std::string>& args, const std::string& fault = "",
            const std::vector<std::string>& wrapper = {})
{
    const fixtures::TempDir logs;
    const char* asan = std::getenv("ASAN_OPTIONS");
    fixtures::Program p;
    p.path = wrapper.empty() ? program() : wrapper.front();
    const std::vector<std::pair<std::string, std::string>> env{{"DUSKMOOR_FAIL", fault},
                                                               {"LD_PRELOAD", DUSKMOOR_FAILCALL}};
    if (wrapper.empty()) {
        for (const auto& [name, value] : env)
            p.env.emplace_back(name, value);
    } else {
        // Through strace's -E the tracer itself is not preloaded.
        p.args.assign(wrapper.begin() + 1, wrapper.end());
        for (const auto& [name, value] : env) {
            p.args.push_back("-E");
            p.args.push_back(name + "=" + value);
        }
        p.args.push_back("--");
        p.args.push_back(program());
    }
    p.args.insert(p.args.end(), args.begin(), args.end());
    // The sanitizer builds' runtime need not come first for this library.
    // LeakSanitizer stops the process with ptrace at its exit, which a
    // process that strace traces cannot be.
    p.env.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"
                                           + (wrapper.empty() ? "" : ":detect_leaks=0"));
    p.err = logs.file("stderr.txt");
    const fixtures::Ran ran = fixtures::runProgram(p);
    if (!ran.started)
        return {-1, ran.failure};
    return {ran.code, readText(p.err)};
}

// The regular files of a folder: name, inode number, bytes.
using Snapshot = std::vector<std::pair<std::string, std::pair<std::uint64_t, Bytes>>>;

Snapshot snapshot(const std::string& dir)
{
    Snapshot files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        struct stat st{};
        if (e.is_regular_file() && ::lstat(e.path().c_str(), &st) == 0)
            files.push_back({e.path().filename().string(),
                             {static_cast<std::uint64_t>(st.st_ino), fixtures::readFile(e.path().string())}});
    }
    return files;
}

bool isBackupName(const std::string& name)
{
    const std::string head = std::string(kSavegame) + ".";
    return name.size() > head.size() + 4 && name.compare(0, head.size(), head) == 0
           && name.compare(name.size() - 4, 4, ".bak") == 0;
}

// A folder's files by name, from a crash state or a real folder.
using Files = std::map<std::string, Bytes>;

Files filesOf(const CrashState& s)
{
    Files out;
    for (const auto& [name, inode] : s.entries)
        out[name] = s.bytes.at(inode);
    return out;
}

Files filesIn(const std::string& dir)
{
    Files out;
    for (auto& [name, file] : snapshot(dir))
        out[name] = std::move(file.second);
    return out;
}

// What the savegame and its backups hold: the savegame first.
std::vector<Bytes> wholeContents(const Files& files)
{
    std::vector<Bytes> out;
    if (const auto it = files.find(kSavegame); it != files.end())
        out.push_back(it->second);
    for (const auto& [name, bytes] : files)
        if (isBackupName(name))
            out.push_back(bytes);
    return out;
}

bool holds(const Files& files, const Bytes& bytes)
{
    for (const Bytes& b : wholeContents(files))
        if (b == bytes)
            return true;
    return false;
}

bool among(const std::vector<Bytes>& list, const Bytes& bytes)
{
    return std::find(list.begin(), list.end(), bytes) != list.end();
}

// The savegame before and after the recorded run, and what the folder held.
struct Versions {
    Bytes before;
    Bytes after;
    std::vector<Bytes> held; // the savegame and each backup before the run
    // Files besides the savegame and its backups that the recorded run left
    // (a lock file, say): the next save may leave them too.
    std::set<std::string> kept;
};

// What is wrong with one state; `final`: the program has returned.
std::vector<std::string> violations(const Files& files, const Versions& v, bool final)
{
    std::vector<std::string> out;
    const auto it = files.find(kSavegame);
    if (it == files.end())
        out.push_back("the savegame is gone");
    else if (it->second != v.before && it->second != v.after)
        out.push_back("the savegame is neither the old one nor the new one, whole (" + std::to_string(it->second.size())
                      + " bytes)");
    else if (final && it->second != v.after)
        out.push_back("the program said it was done, but the old savegame is back");
    for (const auto& [name, bytes] : files)
        if (isBackupName(name) && bytes != v.before && bytes != v.after && !among(v.held, bytes))
            out.push_back("the backup " + name + " is not a whole savegame (" + std::to_string(bytes.size())
                          + " bytes)");
    for (std::size_t i = 0; i < v.held.size(); ++i)
        if (!holds(files, v.held[i]))
            out.push_back(i == 0 ? "the old savegame is neither in place nor in a backup"
                                 : "a backup that was there before is lost");
    return out;
}

// States that differ only in the bytes of files that are neither the
// savegame nor a backup (a torn temporary file) are one: the next save
// removes such files by their names, whatever they hold.
std::string signature(const CrashState& s, const Versions& v)
{
    std::map<int, int> group;
    std::string out;
    for (const auto& [name, inode] : s.entries) {
        const Bytes& b = s.bytes.at(inode);
        const std::string label = b == v.before ? "old" : b == v.after ? "new" : among(v.held, b) ? "held" : "other";
        const auto [it, _] = group.emplace(inode, static_cast<int>(group.size()));
        out += name + "=" + label + "@" + std::to_string(it->second) + "\n";
    }
    return out;
}

struct Findings {
    std::vector<std::string> violations; // the first few, with the state
    std::size_t violating = 0;
    Files end; // the folder once everything reached the disk
    std::size_t states = 0;
    std::map<std::string, CrashState> distinct; // whole states, by signature
    std::vector<std::string> flushes;           // what each fsync flushed
};

Findings explore(const std::string& root, const Snapshot& before, const std::vector<crashstates::Call>& calls,
                 const Versions& v, EntryOrder order)
{
    crashstates::Replay replay(root, before, fs::current_path().string());
    std::vector<std::pair<crashstates::Model, std::string>> moments;
    replay.run(calls, [&](const crashstates::Model& m, const std::string& when) { moments.emplace_back(m, when); });
    Findings f;
    f.flushes = replay.flushes();
    const crashstates::Model& last = moments.back().first;
    for (const auto& [name, inode] : last.current())
        f.end[name] = last.currentBytes(inode);
    for (std::size_t i = 0; i < moments.size(); ++i) {
        crashstates::forEachCrashState(moments[i].first, order, [&](const CrashState& s) {
            ++f.states;
            const std::vector<std::string> wrong = violations(filesOf(s), v, i + 1 == moments.size());
            if (wrong.empty()) {
                f.distinct.emplace(signature(s, v), s);
                return;
            }
            if (++f.violating <= 3)
                f.violations.push_back(wrong.front() + "\n    power cut " + moments[i].second + "\n    " + s.how);
        });
    }
    return f;
}

struct Recording {
    Snapshot before;
    std::vector<crashstates::Call> calls;
    Outcome outcome;
};

// duskmoor-save with `args` on the folder `root`, under strace.
Recording record(const std::string& strace, const std::string& root, const std::vector<std::string>& args,
                 const std::string& fault)
{
    const fixtures::TempDir logs;
    const std::string trace = logs.file("trace.txt");
    Recording r;
    r.before = snapshot(root);
    r.outcome = run(args, fault, {strace, "-f", "-qq", "-xx", "-s", "16777216", "-o", trace});
    r.calls = crashstates::parseTrace(readText(trace));
    return r;
}

// The folder of a crash state, made real: one file per inode, hard links
// for its other names.
void layOut(const CrashState& s, const std::string& dir)
{
    std::map<int, std::string> first;
    for (const auto& [name, inode] : s.entries) {
        const std::string path = dir + "/" + name;
        if (const auto it = first.find(inode); it != first.end()) {
            fs::create_hard_link(it->second, path);
        } else {
            fixtures::writeFile(path, s.bytes.at(inode));
            first.emplace(inode, path);
        }
    }
}

const char* const kNextEdit = "EP1=987";

// The savegame `bytes` after the next edit, made in a folder of its own.
Bytes editedFrom(const Bytes& bytes)
{
    static std::map<Bytes, Bytes> done;
    if (const auto it = done.find(bytes); it != done.end())
        return it->second;
    const fixtures::TempDir dir;
    fixtures::writeFile(dir.file(kSavegame), bytes);
    const Outcome o = run({"edit", dir.file(kSavegame), kNextEdit});
    if (o.code != 0)
        throw std::runtime_error("the next edit of a whole savegame failed: " + o.err);
    return done[bytes] = fixtures::readFile(dir.file(kSavegame));
}

// The next save and a restore from one crash state, each on a real folder;
// what went wrong, or nothing.
std::vector<std::string> nextSaveAndRestore(const CrashState& s, const Versions& v)
{
    std::vector<std::string> wrong;
    const Files state = filesOf(s);
    const Bytes& savegame = state.at(kSavegame);
    const std::vector<Bytes> whole = wholeContents(state);
    const auto lost = [&](const Files& now, const std::string& after) {
        for (const Bytes& b : whole)
            if (!holds(now, b))
                wrong.push_back(after + " lost a savegame the folder held");
    };
    {
        // The next save goes through from any state: each holds a whole
        // savegame, no lock outlives its process, and what the cut save left
        // is the next save's to clean up. It keeps what it found as a backup.
        const fixtures::TempDir dir;
        layOut(s, dir.path());
        const std::string file = dir.file(kSavegame);
        const Outcome saved = run({"edit", file, kNextEdit});
        Files now = filesIn(dir.path());
        if (saved.code != 0) {
            wrong.push_back("the next save failed: " + saved.err);
        } else {
            if (now[kSavegame] != editedFrom(savegame))
                wrong.push_back("the next save did not write the edit over the savegame it found");
            for (const auto& [name, bytes] : now) {
                if (name != kSavegame && !isBackupName(name) && v.kept.count(name) == 0)
                    wrong.push_back("the next save left " + name + " behind");
                else if (isBackupName(name) && !among(whole, bytes))
                    wrong.push_back("after the next save, the backup " + name + " is no savegame the folder held");
            }
            lost(now, "the next save");
            // A restore then brings back the savegame the save found.
            const Outcome restored = run({"restore", file});
            now = filesIn(dir.path());
            if (restored.code != 0)
                wrong.push_back("a restore after the next save failed: " + restored.err);
            else if (now[kSavegame] != savegame)
                wrong.push_back("a restore after the next save did not bring back the savegame before it");
            lost(now, "a restore after the next save");
        }
    }
    {
        // A restore straight from the state puts back a whole backup. It may
        // refuse, changing nothing and saying why, only where no backup
        // differs from the savegame (a killed save's backup is the savegame
        // itself): putting that back would restore nothing.
        const fixtures::TempDir dir;
        layOut(s, dir.path());
        const Outcome restored = run({"restore", dir.file(kSavegame)});
        const Files now = filesIn(dir.path());
        bool differing = false;
        std::vector<Bytes> backups;
        for (const auto& [name, bytes] : state) {
            if (isBackupName(name)) {
                backups.push_back(bytes);
                differing = differing || bytes != savegame;
            }
        }
        const auto it = now.find(kSavegame);
        if (restored.code == 0) {
            if (it == now.end() || !among(backups, it->second))
                wrong.push_back("a restore put something in place that was no backup");
        } else {
            if (differing)
                wrong.push_back("a restore failed with a backup to restore: " + restored.err);
            if (it == now.end() || it->second != savegame || restored.err.empty())
                wrong.push_back("a refused restore changed the savegame or said nothing");
        }
        lost(now, "a restore");
    }
    return wrong;
}

// strace, where it can trace here; else skips (fails under DUSKMOOR_REQUIRE_ALL).
std::string straceOrSkipReason(std::string& why)
{
    const std::string strace = findStrace();
    if (strace.empty()) {
        why = "strace is not installed (scripts/setup installs it)";
        return {};
    }
    if (fixtures::runProgram({.path = strace, .args = {"-f", "-qq", "-o", "/dev/null", "true"}}).code != 0) {
        why = "strace cannot trace here (ptrace not permitted?)";
        return {};
    }
    return strace;
}

struct Scenario {
    const char* label;
    const char* before; // duskmoor-save's arguments run first, untraced ("" for none), FILE for the savegame
    const char* traced; // the run recorded
    const char* fault;  // failcall's DUSKMOOR_FAIL for both
    // Backups an earlier version left, under the names it gave, each a
    // savegame of its own: the recorded run takes them over.
    int earlier = 0;
};

// The words of `args`, FILE standing for `file`.
std::vector<std::string> withFile(const std::string& args, const std::string& file)
{
    std::vector<std::string> words;
    std::stringstream in(args);
    for (std::string word; in >> word;)
        words.push_back(word == "FILE" ? file : word);
    return words;
}

// A folder holding the demo savegame, prepared by `s.before`, and the
// recorded run with the versions it started from and ended with.
struct Prepared {
    fixtures::TempDir dir;
    std::string root;
    Recording rec;
    Versions v;
    Files end; // the folder after the recorded run
};

void prepare(Prepared& p, const std::string& strace, const Scenario& s, const std::string& extraFault = "")
{
    p.root = fs::canonical(p.dir.path()).string();
    const std::string file = p.root + "/" + kSavegame;
    // ST3=12 then raises the Monk's Strength by two: the new file is longer.
    fixtures::demoSavegame().strength(3, 10).write(file);
    for (int n = 1; n <= s.earlier; ++n)
        fixtures::demoSavegame().strength(3, 10).title("earlier " + std::to_string(n))
            .write(file + ".20261201T00000" + std::to_string(n) + "Z-" + std::to_string(n) + ".bak");
    if (*s.before != '\0') {
        const Outcome o = run(withFile(s.before, file));
        ASSERT_EQ(o.code, 0) << o.err;
    }
    p.v.held = wholeContents(filesIn(p.root));
    p.v.before = p.v.held.front();
    const std::string fault = std::string(s.fault) + (*s.fault != '\0' && !extraFault.empty() ? "," : "") + extraFault;
    p.rec = record(strace, p.root, withFile(s.traced, file), fault);
    ASSERT_EQ(p.rec.outcome.code, 0) << p.rec.outcome.err;
    p.v.after = fixtures::readFile(file);
    p.end = filesIn(p.root);
    for (const auto& [name, _] : p.end)
        if (name != kSavegame && !isBackupName(name))
            p.v.kept.insert(name);
    ASSERT_NE(p.v.after, p.v.before);
}

const Scenario kScenarios[] = {
    {"a save", "", "edit FILE ST3=12", ""},
    {"a save where no hard link can be made (its backup is a copy)", "", "edit FILE ST3=12", "link:1:1"},
    {"a restore", "edit FILE ST3=12", "restore FILE", ""},
    {"a save that takes over an earlier version's backups", "", "edit FILE ST3=12", "", 4},
    {"a restore that takes over an earlier version's backups", "", "restore FILE", "", 4},
};

TEST(CrashStates, EveryStateAPowerCutLeavesHoldsTheSavegameWholeAndTheNextSaveAndRestoreWork)
{
    std::string why;
    const std::string strace = straceOrSkipReason(why);
    if (strace.empty())
        DUSKMOOR_SKIP(why);
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.label);
        Prepared p;
        prepare(p, strace, s);
        if (HasFatalFailure())
            return;
        std::map<std::string, CrashState> distinct;
        std::size_t states = 0;
        for (const EntryOrder order : {EntryOrder::Kept, EntryOrder::Any}) {
            const Findings f = explore(p.root, p.rec.before, p.rec.calls, p.v, order);
            EXPECT_EQ(f.violating, 0u) << (order == EntryOrder::Kept ? "folder entries kept in order"
                                                                      : "folder entries kept in any order")
                                       << ", for example:\n  " << testing::PrintToString(f.violations);
            // The replay must end where the real run did, or the model checked
            // something else.
            EXPECT_TRUE(f.end == p.end) << "the replay of the trace does not end with the folder's files";
            states += f.states;
            distinct.insert(f.distinct.begin(), f.distinct.end());
        }
        for (const auto& [sig, state] : distinct) {
            const std::vector<std::string> wrong = nextSaveAndRestore(state, p.v);
            EXPECT_TRUE(wrong.empty()) << "from the state " << state.how << ":\n  " << testing::PrintToString(wrong);
        }
        std::cout << s.label << ": " << states << " states after a power cut, " << distinct.size()
                  << " distinct, each saved and restored again\n";
    }
}

// Each flush of a save (and of a restore) taken out in turn: the program
// still says it is done, and the model must find a state that loses or tears
// a savegame. With the folder's entries kept in order, a flush that only
// orders them (the backup before the exchange) is not needed; in any order,
// every flush is, and a file's own flush and the folder's last are needed
// either way.
TEST(CrashStates, EachFlushTakenOutLeavesAStateThatLosesASavegame)
{
    std::string why;
    const std::string strace = straceOrSkipReason(why);
    if (strace.empty())
        DUSKMOOR_SKIP(why);
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.label);
        Prepared whole;
        prepare(whole, strace, s);
        if (HasFatalFailure())
            return;
        const std::vector<std::string> flushes =
            explore(whole.root, whole.rec.before, whole.rec.calls, whole.v, EntryOrder::Kept).flushes;
        ASSERT_FALSE(flushes.empty());
        const std::size_t lastOfFolder =
            static_cast<std::size_t>(std::find(flushes.rbegin(), flushes.rend(), "folder") - flushes.rbegin());
        ASSERT_LT(lastOfFolder, flushes.size()) << "the save never flushes its folder";
        std::string onlyOutOfOrder;
        for (std::size_t i = 0; i < flushes.size(); ++i) {
            if (flushes[i].empty())
                continue; // not one of the folder's
            SCOPED_TRACE("without flush " + std::to_string(i + 1) + " (of the " + flushes[i] + ")");
            Prepared cut;
            prepare(cut, strace, s, "fsync:" + std::to_string(i + 1) + ":0");
            if (HasFatalFailure())
                return;
            const Findings inOrder = explore(cut.root, cut.rec.before, cut.rec.calls, cut.v, EntryOrder::Kept);
            const Findings anyOrder = explore(cut.root, cut.rec.before, cut.rec.calls, cut.v, EntryOrder::Any);
            EXPECT_EQ(inOrder.flushes.size() + 1, flushes.size()) << "the flush was not taken out";
            EXPECT_TRUE(inOrder.end == cut.end) << "the replay of the trace does not end with the folder's files";
            EXPECT_GT(anyOrder.violating, 0u) << "no state the model allows shows this flush is needed";
            if (flushes[i] == "file" || i == flushes.size() - 1 - lastOfFolder) {
                EXPECT_GT(inOrder.violating, 0u) << "no state with the folder's entries kept in order needs it";
            }
            const Findings& found = inOrder.violating > 0 ? inOrder : anyOrder;
            if (inOrder.violating == 0)
                onlyOutOfOrder += " " + std::to_string(i + 1);
            if (!found.violations.empty())
                std::cout << s.label << ", flush " << i + 1 << " taken out: " << found.violations.front() << "\n";
        }
        if (!onlyOutOfOrder.empty())
            std::cout << s.label << ": flush" << onlyOutOfOrder
                      << " matters only where the folder's entries may reach the disk out of order\n";
    }
}

} // namespace

#endif
