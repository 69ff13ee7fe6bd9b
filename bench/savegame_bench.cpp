// Load, save and the name searches, each beside the least work the machine can
// do for the same bytes, measured in the same run. scripts/bench turns the
// pairs into ratios.

#include "base/buffersearch.h"
#include "base/text.h"
#include "savegame/backup.h"
#include "savegame/backupdescription.h"
#include "savegame/compare.h"
#include "savegame/session.h"
#include "tests/fixtures/savegamebuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr std::int64_t kGiB = 1024 * kMiB;


std::string benchDir()
{
    const char* env = std::getenv("DUSKMOOR_BENCH_DIR");
    const std::string dir = env ? env : (std::filesystem::temp_directory_path() / "duskmoor-bench").string();
    std::filesystem::create_directories(dir);
    return dir;
}

// Fresh memory that transparent huge pages can back.
struct HugeBuffer {
    explicit HugeBuffer(std::size_t n) : size(n)
    {
        data = static_cast<std::uint8_t*>(mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (data == MAP_FAILED)
            std::abort();
        madvise(data, n, MADV_HUGEPAGE);
    }
    ~HugeBuffer() { munmap(data, size); }
    std::uint8_t* data;
    std::size_t size;
};

void readAll(int fd, std::uint8_t* to, std::size_t n)
{
    for (std::size_t done = 0; done < n;) {
        const ssize_t r = pread(fd, to + done, n - done, static_cast<off_t>(done));
        if (r <= 0)
            std::abort();
        done += static_cast<std::size_t>(r);
    }
}

// The six characters in the last part of the file; the player plays the Thief
// under a name of the player's own.
fixtures::SavegameBuilder builderOfSize(std::int64_t size)
{
    fixtures::SavegameBuilder b;
    b.title("Benchmark").playerName("Kestrel").playerPlays(2).tail(2000);
    b.charactersFrom(static_cast<std::int32_t>(size - b.charactersLength() - 2000 - 27 * 64));
    return b.size(size);
}

const std::string& savegameOfSize(std::int64_t size)
{
    static std::map<std::int64_t, std::string> made;
    auto it = made.find(size);
    if (it == made.end()) {
        const std::string path = benchDir() + "/bench-" + std::to_string(size) + ".sav";
        builderOfSize(size).write(path);
        // Settled on disk and in the page cache before anything is timed.
        const int fd = open(path.c_str(), O_RDONLY);
        fsync(fd);
        HugeBuffer warm(static_cast<std::size_t>(size));
        readAll(fd, warm.data, warm.size);
        close(fd);
        it = made.emplace(size, path).first;
    }
    return it->second;
}

void writeAll(int fd, const std::uint8_t* from, std::size_t n)
{
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = pwrite(fd, from + done, n - done, static_cast<off_t>(done));
        if (w <= 0)
            std::abort();
        done += static_cast<std::size_t>(w);
    }
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// ------------------------------------------------------------------- load

void BM_Load(benchmark::State& state)
{
    const std::string& path = savegameOfSize(state.range(0));
    for (auto _ : state) {
        savegame::MemorySession<> s;
        s.ReadSavegame(path);
        benchmark::DoNotOptimize(s.data().FPlayerSlot);
    }
    setBytes(state);
}

void BM_LoadFloor(benchmark::State& state)
{
    const std::string& path = savegameOfSize(state.range(0));
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat st{};
        fstat(fd, &st);
        HugeBuffer buffer(static_cast<std::size_t>(st.st_size));
        readAll(fd, buffer.data, buffer.size);
        close(fd);
        benchmark::DoNotOptimize(buffer.data[buffer.size - 1]);
    }
    setBytes(state);
}

// ------------------------------------------------------------------- save

void removeBackups(const std::string& path)
{
    const auto dir = std::filesystem::path(path).parent_path();
    const std::string name = std::filesystem::path(path).filename().string();
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string other = e.path().filename().string();
        if (other.size() > name.size() && other.compare(0, name.size() + 1, name + ".") == 0)
            std::filesystem::remove(e.path());
    }
}

