#pragma once
// Reading and writing whole files through handles, and putting a new file in
// the place of an old one in one atomic step. POSIX and Win32 implement this
// interface; the savegame code builds its save, backup and restore on it.

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace platform {

// Failures the system has no portable error number for.
enum class FileErrc {
    notRegularFile = 1, // a folder is is_a_directory; this is a FIFO, a device, a socket
    inUse,              // another program holds the file open without sharing it
    readOnly,           // the file itself may not be written (its folder may be)
    lockTimeout,        // another program kept the file locked
};
const std::error_category& fileCategory();
std::error_code make_error_code(FileErrc e);

// What tells one file from another on the same machine, whatever its name.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// What a file's content, or its length, cannot change without changing
// too: a file with the same stamp before and after it was read whole was
// not written meanwhile.
struct FileStamp {
    FileId id;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the system's own units
    std::int64_t changed = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    // Opens an existing regular file for reading, letting others read, write
    // (and on Windows rename) it meanwhile. Never creates one; a folder gives
    // is_a_directory, a FIFO or device FileErrc::notRegularFile.
    static File openRead(const std::string& path, std::error_code& ec);

    // Creates `path`, which must not exist, for writing. It gets the mode of
    // `like` (and, where the process may, its owner and extended attributes);
    // without `like`, the mode new files get.
    static File createNew(const std::string& path, const File* like, std::error_code& ec);

    bool isOpen() const;
    std::uint64_t size(std::error_code& ec) const;
    FileId id(std::error_code& ec) const;
    FileStamp stamp(std::error_code& ec) const;

    // Reads exactly bytes.size() bytes from `offset` on; a file that ends
    // sooner gives io_error.
    std::error_code readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
    // Writes all of `bytes` from `offset` on.
    std::error_code writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Writes the pieces one after the other from `offset` on, as one file's
    // content is written from bytes that lie in many places: gathered in one
    // call where the system can (pwritev), else piece by piece.
    std::error_code writePiecesAt(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> pieces);
    // Forces the file's data to the disk.
    std::error_code sync();

    // Takes an advisory lock that other editors of this program honour;
    // waits for one that holds it, up to `waitMs`, then gives
    // FileErrc::lockTimeout. Released by close(). Where the file system has
    // no locks, succeeds without one.
    std::error_code lockExclusive(int waitMs);

    void close();

private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// Where a save must put its new file: the path of the file a symbolic link
// names, so that replacing it keeps the link; any other path as it is.
std::string linkTarget(const std::string& path);

// The identity of the file a path names now (following links).
FileId idOf(const std::string& path, std::error_code& ec);

// Whether this process may write the file at `path` (it exists): readOnly
// when its own permissions or attributes forbid it (on POSIX also for root
// when the file has no write bit at all), read_only_file_system
// when the volume does; on Windows inUse when another program holds it open
// so that it cannot be replaced.
std::error_code checkWritable(const std::string& path);

// The renames and the link below change a folder's entries but do not wait
// for the folder to reach the disk: the caller does, with syncFolder, and can
// tell a rename that failed from one that was made but may not survive a
// power cut.

// Puts `from` in the place of `to` in one step: afterwards `to` names either
// its old file or `from`'s, whole, whatever happens on the way. `to` need not
// exist.
std::error_code replaceFile(const std::string& from, const std::string& to);

// Swaps the files that `a` and `b` name in one step; both must exist.
// function_not_supported where the system or the file system cannot.
std::error_code exchangeFiles(const std::string& a, const std::string& b);

// Puts `from` in the place of `to` in one step, as replaceFile does, but
// keeps the file `to` named under `aside` (which must not exist) instead of
// dropping it; `to` must exist. The file at `to` afterwards is `from`'s,
// with the identity it had (Windows gives it, as far as it may, the
// attributes and permissions of the one it replaced). On an error `to` names its old file
// and `aside` does not exist, except where even putting the old file back
// failed: then it lies under `aside` and `to` does not exist.
// function_not_supported where the system or the file system cannot; then
// nothing has changed.
std::error_code replaceKeepingOld(const std::string& from, const std::string& to, const std::string& aside);

// Renames `from` to `to`, which must not exist (file_exists otherwise).
std::error_code renameNew(const std::string& from, const std::string& to);

// Makes `link` a second name of the file `existing`. A file system without
// hard links gives an error; the caller then copies.
std::error_code hardLink(const std::string& existing, const std::string& link);

// Forces the entries of the folder that holds `path` to the disk, so that a
// rename or link made there survives a power cut. (On Windows, where moves
// write through already, this is for replaceKeepingOld, which cannot; a file
// system there that flushes no folder succeeds without.)
std::error_code syncFolder(const std::string& path);

std::error_code removeFile(const std::string& path);

} // namespace platform

template <>
struct std::is_error_code_enum<platform::FileErrc> : std::true_type {};
