// The editor killed (SIGKILL) at random moments while it saves a large
// savegame. Afterwards the savegame must be whole, as it was or as saved,
// never torn, and every file under a backup's name must be the whole
// savegame as it was.
//
// DUSKMOOR_KILLS sets the number of kills (default 40); the test prints how
// many landed in each stage of the save and what they left. DUSKMOOR_SEED
// repeats the moments of an earlier run (a failure prints its seed); without
// it the test picks one. Every other kill is paced by the save itself: the
// save stops at a step between two of its calls and the kill comes then, so
// that a busy machine, whose kills by the clock may all come too late, still
// lands every one of those.

#ifndef _WIN32 // forks, mounts and signals: POSIX only

#include "tests/faults/child.h"
#include "tests/fixtures/demo.h"
#include "tests/savegame/session.h"

#include "savegame/backup.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sys/mman.h>
#include <thread>

using fixtures::Bytes;
using testing_support::expectedFile;
using fixtures::TestSession;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The progress of a save, seen from outside the process that makes it.
class SharedProgress final : public savegame::Progress {
public:
    explicit SharedProgress(volatile int* steps) : m_steps(steps) {}
    void step() override { *m_steps = *m_steps + 1; }

private:
    volatile int* m_steps;
};

struct SaveInChild {
    pid_t pid = -1;
    int readFd = -1;
};

