#pragma once
// What a power cut can leave of one folder: a program's system calls, as
// strace prints them (-f -xx), replayed on a small model of a file system
// that keeps only what was flushed, and every state the model allows after
// each call enumerated.
//
// The model is weak, as POSIX is:
// - A file's writes are pending until an fsync (or fdatasync) of that file.
//   A power cut keeps all of them, none, the first k, one cut through (its
//   first half of pages, or all but its first page), or the new size with
//   zeros where the pending bytes were (the size reached the disk before the
//   data did). More would not tell a whole file from a torn one better.
// - The folder's entries (a create, link, rename, exchange, unlink: each one
//   a set of names changed at once) are pending until an fsync of the folder.
//   In order, a power cut keeps any first k of them; in any order, any subset
//   (each applied atomically, in the order made), as a file system that
//   writes its entries out of order may.
// - sync and syncfs flush everything.
// Permissions, owners and extended attributes are not modelled: the checks
// look at names and bytes. A call that changes the folder in a way the model
// does not know (a subfolder, a symbolic link, fallocate, a shared writable
// mapping, a copy in the kernel) stops the replay with an error naming it,
// so that a new kind of call is never ignored silently.

#include "tests/fixtures/files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace crashstates {

using fixtures::Bytes;

// ---- The trace ----

struct Call {
    int pid = 0;
    std::string name;
    std::vector<std::string> args; // as printed, split at the top level
    long long result = 0;
    std::string line;              // the whole line, for messages
};

class TraceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

// Splits "a, {b, c}, [d], "e,f"" at its top-level commas.
inline std::vector<std::string> splitArgs(const std::string& text)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            cur += c;
            if (c == '\\' && i + 1 < text.size())
                cur += text[++i];
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
            --depth;
        if (c == ',' && depth == 0) {
            out.push_back(cur);
            cur.clear();
            if (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
            continue;
        }
        cur += c;
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// The call's name, its arguments and its result out of "name(args) = result ...".
inline std::optional<Call> parseCall(int pid, const std::string& body, const std::string& line)
{
    const std::size_t open = body.find('(');
    if (open == std::string::npos || open == 0)
        return std::nullopt;
    Call call;
    call.pid = pid;
    call.name = body.substr(0, open);
    call.line = line;
    int depth = 0;
    bool quoted = false;
    std::size_t close = std::string::npos;
    for (std::size_t i = open; i < body.size() && close == std::string::npos; ++i) {
        const char c = body[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0)
                close = i;
        }
    }
    if (close == std::string::npos)
        throw TraceError("cannot read the trace's line: " + line);
    const std::size_t eq = body.find(" = ", close);
    if (eq == std::string::npos)
        return std::nullopt; // a call that never returned (the process ended in it)
    call.args = splitArgs(body.substr(open + 1, close - open - 1));
    const std::string result = body.substr(eq + 3);
    if (result.empty() || result[0] == '?')
        return std::nullopt;
    call.result = std::stoll(result, nullptr, 0);
    return call;
}

} // namespace detail

// Reads strace's output (-f, so each line starts with the process number);
// joins calls that other processes' lines interrupted.
inline std::vector<Call> parseTrace(const std::string& text)
{
    std::vector<Call> calls;
    std::map<int, std::string> unfinished;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        std::size_t space = line.find(' ');
        if (line.empty() || space == std::string::npos)
            continue;
        int pid = 0;
        try {
            pid = std::stoi(line.substr(0, space));
        } catch (const std::exception&) {
            throw TraceError("a trace line without a process number (run strace with -f): " + line);
        }
        std::string body = line.substr(space + 1);
        while (!body.empty() && body[0] == ' ')
            body.erase(0, 1);
        if (body.rfind("+++", 0) == 0 || body.rfind("---", 0) == 0)
            continue;
        constexpr const char* kUnfinished = " <unfinished ...>";
        if (body.size() > std::char_traits<char>::length(kUnfinished)
            && body.compare(body.size() - std::char_traits<char>::length(kUnfinished), std::string::npos, kUnfinished)
                   == 0) {
            unfinished[pid] = body.substr(0, body.size() - std::char_traits<char>::length(kUnfinished));
            continue;
        }
        if (body.rfind("<... ", 0) == 0) {
            const std::size_t resumed = body.find(" resumed>");
            if (resumed == std::string::npos || unfinished.count(pid) == 0)
                throw TraceError("a resumed call without its start: " + line);
            body = unfinished[pid] + body.substr(resumed + 9);
            unfinished.erase(pid);
        }
        if (std::optional<Call> call = detail::parseCall(pid, body, line))
            calls.push_back(std::move(*call));
    }
    return calls;
}