void BM_Save(benchmark::State& state)
{
    const std::string& original = savegameOfSize(state.range(0));
    const std::string work = benchDir() + "/work-save.sav";
    for (auto _ : state) {
        state.PauseTiming();
        removeBackups(work);
        std::filesystem::copy_file(original, work, std::filesystem::copy_options::overwrite_existing);
        // The copy reaches the disk before the clock runs, so that no flush
        // measured carries it.
        ::sync();
        auto s = std::make_unique<savegame::MemorySession<>>();
        s->ReadSavegame(work);
        // Two points of Strength gained by the Monk.
        sheet::NumberField& st = s->sheet.field(sheet::StatCode::ST, 3);
        sheet::typeAndLeave(st, sheet::renderNumber(st.value() + 2));
        state.ResumeTiming();
        s->WriteSavegame();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    removeBackups(work);
    setBytes(state);
}

// The least work of a save that cannot tear and keeps the old savegame as
// its backup: the grown bytes written once to a new file beside the
// savegame and flushed once, the old file given a second name, the new file
// renamed over the savegame, and the folder flushed once. Like the save, it
// keeps the old file's blocks rather than freeing them.
void BM_SaveFloor(benchmark::State& state)
{
    const std::string& original = savegameOfSize(state.range(0));
    const std::string work = benchDir() + "/work-floor.sav";
    const std::string fresh = work + ".new";
    const std::string backup = work + ".bak";
    const std::size_t grown = static_cast<std::size_t>(state.range(0)) + 54;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(backup);
        std::filesystem::copy_file(original, work, std::filesystem::copy_options::overwrite_existing);
        ::sync();
        // The grown bytes, in memory before the clock runs as the save's are.
        HugeBuffer out(grown);
        std::memset(out.data, 0, out.size);
        state.ResumeTiming();
        const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        writeAll(fd, out.data, out.size);
        fsync(fd);
        close(fd);
        if (link(work.c_str(), backup.c_str()) != 0 || rename(fresh.c_str(), work.c_str()) != 0)
            std::abort();
        const int folder = open(benchDir().c_str(), O_RDONLY | O_DIRECTORY);
        fsync(folder);
        close(folder);
    }
    std::filesystem::remove(backup);
    setBytes(state);
}

// --------------------------------------------------------------- searches

struct Image {
    fixtures::Bytes bytes;
    std::uint8_t absent = 0;
};

const Image& imageOfSize(std::int64_t size)
{
    static std::map<std::int64_t, Image> made;
    auto it = made.find(size);
    if (it == made.end()) {
        Image image{builderOfSize(size).build(), 0};
        bool seen[256] = {};
        for (std::uint8_t b : image.bytes)
            seen[b] = true;
        while (seen[image.absent])
            ++image.absent;
        it = made.emplace(size, std::move(image)).first;
    }
    return it->second;
}

void BM_Searches(benchmark::State& state)
{
    const Image& image = imageOfSize(state.range(0));
    const char* names[] = {"galvek", "tessel", "brega", "MIRELA", "Kestrel", "hadro", "venka"};
    for (auto _ : state) {
        for (const char* name : names)
            benchmark::DoNotOptimize(base::findLastMatch(image.bytes.data(), image.bytes.size(), name));
    }
    setBytes(state);
}

// The same seven searches without the vectorised search: the last of the
// non-overlapping matches found by std::search, folding the ASCII letters and
// letting '?' match any byte, as the savegame's name search does.
const std::uint8_t* plainLastMatch(const std::uint8_t* start, std::size_t count, std::string_view pattern)
{
    const auto same = [](std::uint8_t text, char pat) {
        return pat == '?' || base::foldAscii(static_cast<char>(text)) == base::foldAscii(pat);
    };
    const std::uint8_t* last = nullptr;
    const std::uint8_t* end = start + count;
    for (const std::uint8_t* at = start;;) {
        at = std::search(at, end, pattern.begin(), pattern.end(), same);
        if (at == end)
            return last;
        last = at;
        at += pattern.size();
    }
}

void BM_SearchesPlain(benchmark::State& state)
{
    const Image& image = imageOfSize(state.range(0));
    const char* names[] = {"galvek", "tessel", "brega", "MIRELA", "Kestrel", "hadro", "venka"};
    for (auto _ : state) {
        for (const char* name : names)
            benchmark::DoNotOptimize(plainLastMatch(image.bytes.data(), image.bytes.size(), name));
    }
    setBytes(state);
}

void BM_SearchesFloor(benchmark::State& state)
{
    const Image& image = imageOfSize(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(image.bytes.data(), image.absent, image.bytes.size()));
    setBytes(state);
}