// Forks a child that loads the savegame, raises the Monk's Strength by two
// and the Fighter's experience, says it is ready, and saves. With `holdAt`,
// the save says so when it reaches that step and waits there for its kill.
SaveInChild startSave(const std::string& path, int monkStrength, volatile int* steps,
                      std::optional<savegame::ReplaceStep> holdAt = std::nullopt)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        savegame::MemorySession<SharedProgress> s(steps);
        s.ReadSavegame(path);
        sheet::typeAndLeave(*s.sheet.find("ST3"), std::to_string(monkStrength + 2));
        sheet::typeAndLeave(*s.sheet.find("EP1"), "999");
        *steps = 0;
        const int out = fds[1];
        savegame::ReplaceHook hold = [holdAt, out](savegame::ReplaceStep step) {
            if (holdAt && step == *holdAt) {
                const char held = 'h';
                if (::write(out, &held, 1) != 1)
                    ::_exit(5);
                for (;;)
                    ::pause();
            }
            return std::error_code{};
        };
        s.setReplaceHook(hold);
        const char ready = 'r';
        if (::write(fds[1], &ready, 1) != 1)
            ::_exit(3);
        try {
            s.WriteSavegame();
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Waits for the child's word `what`: 'r' ready, 'h' held at its step.
// False where it ended without it.
bool waitFor(const SaveInChild& run, char what)
{
    char c = 0;
    return ::read(run.readFd, &c, 1) == 1 && c == what;
}

bool waitReady(const SaveInChild& run)
{
    const bool ok = waitFor(run, 'r');
    ::close(run.readFd);
    return ok;
}

int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int killsWanted()
{
    const char* env = std::getenv("DUSKMOOR_KILLS");
    return env != nullptr ? std::max(1, std::atoi(env)) : 40;
}

// DUSKMOOR_SEED when it is a number, else a new one; nothing when it is set
// but not a number, which would silently repeat nothing.
std::optional<unsigned> seedToUse()
{
    const char* env = std::getenv("DUSKMOOR_SEED");
    if (env == nullptr || *env == '\0')
        return std::random_device{}();
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(env, &end, 10);
    if (*end != '\0' || errno != 0 || value > std::numeric_limits<unsigned>::max() || *env == '-')
        return std::nullopt;
    return static_cast<unsigned>(value);
}

TEST(Kill, AtRandomMomentsOfALargeSave)
{
    const std::optional<unsigned> seed = seedToUse();
    ASSERT_TRUE(seed) << "DUSKMOOR_SEED='" << std::getenv("DUSKMOOR_SEED") << "' is not a seed (0 to "
                      << std::numeric_limits<unsigned>::max() << ")";
    SCOPED_TRACE("seed " + std::to_string(*seed) + " (DUSKMOOR_SEED=" + std::to_string(*seed) + " repeats it)");
    fixtures::TempDir dir;
    const std::string path = dir.file("SAVE7.sav");
    constexpr std::int32_t kTail = 8 * 1024 * 1024;
    const fixtures::SavegameBuilder b = fixtures::demoSavegame().tail(kTail);
    const Bytes original = b.build();
    const auto monk = static_cast<std::size_t>(b.positionOf(3));
    const auto fighter = static_cast<std::size_t>(b.positionOf(1));
    const Bytes saved = expectedFile(original,
                                     {{monk + 79, static_cast<std::uint8_t>(b.strengthOf(3) + 2)},
                                      {monk + 1091, static_cast<std::uint8_t>(3 * (b.strengthOf(3) + 2))},
                                      {fighter + 71, 999 & 0xFF},
                                      {fighter + 72, 999 >> 8}},
                                     {{static_cast<std::size_t>(b.insertionPoint(3)), 54}});

    void* shared = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* steps = static_cast<volatile int*>(shared);

    // Everything a save or a kill left goes before the next round.
    const auto restore = [&] {
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove_all(entry.path());
        fixtures::writeFile(path, original);
    };

    // How long a whole save takes here, from ready to done: the kills fall
    // within the quickest of a few.
    Clock::duration quickest = Clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        restore();
        const SaveInChild run = startSave(path, b.strengthOf(3), steps);
        ASSERT_TRUE(waitReady(run));
        const auto start = Clock::now();
        const int status = reap(run.pid);
        quickest = std::min(quickest, Clock::now() - start);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save without a kill failed";
        ASSERT_EQ(fixtures::readFile(path), saved);
    }

    std::mt19937 random(*seed);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(quickest).count());

    // The steps a save can be held at, each between two of its calls.
    const savegame::ReplaceStep holds[] = {
        savegame::ReplaceStep::Locked,      savegame::ReplaceStep::Written,     savegame::ReplaceStep::Flushed,
        savegame::ReplaceStep::BackedUp,    savegame::ReplaceStep::BeforeCheck, savegame::ReplaceStep::Placing,
        savegame::ReplaceStep::Replaced,
    };
    // The paced kills take the steps in turn, from one the seed picks.
    const std::size_t firstHold = std::uniform_int_distribution<std::size_t>(0, std::size(holds) - 1)(random);

    std::map<int, int> atStep;       // kills by the progress step the save had reached
    std::map<std::string, int> left; // what the kills left on disk
    const int wanted = killsWanted();
    int kills = 0;
    int late = 0; // the save had ended before the signal came
    for (int round = 0; kills < wanted; ++round) {
        restore();
        *steps = -1;
        const bool paced = round % 2 == 0;
        const std::optional<savegame::ReplaceStep> holdAt =
            paced ? std::optional(holds[(firstHold + static_cast<std::size_t>(round / 2)) % std::size(holds)])
                  : std::nullopt;
        const SaveInChild run = startSave(path, b.strengthOf(3), steps, holdAt);
        ASSERT_TRUE(waitFor(run, 'r'));
        if (paced) {
            ASSERT_TRUE(waitFor(run, 'h')) << "the save ended before the step it was to be held at";
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        }
        ::close(run.readFd);
        ::kill(run.pid, SIGKILL);
        const int status = reap(run.pid);
        if (!WIFSIGNALED(status)) {
            ++late;
            continue;
        }
        ++kills;
        const int reached = *steps;
        ++atStep[reached];

        const Bytes now = fixtures::readFile(path);
        if (now == original) {
            ++left["the old savegame"];
        } else if (now == saved) {
            ++left["the new savegame"];
        } else {
            ++left["TORN"];
            ADD_FAILURE() << "kill " << kills << " after step " << reached << ": the savegame is torn";
        }
        for (const std::string& backup : savegame::listBackups(path)) {
            if (fixtures::readFile(backup) != original) {
                ++left["AN INCOMPLETE BACKUP"];
                ADD_FAILURE() << "kill " << kills << " after step " << reached << ": " << backup
                              << " is not the savegame as it was";
            } else {
                ++left["a whole backup"];
            }
        }
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().extension() == ".tmp")
                ++left["an unfinished new file beside it"];
        }
        if (now == original || now == saved) {
            TestSession again;
            again.ReadSavegame(path); // and it still loads
        }
    }
    ::munmap(shared, sizeof(int));

    static const char* const stage[] = {
        "storing the sheet",
        "building the grown image", "building the grown image", "building the grown image",
        "building the grown image", "building the grown image", "building the grown image",
        "building the grown image", "building the grown image", "building the grown image",
        "building the grown image",
        "locking and checking the savegame",
        "writing and flushing the new file, linking the backup, the last look, the rename",
        "removing old backups",
    };
    std::cout << "[ kills    ] " << kills << " saves of " << original.size() << " bytes killed within "
              << std::chrono::duration_cast<std::chrono::milliseconds>(quickest).count() << " ms (" << late
              << " signals came after the save), seed " << *seed << '\n';
    for (const auto& [step, n] : atStep) {
        const char* what = step >= 0 && step <= 13 ? stage[step] : "";
        std::cout << "[ kills    ]   " << n << " after progress step " << step << (*what ? ": " : "") << what << '\n';
    }
    for (const auto& [what, n] : left)
        std::cout << "[ kills    ]   " << n << " left " << what << '\n';
    EXPECT_EQ(left.count("TORN"), 0u);
    EXPECT_EQ(left.count("AN INCOMPLETE BACKUP"), 0u);
    // Where the paced kills went through every step, both ends of the save
    // were reached: the old savegame left, and the new one.
    if (static_cast<std::size_t>(wanted) >= 2 * std::size(holds)) {
        EXPECT_GT(left["the old savegame"], 0);
        EXPECT_GT(left["the new savegame"], 0);
    }
}

} // namespace

#endif // _WIN32
