#pragma once
// Faults that a test process must not suffer itself (a file size limit, a
// private mount, dropped privileges, SIGKILL) are injected into a forked child.
// The child reports back through a pipe: an exit code and a text.

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faults {

struct ChildResult {
    int exitCode = -1;   // -1 when killed by a signal
    int signal = 0;
    std::string report;  // what the child wrote: its failures, or why it skipped
};

// Exit code of a child that could not set up its fault here; the report says why.
constexpr int kSkipped = 77;

// Collects the failed checks of a child into its report.
class ChildChecks {
public:
    explicit ChildChecks(std::string& report) : m_report(report) {}
    void expect(bool ok, const std::string& what)
    {
        if (!ok)
            m_report += what + "\n";
    }
    int exitCode() const { return m_report.empty() ? 0 : 1; }

private:
    std::string& m_report;
};

namespace detail {

inline bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

inline bool writeProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, text);
    ::close(fd);
    return ok;
}

inline std::string reason(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace detail

// Runs `body` in a forked child. The body returns the exit code and appends
// to `report`; an exception becomes exit code 99 with its message.
inline ChildResult inChild(const std::function<int(std::string& report)>& body)
{
    ChildResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.report = detail::reason("pipe");
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.report = detail::reason("fork");
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        int code = 99;
        try {
            code = body(report);
        } catch (const std::exception& e) {
            report += std::string("exception: ") + e.what();
        }
        detail::writeAll(fds[1], report);
        ::_exit(code);
    }
    ::close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

// In a child: gives up root for the user nobody, so that file permissions
// apply. Does nothing for a user who is not root. False, with the reason,
// when it cannot be done here.
inline bool dropRoot(std::string& why)
{
    if (::geteuid() != 0)
        return true;
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        why = detail::reason("cannot become the user nobody");
        return false;
    }
    if (::setuid(0) == 0) {
        why = "root could be taken back after dropping it";
        return false;
    }
    return true;
}

// In a child: a mount namespace of its own (through a user namespace when
// not root), so that mounts made there vanish with it. False, with the
// reason, when this system does not allow it.
inline bool privateMounts(std::string& why)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            why = detail::reason("unshare(CLONE_NEWNS)");
            return false;
        }
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = detail::reason("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            return false;
        }
        if (!detail::writeProcFile("/proc/self/setgroups", "deny")
            || !detail::writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !detail::writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            why = detail::reason("cannot map the user into its namespace");
            return false;
        }
    }
    // Nothing mounted here may reach the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = detail::reason("making the mounts private");
        return false;
    }
    return true;
}

} // namespace faults
