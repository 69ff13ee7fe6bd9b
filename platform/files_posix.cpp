#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <signal.h>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/xattr.h>
#endif

namespace platform {
namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// A file size limit must show as EFBIG from the write that reaches it, not as
// a signal that kills the program in the middle of a save. The signal is held
// back in this thread during the write and taken away if the write raised it,
// so that what the rest of the program does with it is left alone.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld()
    {
        sigemptyset(&m_signal);
        sigaddset(&m_signal, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &m_signal, &m_before);
        m_pendingBefore = isPending();
    }
    ~FileSizeSignalHeld()
    {
        int taken = 0;
        if (!m_pendingBefore && isPending())
            (void)sigwait(&m_signal, &taken);
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    static bool isPending()
    {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }
    sigset_t m_signal{};
    sigset_t m_before{};
    bool m_pendingBefore = false;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// A rename is only durable once the folder that holds the new entry is.
std::error_code syncFolder(const std::string& path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    std::error_code ec;
    // Some file systems cannot flush a folder and say so; the rename stands.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        ec = lastError();
    ::close(fd);
    return ec;
}

namespace {

#if defined(__linux__)
// Extended attributes (access lists, security labels) of one file onto
// another, as far as this process may set them.
void copyAttributes(int from, int to)
{
    const ssize_t length = ::flistxattr(from, nullptr, 0);
    if (length <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(length));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got <= 0)
        return;
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
        if (read >= 0)
            (void)::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0);
    }
}
#endif

// pread and pwrite until all `size` bytes from `offset` on are moved: they
// may move fewer, or be interrupted by a signal. No progress is an error.
template <typename Call>
std::error_code transferAt(std::uint64_t offset, std::size_t size, Call call)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t moved = call(done, size - done, static_cast<off_t>(offset + done));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return lastError();
        if (moved == 0)
            return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(moved);
    }
    return {};
}

} // namespace

File::File(File&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

File::~File()
{
    close();
}

File File::openRead(const std::string& path, std::error_code& ec)
{
    File f;
    ec.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        ec = lastError();
        return f;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        ec = lastError();
    } else if (S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(st.st_mode)) {
        ec = FileErrc::notRegularFile;
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        f.m_fd = fd;
        return f;
    }
    ::close(fd);
    return f;
}

File File::createNew(const std::string& path, const File* like, std::error_code& ec)
{
    File f;
    ec.clear();
    struct stat model{};
    const bool haveModel = like != nullptr && like->isOpen() && ::fstat(like->m_fd, &model) == 0;
    const mode_t mode = haveModel ? (model.st_mode & 07777) : 0666;
    // Created with no rights for others at all, then given exactly the
    // model's: the umask must not widen or narrow what the savegame had, and
    // no one may open the file in between. Without a model, the umask applies.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, haveModel ? mode_t{0600} : mode);
    if (fd < 0) {
        ec = lastError();
        return f;
    }
    f.m_fd = fd;
    if (haveModel) {
        // Only root, or a member of the group, may hand the file on; where
        // that is refused the new file stays the saving user's.
        struct stat mine{};
        if (::fstat(fd, &mine) == 0 && (mine.st_uid != model.st_uid || mine.st_gid != model.st_gid))
            (void)::fchown(fd, model.st_uid, model.st_gid);
#if defined(__linux__)
        copyAttributes(like->m_fd, fd);
#endif
        if (::fchmod(fd, mode) != 0) {
            ec = lastError();
            f.close();
            ::unlink(path.c_str());
        }
    }
    return f;
}

bool File::isOpen() const
{
    return m_fd >= 0;
}

