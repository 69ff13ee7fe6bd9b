// The file layer on real files in a temporary folder. Portable: the Win32
// layer runs the same tests under Wine; modes, FIFOs and size limits are POSIX.

#include "platform/files.h"
#include "platform/paths.h"
#include "tests/fixtures/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using platform::File;
using platform::FileErrc;

// Checks the platform file layer by its visible effects: the tests put files into the fixture's
// folder, act on them through File or the free functions of platform, then compare error codes,
// file identities or the bytes read back. gtest builds a new fixture, and with it a new m_dir, for
// each test, so names such as SAVE1.sav can be reused. Errors arrive as std::error_code, returned
// or through an out parameter, so EXPECT_FALSE or ASSERT_FALSE around a call demands success.
class FilesTest : public testing::Test {
protected:
    std::string make(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_dir.file(name);
        fixtures::writeFile(path, bytes);
        return path;
    }
    static bool exists(const std::string& path) { return fs::exists(platform::toPath(path)); }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed open
    // is therefore recorded, but the test goes on with the File it got.
    static File openRead(const std::string& path)
    {
        std::error_code ec;
        File f = File::openRead(path, ec);
        EXPECT_FALSE(ec) << path << ": " << ec.message();
        return f;
    }

    // As a fixture member it outlives the locals of a test body, so File objects there are
    // destroyed before the folder object is.
    fixtures::TempDir m_dir;
};

TEST_F(FilesTest, OpenReadGivesTheRealReason)
{
    const std::string folder = m_dir.file("SAVE2.sav");
    fs::create_directory(platform::toPath(folder));
    struct Case {
        std::string path;
        std::error_code want;
    };
    const Case cases[] = {
        {m_dir.file("missing.sav"), std::make_error_code(std::errc::no_such_file_or_directory)},
        {folder, std::make_error_code(std::errc::is_a_directory)},
        {m_dir.file("missing/SAVE1.sav"), std::make_error_code(std::errc::no_such_file_or_directory)},
#ifndef _WIN32
        {m_dir.file(std::string(5000, 'x') + ".sav"), std::make_error_code(std::errc::filename_too_long)},
        {"/dev/null", FileErrc::notRegularFile},
#endif
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the 5,004 character name does not flood a failure message.
        SCOPED_TRACE(c.path.substr(0, 80));
        std::error_code ec;
        const File f = File::openRead(c.path, ec);
        // Both sides are error_code, so value and category must match exactly. Tests that compare
        // with a bare std::errc accept any code equivalent to that condition.
        EXPECT_EQ(ec, c.want) << ec.message();
        EXPECT_FALSE(f.isOpen());
    }
}

TEST_F(FilesTest, ReadsWritesAndKnowsTheFileByItsIdentity)
{
    const Bytes content = fixtures::countingBytes(70000);
    const std::string path = make("SAVE1.sav", content);
    const File f = openRead(path);
    std::error_code ec;
    EXPECT_EQ(f.size(ec), content.size());
    Bytes back(content.size());
    ASSERT_FALSE(f.readAt(0, back));
    EXPECT_EQ(back, content);
    Bytes past(10);
    // Asks for 10 bytes at offset 69,995, where only 5 are left. A short read has to be an error,
    // not a partial success.
    EXPECT_EQ(f.readAt(content.size() - 5, past), std::errc::io_error) << "a file that ends sooner";

    const platform::FileId id = f.id(ec);
    // The identity taken from an open handle and the one taken from the path must agree.
    EXPECT_EQ(platform::idOf(path, ec), id);
    const std::string other = make("SAVE2.sav", content);
    EXPECT_NE(platform::idOf(other, ec), id) << "the same bytes are not the same file";
}