// The bytes of a string argument as strace prints it ("\x2f\x74..." with -xx).
inline Bytes decodeString(const std::string& arg, const std::string& line)
{
    if (arg.size() < 2 || arg.front() != '"')
        throw TraceError("not a string: " + arg + " in " + line);
    const std::size_t close = arg.rfind('"');
    if (close == 0 || arg.compare(close + 1, std::string::npos, "...") == 0)
        throw TraceError("a string strace cut short (raise -s): " + line);
    Bytes out;
    for (std::size_t i = 1; i < close; ++i) {
        char c = arg[i];
        if (c != '\\') {
            out.push_back(static_cast<std::uint8_t>(c));
            continue;
        }
        c = arg[++i];
        switch (c) {
        case 'x':
            out.push_back(static_cast<std::uint8_t>(std::stoi(arg.substr(i + 1, 2), nullptr, 16)));
            i += 2;
            break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case 'v': out.push_back('\v'); break;
        case 'f': out.push_back('\f'); break;
        default:
            if (c >= '0' && c <= '7') {
                int value = 0;
                int digits = 0;
                while (digits < 3 && arg[i] >= '0' && arg[i] <= '7') {
                    value = value * 8 + (arg[i] - '0');
                    ++i;
                    ++digits;
                }
                --i;
                out.push_back(static_cast<std::uint8_t>(value));
            } else {
                out.push_back(static_cast<std::uint8_t>(c));
            }
        }
    }
    return out;
}

inline std::string decodeText(const std::string& arg, const std::string& line)
{
    const Bytes b = decodeString(arg, line);
    return std::string(b.begin(), b.end());
}

// ---- The model ----

struct DataOp {
    std::uint64_t at = 0;
    Bytes bytes;           // written at `at`
    bool truncate = false; // else: the size becomes `at`
};

struct Inode {
    Bytes durable;
    std::vector<DataOp> pending;
};

// Folder entries: a name and the inode it names.
using Entries = std::map<std::string, int>;

// One change of the folder, applied at once: each name set to an inode, or
// removed (-1).
struct EntryOp {
    std::vector<std::pair<std::string, int>> set;
    std::string what;
};

inline void applyEntryOp(Entries& entries, const EntryOp& op)
{
    for (const auto& [name, inode] : op.set) {
        if (inode < 0)
            entries.erase(name);
        else
            entries[name] = inode;
    }
}

inline void applyDataOp(Bytes& bytes, const DataOp& op)
{
    if (op.truncate) {
        bytes.resize(op.at);
        return;
    }
    if (bytes.size() < op.at + op.bytes.size())
        bytes.resize(op.at + op.bytes.size());
    std::copy(op.bytes.begin(), op.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(op.at));
}

enum class EntryOrder { Kept, Any };

// The model's state at one moment of the trace.
struct Model {
    std::vector<Inode> inodes;
    Entries durable;
    std::vector<EntryOp> pending;

    Entries current() const
    {
        Entries e = durable;
        for (const EntryOp& op : pending)
            applyEntryOp(e, op);
        return e;
    }
    Bytes currentBytes(int inode) const
    {
        Bytes b = inodes[static_cast<std::size_t>(inode)].durable;
        for (const DataOp& op : inodes[static_cast<std::size_t>(inode)].pending)
            applyDataOp(b, op);
        return b;
    }
};

// A state after a power cut: the folder's names, the bytes of each inode
// they name, and how the model came to it.
struct CrashState {
    Entries entries;
    std::map<int, Bytes> bytes;
    std::string how;
};