// A folder of ten backups of a savegame of `size` (hard links to one file,
// which a listing cannot tell from ten copies), made once.
std::string folderOfBackups(std::int64_t size)
{
    static std::map<std::int64_t, std::string> made;
    auto it = made.find(size);
    if (it != made.end())
        return it->second;
    const std::string dir = benchDir() + "/backups-" + std::to_string(size);
    std::filesystem::create_directories(dir);
    const std::string save = dir + "/SAVE3.sav";
    if (!std::filesystem::exists(save))
        std::filesystem::create_hard_link(savegameOfSize(size), save);
    for (std::uint64_t n = 1; n <= 10; ++n) {
        const std::string backup = savegame::backupName(save, 1'800'000'000, n);
        if (!std::filesystem::exists(backup))
            std::filesystem::create_hard_link(savegameOfSize(size), backup);
    }
    return made[size] = save;
}

// `duskmoor-save backups`: every backup described afresh.
void BM_Backups(benchmark::State& state)
{
    const std::string save = folderOfBackups(state.range(0));
    for (auto _ : state) {
        savegame::BackupDescriptions descriptions;
        benchmark::DoNotOptimize(descriptions.describe(save));
    }
}

// The Backups page shown again: each backup only stat-ed.
void BM_BackupsShownAgain(benchmark::State& state)
{
    const std::string save = folderOfBackups(state.range(0));
    savegame::BackupDescriptions descriptions;
    descriptions.describe(save);
    for (auto _ : state)
        benchmark::DoNotOptimize(descriptions.describe(save));
}

// The least a list can do: list the folder, and open, stat and read the
// header of each backup.
void BM_BackupsFloor(benchmark::State& state)
{
    const std::string save = folderOfBackups(state.range(0));
    const std::string folder = std::filesystem::path(save).parent_path().string();
    for (auto _ : state) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bak") != 0)
                continue;
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            ::fstat(fd, &st);
            std::uint8_t header[388];
            benchmark::DoNotOptimize(::pread(fd, header, sizeof header, 0));
            ::close(fd);
        }
    }
}

// What the list did before: every backup loaded whole.
void BM_BackupsLoadingEach(benchmark::State& state)
{
    const std::string save = folderOfBackups(state.range(0));
    for (auto _ : state) {
        for (const savegame::BackupInfo& b : savegame::backupsNewestFirst(save)) {
            savegame::MemorySession<> s;
            s.ReadSavegame(b.path);
            benchmark::DoNotOptimize(s.data().title());
        }
    }
}

// Peak memory of `diff` of two savegames of `size`, in a child of its own,
// beside the larger file's size.
void diffPeak(benchmark::State& state, bool bothHeld)
{
    const std::int64_t size = state.range(0);
    const std::string a = savegameOfSize(size);
    const std::string b = folderOfBackups(size);
    double peakMiB = 0;
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                if (bothHeld) {
                    // As diff did before: both savegames loaded at once.
                    savegame::MemorySession<> x;
                    x.ReadSavegame(a);
                    savegame::MemorySession<> y;
                    y.ReadSavegame(b);
                    benchmark::DoNotOptimize(savegame::differingFields(x.sheet, y.sheet));
                } else {
                    benchmark::DoNotOptimize(savegame::compareSavegames(a, b));
                }
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the diff failed");
        peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["peak_MiB"] = peakMiB;
    state.counters["file_MiB"] = static_cast<double>(size) / static_cast<double>(kMiB);
    state.counters["of_file"] = peakMiB * static_cast<double>(kMiB) / static_cast<double>(size);
}

void BM_DiffPeak(benchmark::State& state)
{
    diffPeak(state, false);
}

void BM_DiffPeakBothHeld(benchmark::State& state)
{
    diffPeak(state, true);
}


void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(64 * kKiB)->Arg(16 * kMiB)->Arg(kGiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_LoadFloor)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_SaveFloor)->Apply(sizes);
BENCHMARK(BM_Searches)->Apply(sizes);
BENCHMARK(BM_SearchesPlain)->Apply(sizes);
BENCHMARK(BM_SearchesFloor)->Apply(sizes);
BENCHMARK(BM_Backups)->Arg(64 * kKiB)->Arg(256 * kMiB)->Arg(kGiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BackupsShownAgain)->Arg(64 * kKiB)->Arg(256 * kMiB)->Arg(kGiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BackupsFloor)->Arg(64 * kKiB)->Arg(256 * kMiB)->Arg(kGiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BackupsLoadingEach)->Arg(64 * kKiB)->Arg(256 * kMiB)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DiffPeakBothHeld)->Arg(256 * kMiB)->Arg(kGiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DiffPeak)->Arg(256 * kMiB)->Arg(kGiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