TEST_F(FilesTest, CreateNewNeverOverwritesAndWritesWhatItIsGiven)
{
    const std::string taken = make("SAVE1.sav", fixtures::countingBytes(10));
    std::error_code ec;
    File refused = File::createNew(taken, nullptr, ec);
    EXPECT_EQ(ec, std::errc::file_exists);
    // Shows that the refused call did not truncate the existing file either.
    EXPECT_EQ(fixtures::readFile(taken), fixtures::countingBytes(10));

    const std::string path = m_dir.file("new.tmp");
    File f = File::createNew(path, nullptr, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_FALSE(f.writeAt(0, fixtures::countingBytes(5000)));
    ASSERT_FALSE(f.sync());
    f.close();
    EXPECT_EQ(fixtures::readFile(path), fixtures::countingBytes(5000));
}

// A file written from bytes that lie in many places: more pieces than one
// gathering call takes, empty ones among them, and one of a mebibyte.
TEST_F(FilesTest, PiecesAreWrittenOneAfterTheOther)
{
    const Bytes source = fixtures::countingBytes(std::size_t{1} << 20);
    // The pieces are views into source, which must stay alive and unchanged until the write is
    // done.
    std::vector<std::span<const std::uint8_t>> pieces;
    Bytes expected;
    // Records each piece twice, as a view for the call and as a copy in expected, so the wanted
    // content is built without the code under test.
    const auto add = [&](std::size_t from, std::size_t n) {
        pieces.push_back(std::span<const std::uint8_t>(source).subspan(from, n));
        for (std::size_t i = 0; i < n; ++i)
            expected.push_back(static_cast<std::uint8_t>(source[from + i]));
    };
    for (std::size_t i = 0; i < 3000; ++i) {
        // The start is at most 4,095 and the length at most 36, so a piece stays inside source.
        // For i = 41 it is 4 bytes from offset 45.
        add((i * 101) % 4096, i % 37); // empty every 37th piece
        if (i == 1500)
            add(0, source.size());
    }

    const std::string path = m_dir.file("new.tmp");
    std::error_code ec;
    File f = File::createNew(path, nullptr, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_FALSE(f.writePiecesAt(0, pieces));
    f.close();
    EXPECT_EQ(fixtures::readFile(path), expected);
}

TEST_F(FilesTest, ReplaceFilePutsTheNewFileInPlace)
{
    const std::string path = make("SAVE1.sav", fixtures::countingBytes(100));
    const std::string fresh = make("new.tmp", fixtures::countingBytes(300));
    {
        // On Windows the block ends before the second replaceFile, which closes this handle.
        // Elsewhere it stays open across the replacement and is read afterwards.
        const File old = openRead(path);
#ifdef _WIN32
        // Windows replaces no open file; the save closes its own handle first.
        EXPECT_TRUE(platform::replaceFile(fresh, path));
        // The refused replacement must leave the target as it was, and the new file too, since the
        // next call uses it again.
        EXPECT_EQ(fixtures::readFile(path), fixtures::countingBytes(100));
    }
    {
#endif
        const std::error_code ec = platform::replaceFile(fresh, path);
        ASSERT_FALSE(ec) << ec.message();
#ifndef _WIN32
        Bytes stillOld(100);
        EXPECT_FALSE(old.readAt(0, stillOld));
        EXPECT_EQ(stillOld, fixtures::countingBytes(100)) << "an open handle keeps the old file";
#endif
    }
    EXPECT_EQ(fixtures::readFile(path), fixtures::countingBytes(300));
    EXPECT_FALSE(exists(fresh));
}

TEST_F(FilesTest, RenameNewAndHardLinkNeverReplace)
{
    const std::string a = make("a", fixtures::countingBytes(10));
    const std::string b = make("b", fixtures::countingBytes(20));
    EXPECT_EQ(platform::renameNew(a, b), std::errc::file_exists);
    EXPECT_EQ(platform::hardLink(a, b), std::errc::file_exists);
    EXPECT_EQ(fixtures::readFile(b), fixtures::countingBytes(20));

    ASSERT_FALSE(platform::hardLink(a, m_dir.file("c")));
    std::error_code ec;
    EXPECT_EQ(platform::idOf(m_dir.file("c"), ec), platform::idOf(a, ec)) << "a second name of the same file";
    ASSERT_FALSE(platform::renameNew(a, m_dir.file("d")));
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(fixtures::readFile(m_dir.file("d")), fixtures::countingBytes(10));
    EXPECT_FALSE(platform::removeFile(m_dir.file("d")));
    EXPECT_EQ(platform::removeFile(m_dir.file("d")), std::errc::no_such_file_or_directory);
}

TEST_F(FilesTest, ALockIsHeldUntilClosed)
{
    const std::string path = make("SAVE1.sav", fixtures::countingBytes(10));
    File first = openRead(path);
    // A second open of the same file in the same process. The lock must belong to the open file:
    // classic POSIX fcntl locks belong to the process and would not conflict here.
    File second = openRead(path);
    ASSERT_FALSE(first.lockExclusive(0));
    EXPECT_EQ(second.lockExclusive(50), FileErrc::lockTimeout);
    first.close();
    EXPECT_FALSE(second.lockExclusive(0));
}

#ifndef _WIN32
TEST_F(FilesTest, ANewFileTakesTheModeOfItsModel)
{
    const std::string path = make("SAVE1.sav", fixtures::countingBytes(10));
    // A umask can only take bits away at creation: under 077, a requested 0640 would come out as
    // 0600.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0444}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        const File model = openRead(path);
        const std::string fresh = m_dir.file("new.tmp");
        std::error_code ec;
        File f = File::createNew(fresh, &model, ec);
        ASSERT_FALSE(ec) << ec.message();
        struct stat st{};
        ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
        // The mask drops the file type bits: a regular file with mode 0640 has st_mode 0100640.
        EXPECT_EQ(st.st_mode & 07777, mode) << "whatever the umask";
        f.close();
        // createNew refuses a name that exists, so the next round needs it free.
        fs::remove(fresh);
    }
}

// A file nobody may write is read-only for root as well, who could write it
// anyway: the player made it so to keep it.
TEST_F(FilesTest, AFileWithoutAWriteBitIsReadOnlyForEveryone)
{
    const std::string path = make("kept.sav", {1, 2, 3});
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(platform::checkWritable(path), make_error_code(FileErrc::readOnly));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_FALSE(platform::checkWritable(path));
}

TEST_F(FilesTest, AFifoIsNotOpenedAsASavegame)
{
    const std::string path = m_dir.file("SAVE1.sav");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::error_code ec;
    const File f = File::openRead(path, ec); // must not wait for a writer
    EXPECT_EQ(ec, FileErrc::notRegularFile);
    EXPECT_EQ(platform::describe(ec), "not a regular file");
}

// A size limit stands in for a full disk: the write fails with an error
// instead of a signal.
TEST_F(FilesTest, ASizeLimitFailsTheWriteWithAnError)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    std::error_code ec;
    File f = File::createNew(m_dir.file("new.tmp"), nullptr, ec);
    ASSERT_FALSE(ec);
    rlimit lower = saved;
    // Only the soft limit is lowered. A process may raise that again up to its hard limit without
    // privileges, which lets the test restore it.
    lower.rlim_cur = 8192;
    // From here until the limit is restored no ASSERT may return early, because the limit holds
    // for the whole process. Both results are kept and checked afterwards.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    const Bytes bytes = fixtures::countingBytes(1 << 20);
    ec = f.writeAt(0, bytes);
    // Pieces whose first ones fit: the write stops where the limit is.
    const std::span<const std::uint8_t> pieces[] = {std::span(bytes).first(4096), std::span(bytes).first(2048),
                                                    std::span(bytes)};
    // The first two pieces end at 6,144, so only 2,048 bytes of the third fit below 8,192.
    const std::error_code gathered = f.writePiecesAt(0, pieces);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(ec, std::errc::file_too_large);
    EXPECT_EQ(gathered, std::errc::file_too_large);
}
#endif

} // namespace