// The contents a file with pending writes can have after a power cut.
inline std::vector<std::pair<Bytes, std::string>> dataVariants(const Inode& inode)
{
    constexpr std::uint64_t kPage = 4096;
    std::vector<std::pair<Bytes, std::string>> out;
    const auto add = [&](Bytes b, std::string how) {
        for (const auto& [have, _] : out)
            if (have == b)
                return;
        out.emplace_back(std::move(b), std::move(how));
    };
    const std::size_t n = inode.pending.size();
    Bytes all = inode.durable;
    for (const DataOp& op : inode.pending)
        applyDataOp(all, op);
    add(all, "all " + std::to_string(n) + " pending writes kept");
    Bytes prefix = inode.durable;
    for (std::size_t k = 0; k < n; ++k) {
        add(prefix, "the first " + std::to_string(k) + " of " + std::to_string(n) + " pending writes kept");
        const DataOp& op = inode.pending[k];
        const std::uint64_t end = op.at + op.bytes.size();
        const std::uint64_t firstBoundary = (op.at / kPage + 1) * kPage;
        if (!op.truncate && end > firstBoundary) {
            // The bytes of `op` from file offset `from` to `to`.
            const auto piece = [&](std::uint64_t from, std::uint64_t to) {
                const auto begin = op.bytes.begin() + static_cast<std::ptrdiff_t>(from - op.at);
                return DataOp{from, Bytes(begin, begin + static_cast<std::ptrdiff_t>(to - from)), false};
            };
            const std::uint64_t pages = (end - op.at + kPage - 1) / kPage;
            const std::uint64_t half = (op.at / kPage + (pages + 1) / 2) * kPage;
            const std::string which = "write " + std::to_string(k + 1) + " of " + std::to_string(n);
            Bytes front = prefix;
            applyDataOp(front, piece(op.at, half));
            add(front, which + " cut after its first half");
            Bytes back = prefix;
            applyDataOp(back, piece(firstBoundary, end));
            add(back, which + " without its first page");
        }
        applyDataOp(prefix, op);
    }
    Bytes zeros = inode.durable;
    for (const DataOp& op : inode.pending)
        applyDataOp(zeros, op.truncate ? op : DataOp{op.at, Bytes(op.bytes.size(), 0), false});
    add(zeros, "the pending writes' size kept, their bytes not");
    return out;
}

// Which of `count` pending folder entries survive: in order, each first k;
// in any order, each subset (bounded: past 10, each first k and each one
// left out).
inline std::vector<std::vector<bool>> entryChoices(std::size_t count, EntryOrder order)
{
    std::vector<std::vector<bool>> out;
    for (std::size_t k = 0; k <= count; ++k) {
        std::vector<bool> keep(count, false);
        std::fill(keep.begin(), keep.begin() + static_cast<std::ptrdiff_t>(k), true);
        out.push_back(keep);
    }
    if (order == EntryOrder::Kept || count < 2)
        return out;
    if (count <= 10) {
        out.clear();
        for (std::uint32_t mask = 0; mask < (1u << count); ++mask) {
            std::vector<bool> keep(count);
            for (std::size_t i = 0; i < count; ++i)
                keep[i] = (mask >> i & 1u) != 0;
            out.push_back(keep);
        }
        return out;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<bool> keep(count, true);
        keep[i] = false;
        out.push_back(keep);
    }
    return out;
}

// A name of `inode`, for messages.
inline std::string aNameOf(const Entries& entries, int inode)
{
    for (const auto& [name, i] : entries)
        if (i == inode)
            return name;
    return "?";
}

