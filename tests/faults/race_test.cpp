// Two editors, as two processes, load one savegame, each makes its own edit,
// and both save at once. Each save must end applied or refused as "changed on
// disk", the file must be exactly the result of the one that was applied (or
// the old savegame), and no editor may report success for an edit the file
// does not hold.
//
// DUSKMOOR_RACES sets the number of rounds (default 40); the test prints how
// they ended.

#ifndef _WIN32 // forks: POSIX only

#include "tests/faults/child.h"
#include "tests/fixtures/demo.h"
#include "tests/savegame/session.h"

#include "savegame/backup.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

using fixtures::Bytes;
using testing_support::expectedFile;
using fixtures::TestSession;

namespace {

namespace fs = std::filesystem;

enum Outcome { kSaved = 0, kChangedOnDisk = 10, kOtherError = 11, kSetupFailed = 12 };

struct Editor {
    pid_t pid = -1;
    int ready = -1; // the editor says it has loaded and edited
    int go = -1;    // the test says: save now
};

// Forks an editor that loads `path`, types `edits`, waits for the go, saves,
// and exits with its Outcome.
Editor startEditor(const std::string& path, const std::vector<std::pair<const char*, std::string>>& edits)
{
    int ready[2];
    int go[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        int code = kSetupFailed;
        try {
            TestSession s;
            s.ReadSavegame(path);
            for (const auto& [field, value] : edits) {
                if (!sheet::typeAndLeave(*s.sheet.find(field), value))
                    ::_exit(kSetupFailed);
            }
            char c = 'r';
            if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
                ::_exit(kSetupFailed);
            try {
                s.WriteSavegame();
                code = kSaved;
            } catch (const savegame::SaveRefusedError& e) {
                code = std::string(e.what()).find("changed on disk") != std::string::npos ? kChangedOnDisk
                                                                                          : kOtherError;
            } catch (const base::Error&) {
                code = kOtherError;
            }
        } catch (...) {
        }
        ::_exit(code);
    }
    ::close(ready[1]);
    ::close(go[0]);
    return {pid, ready[0], go[1]};
}

int outcomeOf(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

int roundsWanted()
{
    const char* env = std::getenv("DUSKMOOR_RACES");
    return env != nullptr ? std::max(1, std::atoi(env)) : 40;
}

TEST(Race, TwoEditorsSavingOneSavegameAtOnce)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE8.sav");
    // Large enough that the saves overlap for a while.
    const fixtures::SavegameBuilder b = fixtures::demoSavegame().tail(2 * 1024 * 1024);
    const Bytes original = b.build();
    const auto at = [&](int slot, int offset) { return static_cast<std::size_t>(b.positionOf(slot) + offset); };
    const int monk = b.strengthOf(3);
    // One editor grows the file, the other does not: a shorter write must
    // never leave the other's tail behind.
    const Bytes grownByA = expectedFile(original,
                                        {{at(3, 79), static_cast<std::uint8_t>(monk + 1)},
                                         {at(3, 1091), static_cast<std::uint8_t>(3 * (monk + 1))},
                                         {at(1, 71), 111}, {at(1, 72), 0}},
                                        {{static_cast<std::size_t>(b.insertionPoint(3)), 27}});
    const Bytes editedByB = expectedFile(original, {{at(2, 71), 222}, {at(2, 72), 0}}, {});

    std::map<std::string, int> ended;
    const int rounds = roundsWanted();
    for (int round = 0; round < rounds; ++round) {
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove_all(entry.path());
        fixtures::writeFile(path, original);
        Editor a = startEditor(path, {{"ST3", std::to_string(monk + 1)}, {"EP1", "111"}});
        Editor e = startEditor(path, {{"EP2", "222"}});
        ASSERT_GT(a.pid, 0);
        ASSERT_GT(e.pid, 0);
        char c = 0;
        ASSERT_EQ(::read(a.ready, &c, 1), 1);
        ASSERT_EQ(::read(e.ready, &c, 1), 1);
        // Both go at once; which one wins is the scheduler's choice.
        ASSERT_EQ(::write(e.go, "g", 1), 1);
        ASSERT_EQ(::write(a.go, "g", 1), 1);
        for (int fd : {a.ready, a.go, e.ready, e.go})
            ::close(fd);
        const int outcomeA = outcomeOf(a.pid);
        const int outcomeB = outcomeOf(e.pid);
        SCOPED_TRACE("round " + std::to_string(round) + ": outcomes " + std::to_string(outcomeA) + ", "
                     + std::to_string(outcomeB));
        ASSERT_TRUE(outcomeA == kSaved || outcomeA == kChangedOnDisk);
        ASSERT_TRUE(outcomeB == kSaved || outcomeB == kChangedOnDisk);
        ASSERT_FALSE(outcomeA == kSaved && outcomeB == kSaved) << "both report success; one edit is lost";

        const Bytes now = fixtures::readFile(path);
        const Bytes& expected = outcomeA == kSaved ? grownByA : outcomeB == kSaved ? editedByB : original;
        if (now != expected) {
            ++ended["CORRUPT"];
            ADD_FAILURE() << "the file is not what the editor that saved wrote";
        }
        const auto backups = savegame::listBackups(path);
        ASSERT_EQ(backups.size(), outcomeA == kSaved || outcomeB == kSaved ? 1u : 0u);
        if (!backups.empty()) {
            EXPECT_EQ(fixtures::readFile(backups.front()), original);
        }
        ++ended[outcomeA == kSaved ? "the growing edit applied, the other refused"
                : outcomeB == kSaved ? "the other edit applied, the growing one refused"
                                     : "both refused"];
    }
    std::cout << "[ races    ] " << rounds << " rounds of two saves of " << original.size() << " bytes at once\n";
    for (const auto& [what, n] : ended)
        std::cout << "[ races    ]   " << n << ": " << what << '\n';
    EXPECT_EQ(ended.count("CORRUPT"), 0u);
}

} // namespace

#endif // _WIN32
