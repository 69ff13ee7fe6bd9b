// Mapped file access on real files in a temporary folder. Portable: the Win32
// layer runs the same tests; only the file size limit cases are POSIX.

#include "platform/mappedfile.h"
#include "platform/paths.h"
#include "tests/fixtures/savegamebuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

using fixtures::Bytes;
using platform::FileHandle;
using platform::MappedView;
using Growth = platform::FileHandle::Growth;

Bytes counting(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

Bytes viewBytes(const MappedView& v)
{
    return Bytes(v.bytes().begin(), v.bytes().end());
}

class MappedFileTest : public testing::Test {
protected:
    // A file in the temporary folder holding `bytes`.
    std::string make(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_dir.file(name);
        fixtures::writeFile(path, bytes);
        return path;
    }
    static std::uintmax_t sizeOnDisk(const std::string& path)
    {
        return std::filesystem::file_size(platform::toPath(path));
    }
    static bool existsOnDisk(const std::string& path)
    {
        return std::filesystem::exists(platform::toPath(path));
    }
    static FileHandle open(const std::string& path)
    {
        std::error_code ec;
        FileHandle f = FileHandle::openReadWrite(path, ec);
        EXPECT_FALSE(ec) << path << ": " << ec.message();
        EXPECT_TRUE(f.isOpen());
        return f;
    }

    // Declared first so that it goes last, after every view and handle.
    fixtures::TempDir m_dir;
};

TEST_F(MappedFileTest, FileExistsOnlyForFiles)
{
    EXPECT_TRUE(platform::fileExists(make("SAVE1.sav", counting(10))));
    EXPECT_TRUE(platform::fileExists(make("empty.sav", {})));
    EXPECT_FALSE(platform::fileExists(m_dir.file("missing.sav")));
    EXPECT_FALSE(platform::fileExists(m_dir.path()));
}

TEST_F(MappedFileTest, OpenFailsForAMissingFileAndForAFolder)
{
    const std::string folder = m_dir.file("SAVE");
    std::filesystem::create_directory(platform::toPath(folder));
    for (const std::string& path : {m_dir.file("missing.sav"), folder}) {
        SCOPED_TRACE(path);
        std::error_code ec;
        const FileHandle f = FileHandle::openReadWrite(path, ec);
        EXPECT_TRUE(ec);
        EXPECT_FALSE(f.isOpen());
    }
    EXPECT_FALSE(existsOnDisk(m_dir.file("missing.sav"))) << "open must never create the file";
}

TEST_F(MappedFileTest, SizeOfTheOpenFile)
{
    FileHandle f = open(make("SAVE1.sav", counting(12345)));
    std::error_code ec;
    EXPECT_EQ(f.size(ec), 12345u);
    EXPECT_FALSE(ec);
}

TEST_F(MappedFileTest, MapsTheWholeFileOrItsStart)
{
    const Bytes content = counting(4000);
    const std::string path = make("SAVE1.sav", content);
    FileHandle f = open(path);
    std::error_code ec;

    MappedView whole = f.map(content.size(), ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.size(), content.size());
    EXPECT_EQ(viewBytes(whole), content);

    MappedView start = f.map(5, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(viewBytes(start), Bytes(content.begin(), content.begin() + 5));
    start.unmap();
    whole.unmap();
    f.close();
    EXPECT_EQ(sizeOnDisk(path), content.size());
}

TEST_F(MappedFileTest, AnEmptyFileCannotBeMapped)
{
    const std::string path = make("empty.sav", {});
    FileHandle f = open(path);
    std::error_code ec;
    for (const Growth growth : {Growth::Refuse, Growth::Allow}) {
        const MappedView v = f.map(0, ec, growth);
        EXPECT_TRUE(ec);
        EXPECT_FALSE(v);
        EXPECT_EQ(v.data(), nullptr);
        EXPECT_EQ(v.size(), 0u);
    }
    const MappedView v = f.map(1, ec);
    EXPECT_TRUE(ec) << "a 1-byte view of an empty file";
    EXPECT_FALSE(v);
    f.close();
    EXPECT_EQ(sizeOnDisk(path), 0u);
}

TEST_F(MappedFileTest, AShorterFileIsRefusedUnlessGrowthIsAllowed)
{
    const Bytes content = counting(10);
    const std::string path = make("SAVE1.sav", content);
    {
        FileHandle f = open(path);
        std::error_code ec;
        const MappedView refused = f.map(20, ec, Growth::Refuse);
        EXPECT_TRUE(ec);
        EXPECT_FALSE(refused);
        EXPECT_EQ(f.size(ec), 10u) << "a refused map must not grow the file";

        MappedView grown = f.map(20, ec, Growth::Allow);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_EQ(grown.size(), 20u);
        Bytes expected = content;
        expected.resize(20, 0);
        EXPECT_EQ(viewBytes(grown), expected);
        grown.data()[19] = 0x5A;
        EXPECT_FALSE(grown.flush());
    }
    Bytes expected = content;
    expected.resize(20, 0);
    expected[19] = 0x5A;
    EXPECT_EQ(fixtures::readFile(path), expected);
}

TEST_F(MappedFileTest, TheViewOutlivesTheHandle)
{
    const Bytes content = counting(300);
    const std::string path = make("SAVE1.sav", content);
    MappedView v;
    {
        FileHandle f = open(path);
        std::error_code ec;
        v = f.map(content.size(), ec);
        ASSERT_FALSE(ec) << ec.message();
        f.close();
        EXPECT_FALSE(f.isOpen());
    } // and the handle object is gone too
    ASSERT_TRUE(v);
    EXPECT_EQ(viewBytes(v), content);
    v.data()[0] = 0xEE;
    v.data()[299] = 0xFF;
    EXPECT_FALSE(v.flush());
    v.unmap();
    EXPECT_FALSE(v);
    EXPECT_EQ(v.size(), 0u);

    Bytes expected = content;
    expected[0] = 0xEE;
    expected[299] = 0xFF;
    EXPECT_EQ(fixtures::readFile(path), expected);
}

TEST_F(MappedFileTest, WritesThroughTheViewReachTheFileAfterFlush)
{
    const Bytes content = counting(5000); // more than one page
    const std::string path = make("SAVE1.sav", content);
    FileHandle f = open(path);
    std::error_code ec;
    MappedView v = f.map(content.size(), ec);
    ASSERT_FALSE(ec) << ec.message();
    Bytes expected = content;
    for (std::size_t i = 0; i < expected.size(); i += 997) {
        expected[i] = static_cast<std::uint8_t>(~expected[i]);
        v.data()[i] = expected[i];
    }
    EXPECT_FALSE(v.flush());
    EXPECT_FALSE(f.sync());
    // Read back by another reader while the view and the handle are open.
    EXPECT_EQ(fixtures::readFile(path), expected);
}

TEST_F(MappedFileTest, TheFileIsSharedForReadingAndWriting)
{
    const std::string path = make("SAVE1.sav", counting(64));
    FileHandle first = open(path);
    std::error_code ec;
    MappedView a = first.map(64, ec);
    ASSERT_FALSE(ec) << ec.message();

    FileHandle second = open(path); // another program may open it meanwhile
    MappedView b = second.map(64, ec);
    ASSERT_FALSE(ec) << ec.message();
    a.data()[10] = 0x42;
    EXPECT_FALSE(a.flush());
    EXPECT_EQ(b.data()[10], 0x42);
}

TEST_F(MappedFileTest, MovedViewsAndHandlesHaveOneOwner)
{
    const std::string path = make("SAVE1.sav", counting(32));
    FileHandle f = open(path);
    FileHandle g(std::move(f));
    EXPECT_FALSE(f.isOpen()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(g.isOpen());

    std::error_code ec;
    MappedView v = g.map(32, ec);
    ASSERT_FALSE(ec) << ec.message();
    MappedView w(std::move(v));
    EXPECT_FALSE(v); // NOLINT(bugprone-use-after-move)
    ASSERT_TRUE(w);
    MappedView x = g.map(16, ec);
    ASSERT_FALSE(ec) << ec.message();
    x = std::move(w); // unmaps the 16 bytes x held
    EXPECT_EQ(x.size(), 32u);
    EXPECT_EQ(viewBytes(x), counting(32));
}

TEST_F(MappedFileTest, ReserveGrowsAndKeepsTheContent)
{
    const Bytes content = counting(100);
    const std::string path = make("SAVE1.sav", content);
    {
        FileHandle f = open(path);
        EXPECT_FALSE(f.reserve(100)) << "the same size";
        EXPECT_FALSE(f.reserve(10)) << "smaller: nothing to do";
        std::error_code ec;
        EXPECT_EQ(f.size(ec), 100u) << "reserve never shrinks";
        EXPECT_FALSE(f.reserve(70000));
        EXPECT_EQ(f.size(ec), 70000u);
    }
    Bytes expected = content;
    expected.resize(70000, 0);
    EXPECT_EQ(fixtures::readFile(path), expected);
}

TEST_F(MappedFileTest, ResizeShrinksAndGrows)
{
    const Bytes content = counting(100);
    const std::string path = make("SAVE1.sav", content);
    {
        FileHandle f = open(path);
        EXPECT_FALSE(f.resize(150));
        EXPECT_FALSE(f.resize(40));
        std::error_code ec;
        EXPECT_EQ(f.size(ec), 40u);
    }
    EXPECT_EQ(fixtures::readFile(path), Bytes(content.begin(), content.begin() + 40));
}

TEST_F(MappedFileTest, WriteNewFileCreatesItWithTheBytes)
{
    const std::string path = m_dir.file("SAVE1.sav.20261215-032405.bak");
    const Bytes content = counting(3000);
    EXPECT_FALSE(platform::writeNewFile(path, content));
    EXPECT_EQ(fixtures::readFile(path), content);
}

TEST_F(MappedFileTest, WriteNewFileNeverOverwrites)
{
    const Bytes old = counting(20);
    const std::string path = make("SAVE1.sav.bak", old);
    EXPECT_TRUE(platform::writeNewFile(path, counting(50)));
    EXPECT_EQ(fixtures::readFile(path), old) << "the existing file must be left as it was";
}

TEST_F(MappedFileTest, WriteNewFileIntoAMissingFolderLeavesNothing)
{
    const std::string path = m_dir.file("no-such-folder/SAVE1.sav.bak");
    EXPECT_TRUE(platform::writeNewFile(path, counting(10)));
    EXPECT_FALSE(existsOnDisk(path));
}

#ifndef _WIN32
// Lowers the soft file size limit of this process for one scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        rlimit lower = m_saved;
        lower.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

// A size limit stands in for a full disk: the call fails with an error
// instead of a signal, and leaves the file as it was.
TEST_F(MappedFileTest, SizeLimitFailsReserveAndGrowthAndLeavesTheFile)
{
    const Bytes content = counting(1000);
    const std::string path = make("SAVE1.sav", content);
    {
        FileHandle f = open(path);
        std::error_code ec;
        std::error_code reserveError;
        MappedView grown;
        {
            const FileSizeLimit limit(8192);
            ASSERT_TRUE(limit.ok());
            reserveError = f.reserve(1 << 20);
            grown = f.map(1 << 20, ec, Growth::Allow);
        }
        EXPECT_TRUE(reserveError);
        EXPECT_TRUE(ec);
        EXPECT_FALSE(grown);
        EXPECT_EQ(f.size(ec), content.size());
    }
    EXPECT_EQ(fixtures::readFile(path), content);
}

TEST_F(MappedFileTest, SizeLimitFailsWriteNewFileAndLeavesNothing)
{
    const std::string path = m_dir.file("SAVE1.sav.bak");
    std::error_code ec;
    {
        const FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.ok());
        ec = platform::writeNewFile(path, counting(1 << 20));
    }
    EXPECT_TRUE(ec);
    EXPECT_FALSE(existsOnDisk(path)) << "a half-written file was left behind";
}
#endif

} // namespace
