#pragma once
// What the fuzz targets share: a scratch folder on a memory file system where
// there is one, a fresh savegame session per input, and a check that aborts
// with a message, so that libFuzzer keeps the input that broke it.

#include "tests/fixtures/session.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace fuzzing {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void require(bool ok, const std::string& what)
{
    if (!ok)
        fail(what);
}

using fixtures::CountingProgress;
using fixtures::TestSession;

// One scratch folder per fuzzing process. Every save fsyncs twice, so a
// memory file system (/dev/shm) keeps a run from waiting on the disk;
// DUSKMOOR_FUZZ_DIR chooses another parent.
class ScratchDir {
public:
    ScratchDir()
    {
        namespace fs = std::filesystem;
        std::string parent;
        if (const char* env = std::getenv("DUSKMOOR_FUZZ_DIR"))
            parent = env;
        else if (std::error_code ec; fs::is_directory("/dev/shm", ec))
            parent = "/dev/shm";
        else
            parent = fs::temp_directory_path().string();
        std::string pattern = parent + "/duskmoor-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            fail("cannot make a scratch folder under " + parent);
        m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Empties the folder, so that the backups of one input never meet the next.
    void clear() const
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
            std::filesystem::remove(entry.path(), ec);
    }

private:
    std::string m_path;
};

inline void writeBytes(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr, "cannot create " + path);
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    require(std::fclose(f) == 0 && ok, "cannot write " + path);
}

inline Bytes readBytes(const std::string& path)
{
    Bytes out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    require(f != nullptr, "cannot open " + path);
    std::uint8_t buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

} // namespace fuzzing