// Every state a power cut at this moment can leave.
inline void forEachCrashState(const Model& m, EntryOrder order, const std::function<void(const CrashState&)>& visit)
{
    for (const std::vector<bool>& keep : entryChoices(m.pending.size(), order)) {
        CrashState base;
        base.entries = m.durable;
        std::string kept;
        for (std::size_t i = 0; i < keep.size(); ++i) {
            if (!keep[i])
                continue;
            applyEntryOp(base.entries, m.pending[i]);
            kept += (kept.empty() ? "" : "; ") + m.pending[i].what;
        }
        base.how = std::to_string(m.pending.size()) + " pending folder entries, kept: "
                   + (kept.empty() ? "none" : kept);
        std::set<int> named;
        for (const auto& [_, inode] : base.entries)
            named.insert(inode);
        std::vector<int> torn; // inodes with pending writes
        for (int inode : named) {
            if (m.inodes[static_cast<std::size_t>(inode)].pending.empty())
                base.bytes[inode] = m.inodes[static_cast<std::size_t>(inode)].durable;
            else
                torn.push_back(inode);
        }
        std::vector<std::vector<std::pair<Bytes, std::string>>> variants;
        for (int inode : torn)
            variants.push_back(dataVariants(m.inodes[static_cast<std::size_t>(inode)]));
        std::vector<std::size_t> pick(torn.size(), 0);
        for (;;) {
            CrashState s = base;
            for (std::size_t i = 0; i < torn.size(); ++i) {
                s.bytes[torn[i]] = variants[i][pick[i]].first;
                s.how += "; " + aNameOf(base.entries, torn[i]) + ": " + variants[i][pick[i]].second;
            }
            visit(s);
            std::size_t i = 0;
            while (i < pick.size() && ++pick[i] == variants[i].size())
                pick[i++] = 0;
            if (i == pick.size())
                break;
        }
    }
}

// ---- The replay ----

// Replays a trace's calls that touch one folder (`root`, an absolute path
// without links), calling `atEachMoment` with the model before the first
// change and after each change or flush.
class Replay {
public:
    // The folder as it is before the traced program runs: each regular file,
    // with files that are hard links of one another as one inode.
    Replay(std::string root, const std::vector<std::pair<std::string, std::pair<std::uint64_t, Bytes>>>& files,
           std::string cwd)
        : m_root(std::move(root)), m_cwd(std::move(cwd))
    {
        std::map<std::uint64_t, int> byIno;
        for (const auto& [name, file] : files) {
            auto [it, fresh] = byIno.emplace(file.first, static_cast<int>(m_model.inodes.size()));
            if (fresh)
                m_model.inodes.push_back({file.second, {}});
            m_model.durable[name] = it->second;
        }
    }

    // What each fsync and fdatasync of the program was, in order: "file"
    // (a file in the folder), "folder", or "" (elsewhere).
    const std::vector<std::string>& flushes() const { return m_flushes; }

    void run(const std::vector<Call>& calls, const std::function<void(const Model&, const std::string&)>& atEachMoment)
    {
        atEachMoment(m_model, "before the first call");
        for (const Call& c : calls) {
            if (c.name == "fsync" || c.name == "fdatasync") {
                const Open* f = fdOf(c, c.args.at(0));
                m_flushes.push_back(f == nullptr ? "" : f->inode < 0 ? "folder" : "file");
            }
            if (c.result < 0)
                continue; // failed: changed nothing
            if (apply(c))
                atEachMoment(m_model, "after " + shortLine(c));
        }
    }

private:
    struct Open {
        int inode = -1;    // -1: the folder itself
        std::uint64_t offset = 0;
        bool append = false;
    };

    // The line with its printable bytes shown as text, cut short.
    static std::string shortLine(const Call& c)
    {
        std::string out;
        for (std::size_t i = 0; i < c.line.size(); ++i) {
            if (c.line.compare(i, 2, "\\x") == 0 && i + 3 < c.line.size()) {
                const int value = std::stoi(c.line.substr(i + 2, 2), nullptr, 16);
                if (value >= 0x20 && value < 0x7F && value != '"' && value != '\\') {
                    out += static_cast<char>(value);
                    i += 3;
                    continue;
                }
            }
            out += c.line[i];
        }
        return out.size() > 200 ? out.substr(0, 200) + "..." : out;
    }
    [[noreturn]] static void unmodelled(const Call& c, const std::string& why)
    {
        throw TraceError("the model does not know this change of the folder (" + why + "): " + shortLine(c));
    }

