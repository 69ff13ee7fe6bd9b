// A library preloaded into duskmoor-save (LD_PRELOAD) that makes system
// calls fail as a disk or file system would. DUSKMOOR_FAIL="CALL:N:ERRNO"
// fails the N-th call of CALL with ERRNO; CALL is one of create (an open
// that may create), pwrite (a pwritev counts as one), fsync, link, renameat2,
// rename. Up to four such faults, separated by commas, fail one call each.
// Every other call goes through. An fdatasync counts as an fsync, and an
// fsync "failed" with ERRNO 0 reports success without flushing anything: a
// flush taken out of the program, which a trace of its system calls no
// longer shows. DUSKMOOR_GAME="renameat2:N:FILE" plays the
// game saving by a rename of its own in the last moment before the N-th
// renameat2: FILE is renamed onto that call's target first; FILE "-" plays
// the game removing it instead. Several, separated by commas, play several
// saves of the game.

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

struct Fault {
    char call[16] = {};
    long nth = 0;
    int error = 0;
};

constexpr int kMostFaults = 4;

struct Faults {
    Fault each[kMostFaults];
    int count = 0;
};

const Faults& faults()
{
    static const Faults f = [] {
        Faults parsed;
        const char* asked = std::getenv("DUSKMOOR_FAIL");
        while (asked != nullptr && parsed.count < kMostFaults) {
            Fault& one = parsed.each[parsed.count];
            if (std::sscanf(asked, "%15[a-z0-9]:%ld:%d", one.call, &one.nth, &one.error) != 3)
                break;
            ++parsed.count;
            asked = std::strchr(asked, ',');
            if (asked != nullptr)
                ++asked;
        }
        return parsed;
    }();
    return f;
}

// Whether this call of `call` is one to fail; counts it.
bool failsNow(const char* call)
{
    static std::atomic<long> counts[6];
    static const char* const names[6] = {"create", "pwrite", "fsync", "link", "renameat2", "rename"};
    const Faults& f = faults();
    for (int i = 0; i < 6; ++i) {
        if (std::strcmp(names[i], call) != 0)
            continue;
        const long n = ++counts[i];
        for (int k = 0; k < f.count; ++k) {
            if (std::strcmp(f.each[k].call, call) == 0 && n == f.each[k].nth) {
                errno = f.each[k].error;
                return true;
            }
        }
    }
    return false;
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int openWith(const char* name, const char* path, int flags, va_list args)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        mode = static_cast<mode_t>(va_arg(args, int));
    if ((flags & O_CREAT) != 0 && failsNow("create"))
        return -1;
    return next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openWith("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openWith("open64", path, flags, args);
    va_end(args);
    return fd;
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset)
{
    if (failsNow("pwrite"))
        return -1;
    return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset)
{
    if (failsNow("pwrite"))
        return -1;
    return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, buf, count, offset);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset)
{
    if (failsNow("pwrite"))
        return -1;
    return next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev")(fd, iov, count, offset);
}

ssize_t pwritev64(int fd, const struct iovec* iov, int count, off_t offset)
{
    if (failsNow("pwrite"))
        return -1;
    return next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev64")(fd, iov, count, offset);
}

int fsync(int fd)
{
    if (failsNow("fsync"))
        return errno == 0 ? 0 : -1;
    return next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    if (failsNow("fsync"))
        return errno == 0 ? 0 : -1;
    return next<int (*)(int)>("fdatasync")(fd);
}

int link(const char* from, const char* to)
{
    if (failsNow("link"))
        return -1;
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

int rename(const char* from, const char* to)
{
    if (failsNow("rename"))
        return -1;
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static std::atomic<long> calls{0};
    const long n = ++calls;
    for (const char* asked = std::getenv("DUSKMOOR_GAME"); asked != nullptr && *asked != '\0';) {
        long gameAt = 0;
        char game[4096] = {};
        if (std::sscanf(asked, "renameat2:%ld:%4095[^,\n]", &gameAt, game) != 2)
            break;
        if (gameAt == n) {
            if (std::strcmp(game, "-") == 0)
                (void)::unlink(to);
            else
                (void)next<int (*)(const char*, const char*)>("rename")(game, to);
        }
        asked = std::strchr(asked, ',');
        if (asked != nullptr)
            ++asked;
    }
    if (failsNow("renameat2"))
        return -1;
    return next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from, toDir, to, flags);
}

} // extern "C"