std::uint64_t File::size(std::error_code& ec) const
{
    ec.clear();
    struct stat st{};
    if (::fstat(m_fd, &st) != 0) {
        ec = lastError();
        return 0;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

FileId File::id(std::error_code& ec) const
{
    ec.clear();
    struct stat st{};
    if (::fstat(m_fd, &st) != 0) {
        ec = lastError();
        return {};
    }
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FileStamp File::stamp(std::error_code& ec) const
{
    ec.clear();
    struct stat st{};
    if (::fstat(m_fd, &st) != 0) {
        ec = lastError();
        return {};
    }
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

std::error_code File::readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const
{
    return transferAt(offset, bytes.size(), [&](std::size_t done, std::size_t count, off_t at) {
        return ::pread(m_fd, bytes.data() + done, count, at);
    });
}

std::error_code File::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    const FileSizeSignalHeld held;
    return transferAt(offset, bytes.size(), [&](std::size_t done, std::size_t count, off_t at) {
        return ::pwrite(m_fd, bytes.data() + done, count, at);
    });
}

std::error_code File::writePiecesAt(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> pieces)
{
    const FileSizeSignalHeld held;
    std::vector<iovec> batch;
    std::size_t next = 0;   // the first piece not written whole
    std::size_t within = 0; // how much of it is written
    std::uint64_t at = offset;
    const auto skipWritten = [&] {
        while (next < pieces.size() && within == pieces[next].size()) {
            ++next;
            within = 0;
        }
    };
    skipWritten();
    while (next < pieces.size()) {
        batch.clear();
        for (std::size_t i = next; i < pieces.size() && batch.size() < std::size_t{IOV_MAX}; ++i) {
            const std::span<const std::uint8_t> piece = i == next ? pieces[i].subspan(within) : pieces[i];
            if (!piece.empty())
                batch.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
        }
        const ssize_t moved = ::pwritev(m_fd, batch.data(), static_cast<int>(batch.size()), static_cast<off_t>(at));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return lastError();
        if (moved == 0)
            return std::make_error_code(std::errc::io_error);
        at += static_cast<std::uint64_t>(moved);
        // A call may write less than it was given, ending inside a piece.
        for (auto left = static_cast<std::size_t>(moved); left > 0;) {
            const std::size_t step = std::min(left, pieces[next].size() - within);
            within += step;
            left -= step;
            skipWritten();
        }
    }
    return {};
}

std::error_code File::sync()
{
    if (::fsync(m_fd) != 0)
        return lastError();
    return {};
}

std::error_code File::lockExclusive(int waitMs)
{
    // Polled rather than blocking, so that an editor that hangs while it
    // holds the lock gives an error here instead of a second hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return {};
        if (errno == EINTR)
            continue;
        // A file system without locks (some network shares): the save goes on
        // unlocked; its last look at the file still guards it.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EBADF || errno == EINVAL)
            return {};
        if (errno != EWOULDBLOCK)
            return lastError();
        if (std::chrono::steady_clock::now() >= deadline)
            return FileErrc::lockTimeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void File::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string linkTarget(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string target(resolved);
        std::free(resolved);
        return target;
    }
    // A dangling link, its savegame deleted: the place it names, where the
    // backups are and where a restore puts the savegame back.
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::vector<char> buffer(4096);
        const ssize_t length = ::readlink(at.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return at; // not a link: the end of the chain
        if (length == 0 || static_cast<std::size_t>(length) == buffer.size())
            return path;
        const std::string target(buffer.data(), static_cast<std::size_t>(length));
        at = target.front() == '/' ? target : folderOf(at) + "/" + target;
    }
    return path; // a loop: opening it says so
}

FileId idOf(const std::string& path, std::error_code& ec)
{
    ec.clear();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        ec = lastError();
        return {};
    }
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::error_code checkWritable(const std::string& path)
{
    // Root may write anything; a file without a single write bit was made
    // so to be kept, and stays as it is for root too.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return FileErrc::readOnly;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    if (errno == EACCES || errno == EPERM)
        return FileErrc::readOnly;
    return lastError();
}

std::error_code replaceFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return lastError();
    return {};
}

std::error_code exchangeFiles(const std::string& a, const std::string& b)
{
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return {};
    // The file system (or an old kernel) has no exchange.
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
        return std::make_error_code(std::errc::function_not_supported);
    return lastError();
#else
    (void)a;
    (void)b;
    return std::make_error_code(std::errc::function_not_supported);
#endif
}

// Linux exchanges the two names instead (exchangeFiles), which leaves the old
// file where the new one was.
std::error_code replaceKeepingOld(const std::string&, const std::string&, const std::string&)
{
    return std::make_error_code(std::errc::function_not_supported);
}

std::error_code renameNew(const std::string& from, const std::string& to)
{
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return lastError();
#else
    {
#endif
        // A file system without the no-replace rename: a link, which never
        // replaces, where there are links; else a look first.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
        } else {
            if (errno == EEXIST)
                return lastError();
            struct stat st{};
            if (::lstat(to.c_str(), &st) == 0)
                return std::make_error_code(std::errc::file_exists);
            if (::rename(from.c_str(), to.c_str()) != 0)
                return lastError();
        }
    }
    return {};
}

std::error_code hardLink(const std::string& existing, const std::string& link)
{
    if (::link(existing.c_str(), link.c_str()) != 0)
        return lastError();
    return {};
}

std::error_code removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return lastError();
    return {};
}

} // namespace platform