    // The absolute path an argument names, with `dirArg` the directory
    // descriptor's argument (or empty for the working folder).
    std::string resolve(const Call& c, const std::string& dirArg, const std::string& pathArg) const
    {
        std::string path = decodeText(pathArg, c.line);
        if (path.empty() || path[0] != '/') {
            std::string base = m_cwd;
            if (!dirArg.empty() && dirArg != "AT_FDCWD") {
                const auto it = m_paths.find({c.pid, std::stoi(dirArg)});
                if (it == m_paths.end())
                    throw TraceError("a path relative to a folder the trace did not open: " + shortLine(c));
                base = it->second;
            }
            path = base + "/" + path;
        }
        // Lexically: the folder has no links of its own inside.
        std::vector<std::string> parts;
        std::size_t at = 0;
        while (at <= path.size()) {
            std::size_t slash = path.find('/', at);
            if (slash == std::string::npos)
                slash = path.size();
            const std::string part = path.substr(at, slash - at);
            at = slash + 1;
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
                continue;
            }
            parts.push_back(part);
        }
        std::string out;
        for (const std::string& p : parts)
            out += "/" + p;
        return out.empty() ? "/" : out;
    }

    // The name inside the folder, "." for the folder, nothing for elsewhere;
    // a path deeper inside is a change the model does not know.
    std::optional<std::string> inFolder(const std::string& path) const
    {
        if (path == m_root)
            return std::string(".");
        if (path.size() > m_root.size() + 1 && path.compare(0, m_root.size(), m_root) == 0
            && path[m_root.size()] == '/') {
            return path.substr(m_root.size() + 1);
        }
        return std::nullopt;
    }

    std::optional<std::string> nameOf(const Call& c, const std::string& dirArg, const std::string& pathArg) const
    {
        std::optional<std::string> name = inFolder(resolve(c, dirArg, pathArg));
        if (name && name->find('/') != std::string::npos)
            unmodelled(c, "a path inside a subfolder");
        return name;
    }

    const Open* fdOf(const Call& c, const std::string& arg) const
    {
        const auto it = m_fds.find({c.pid, std::stoi(arg)});
        return it == m_fds.end() ? nullptr : &it->second;
    }

    void write(const Call& c, Open& f, std::optional<std::uint64_t> at, Bytes bytes)
    {
        if (f.inode < 0)
            unmodelled(c, "a write to the folder");
        if (bytes.size() < static_cast<std::uint64_t>(c.result))
            throw TraceError("the trace shows fewer bytes than were written: " + shortLine(c));
        bytes.resize(static_cast<std::size_t>(c.result));
        std::uint64_t where = at ? *at : f.offset;
        if (!at && f.append)
            where = m_model.currentBytes(f.inode).size();
        m_model.inodes[static_cast<std::size_t>(f.inode)].pending.push_back({where, std::move(bytes), false});
        if (!at)
            f.offset = where + static_cast<std::uint64_t>(c.result);
    }

    Bytes iovecBytes(const Call& c, const std::string& arg)
    {
        Bytes all;
        std::size_t at = 0;
        while ((at = arg.find("iov_base=", at)) != std::string::npos) {
            at += 9;
            std::size_t end = at + 1;
            while (end < arg.size() && arg[end] != '"')
                end += arg[end] == '\\' ? 2 : 1;
            const Bytes piece = decodeString(arg.substr(at, end + 1 - at), c.line);
            all.insert(all.end(), piece.begin(), piece.end());
            at = end;
        }
        return all;
    }

    void flushFile(int inode)
    {
        Inode& i = m_model.inodes[static_cast<std::size_t>(inode)];
        for (const DataOp& op : i.pending)
            applyDataOp(i.durable, op);
        i.pending.clear();
    }

    void change(EntryOp op) { m_model.pending.push_back(std::move(op)); }

    // Applies one call that succeeded; true if the model changed.
    bool apply(const Call& c)
    {
        const std::string& n = c.name;
        const auto& a = c.args;
        const Entries now = m_model.current();
        const auto inodeOf = [&](const std::string& name) {
            const auto it = now.find(name);
            if (it == now.end())
                unmodelled(c, "a name the model does not hold");
            return it->second;
        };

        if (n == "open" || n == "openat" || n == "creat" || n == "openat2") {
            const bool at = n == "openat" || n == "openat2";
            const std::string path = resolve(c, at ? a[0] : "", a[at ? 1 : 0]);
            m_paths[{c.pid, static_cast<int>(c.result)}] = path;
            m_fds.erase({c.pid, static_cast<int>(c.result)});
            const std::optional<std::string> name = nameOf(c, at ? a[0] : "", a[at ? 1 : 0]);
            if (!name)
                return false;
            if (n == "openat2")
                unmodelled(c, "openat2");
            const std::string flags = n == "creat" ? "O_CREAT|O_TRUNC" : a[at ? 2 : 1];
            const int fd = static_cast<int>(c.result);
            if (*name == ".") {
                m_fds[{c.pid, fd}] = Open{};
                return false;
            }
            if (flags.find("O_TMPFILE") != std::string::npos)
                unmodelled(c, "O_TMPFILE");
            bool changed = false;
            int inode;
            if (now.count(*name) == 0) {
                if (flags.find("O_CREAT") == std::string::npos)
                    unmodelled(c, "an open of a name the model does not hold");
                inode = static_cast<int>(m_model.inodes.size());
                m_model.inodes.push_back({});
                change({{{*name, inode}}, "create " + *name});
                changed = true;
            } else {
                inode = now.at(*name);
                if (flags.find("O_TRUNC") != std::string::npos && m_model.currentBytes(inode).size() != 0) {
                    m_model.inodes[static_cast<std::size_t>(inode)].pending.push_back({0, {}, true});
                    changed = true;
                }
            }
            m_fds[{c.pid, fd}] = Open{inode, 0, flags.find("O_APPEND") != std::string::npos};
            return changed;
        }
        if (n == "close") {
            m_fds.erase({c.pid, std::stoi(a[0])});
            m_paths.erase({c.pid, std::stoi(a[0])});
            return false;
        }
        const bool dupFcntl = n == "fcntl" && a.size() > 1 && a[1].rfind("F_DUPFD", 0) == 0;
        if (n == "dup" || n == "dup2" || n == "dup3" || dupFcntl) {
            const int to = static_cast<int>(c.result);
            m_fds.erase({c.pid, to});
            m_paths.erase({c.pid, to});
            if (const Open* f = fdOf(c, a[0]))
                m_fds[{c.pid, to}] = *f;
            if (const auto it = m_paths.find({c.pid, std::stoi(a[0])}); it != m_paths.end())
                m_paths[{c.pid, to}] = it->second;
            return false;
        }
        if (n == "lseek") {
            if (const auto it = m_fds.find({c.pid, std::stoi(a[0])}); it != m_fds.end())
                it->second.offset = static_cast<std::uint64_t>(c.result);
            return false;
        }
        if (n == "read" || n == "readv") {
            if (const auto it = m_fds.find({c.pid, std::stoi(a[0])}); it != m_fds.end())
                it->second.offset += static_cast<std::uint64_t>(c.result);
            return false;
        }
        if (n == "write" || n == "pwrite64" || n == "writev" || n == "pwritev" || n == "pwritev2") {
            const auto it = m_fds.find({c.pid, std::stoi(a[0])});
            if (it == m_fds.end())
                return false;
            const bool vector = n != "write" && n != "pwrite64";
            std::optional<std::uint64_t> at;
            if (n == "pwrite64" || n == "pwritev" || n == "pwritev2")
                at = std::stoull(a[3]);
            if (n == "pwritev2" && a.size() > 4 && a[4] != "0")
                unmodelled(c, "pwritev2 with flags");
            write(c, it->second, at, vector ? iovecBytes(c, a[1]) : decodeString(a[1], c.line));
            return true;
        }
        if (n == "ftruncate" || n == "truncate") {
            int inode = -1;
            if (n == "truncate") {
                const std::optional<std::string> name = nameOf(c, "", a[0]);
                if (!name)
                    return false;
                inode = inodeOf(*name);
            } else if (const Open* f = fdOf(c, a[0])) {
                inode = f->inode;
            } else {
                return false;
            }
            if (inode < 0)
                unmodelled(c, "the folder truncated");
            m_model.inodes[static_cast<std::size_t>(inode)].pending.push_back({std::stoull(a[1]), {}, true});
            return true;
        }
        if (n == "fsync" || n == "fdatasync") {
            const Open* f = fdOf(c, a[0]);
            if (f == nullptr)
                return false;
            if (f->inode >= 0) {
                flushFile(f->inode);
            } else {
                m_model.durable = now;
                m_model.pending.clear();
            }
            return true;
        }
        if (n == "sync" || n == "syncfs") {
            for (std::size_t i = 0; i < m_model.inodes.size(); ++i)
                flushFile(static_cast<int>(i));
            m_model.durable = now;
            m_model.pending.clear();
            return true;
        }
        if (n == "link" || n == "linkat") {
            const bool at = n == "linkat";
            const std::optional<std::string> from = nameOf(c, at ? a[0] : "", a[at ? 1 : 0]);
            const std::optional<std::string> to = nameOf(c, at ? a[2] : "", a[at ? 3 : 1]);
            if (!to)
                return false;
            if (!from || *from == "." || *to == ".")
                unmodelled(c, "a link from outside the folder");
            change({{{*to, inodeOf(*from)}}, "link " + *to + " to " + *from});
            return true;
        }
        if (n == "rename" || n == "renameat" || n == "renameat2") {
            const bool at = n != "rename";
            const std::optional<std::string> from = nameOf(c, at ? a[0] : "", a[at ? 1 : 0]);
            const std::optional<std::string> to = nameOf(c, at ? a[2] : "", a[at ? 3 : 1]);
            if (!from && !to)
                return false;
            if (!from || !to || *from == "." || *to == ".")
                unmodelled(c, "a rename into or out of the folder");
            const std::string flags = n == "renameat2" ? a[4] : "0";
            if (flags.find("RENAME_WHITEOUT") != std::string::npos)
                unmodelled(c, "RENAME_WHITEOUT");
            if (flags.find("RENAME_EXCHANGE") != std::string::npos) {
                const int ia = inodeOf(*from);
                const int ib = inodeOf(*to);
                change({{{*from, ib}, {*to, ia}}, "exchange " + *from + " and " + *to});
            } else if (*from != *to && inodeOf(*from) != (now.count(*to) ? now.at(*to) : -1)) {
                change({{{*to, inodeOf(*from)}, {*from, -1}}, "rename " + *from + " to " + *to});
            } else {
                return false; // the same file under both names: nothing changes
            }
            return true;
        }
        if (n == "unlink" || n == "unlinkat") {
            const bool at = n == "unlinkat";
            const std::optional<std::string> name = nameOf(c, at ? a[0] : "", a[at ? 1 : 0]);
            if (!name)
                return false;
            if (at && a[2].find("AT_REMOVEDIR") != std::string::npos)
                unmodelled(c, "a subfolder removed");
            (void)inodeOf(*name);
            change({{{*name, -1}}, "unlink " + *name});
            return true;
        }
        if (n == "mkdir" || n == "mkdirat" || n == "rmdir" || n == "symlink" || n == "symlinkat" || n == "mknod"
            || n == "mknodat") {
            const bool at = n.size() > 2 && n.compare(n.size() - 2, 2, "at") == 0;
            const std::size_t pathAt = n.rfind("symlink", 0) == 0 ? (at ? 2 : 1) : (at ? 1 : 0);
            const std::string dirArg = n.rfind("symlink", 0) == 0 ? (at ? a[1] : "") : (at ? a[0] : "");
            if (nameOf(c, dirArg, a[pathAt]))
                unmodelled(c, n);
            return false;
        }
        if (n == "fallocate" || n == "copy_file_range" || n == "sendfile" || n == "sendfile64" || n == "splice"
            || n == "sync_file_range" || n == "vmsplice" || n == "tee") {
            for (std::size_t i = 0; i < a.size() && i < 3; ++i)
                if (!a[i].empty() && std::isdigit(static_cast<unsigned char>(a[i][0])) && fdOf(c, a[i]) != nullptr)
                    unmodelled(c, n);
            return false;
        }
        if (n == "mmap" && a.size() > 4 && a[2].find("PROT_WRITE") != std::string::npos
            && a[3].find("MAP_SHARED") != std::string::npos && a[4] != "-1" && fdOf(c, a[4]) != nullptr) {
            unmodelled(c, "a shared writable mapping");
        }
        return false;
    }

    std::string m_root;
    std::string m_cwd;
    Model m_model;
    std::map<std::pair<int, int>, Open> m_fds;          // descriptors of the folder and its files
    std::map<std::pair<int, int>, std::string> m_paths; // every descriptor opened by a path
    std::vector<std::string> m_flushes;
};

} // namespace crashstates
