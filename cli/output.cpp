/*
 * Turns messages, warnings, JSON values and times into text for the two standard streams, and on
 * Windows replaces the buffers of those streams. Text written to std::cout or std::cerr there
 * gathers as UTF-8 in a ConsoleBuffer, whose sync decides at each flush whether it leaves as
 * UTF-16, as UTF-8 or in a code page. useConsole has to come before keepOutputUtf8, which acts on
 * the buffer that useConsole installs. finishOutput belongs after the last print, since it flushes
 * standard output and turns a failed stream into an exit status.
 */
#include "output.h"

#include "base/messages.h"
#include "base/text.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "savegame/format.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string_view>

#ifdef _WIN32
#include "platform/win32.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <optional>
#include <streambuf>
#include <string_view>
#endif

namespace cli {
namespace {

#ifdef _WIN32
// The code page a program in the console reads a file or pipe in (`type`,
// `more`, `findstr`): the console's output code page where this process has
// a console, whether or not its output goes there; UTF-8 where it has none.
UINT redirectedCodePage()
{
    // CONOUT$ names the console's own screen buffer, so the open succeeds even while standard
    // output is redirected, and fails where the process has no console.
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return CP_UTF8;
    ::CloseHandle(console);
    const UINT codePage = ::GetConsoleOutputCP();
    // GetConsoleOutputCP reports failure as 0, which must not be passed on as a code page.
    return codePage != 0 ? codePage : CP_UTF8;
}

// UTF-16 in `codePage`; a letter it lacks becomes '?', and the arrow of
// "5 → 10" becomes "->".
std::string inCodePage(std::wstring wide, UINT codePage)
{
    // Converts in two passes, the first only to measure. A size of 0 for text that is not empty
    // means the call was refused, for instance because the code page takes no flags, and gives
    // nullopt; empty text is a valid empty result.
    const auto convert = [codePage](const std::wstring& text, DWORD flags, const char* fallback, BOOL* usedFallback) {
        const int units = static_cast<int>(text.size());
        const int size = ::WideCharToMultiByte(codePage, flags, text.data(), units, nullptr, 0, fallback, usedFallback);
        std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
        if (size > 0)
            ::WideCharToMultiByte(codePage, flags, text.data(), units, bytes.data(), size, fallback, nullptr);
        return size > 0 || text.empty() ? std::optional<std::string>(bytes) : std::nullopt;
    };
    // The arrow is tried alone to learn whether the code page has it. Without WC_NO_BEST_FIT_CHARS
    // the system could put a similar character in its place and report nothing lacking.
    BOOL arrowLacking = FALSE;
    if (wide.find(L'\u2192') != std::wstring::npos && convert(L"\u2192", WC_NO_BEST_FIT_CHARS, "?", &arrowLacking)
        && arrowLacking) {
        // The search goes on two units further, past the "->" just put in.
        for (std::size_t at = wide.find(L'\u2192'); at != std::wstring::npos; at = wide.find(L'\u2192', at + 2))
            wide.replace(at, 1, L"->");
    }
    // Some code pages take neither flags nor a replacement character.
    if (auto bytes = convert(wide, WC_NO_BEST_FIT_CHARS, "?", nullptr))
        return *bytes;
    return convert(wide, 0, nullptr, nullptr).value_or(std::string());
}

std::wstring utf16Of(std::string_view utf8)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text never reaches it.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(units, 0)), L'\0');
    if (units > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

// A stream buffer that writes to a console in UTF-16 (WriteConsoleW) and to
// a file or pipe in the code page the console's programs read it in (UTF-8
// where there is no console, or where it is kept so, as JSON is). A
// character cut between two flushes waits for its last bytes.
class ConsoleBuffer final : public std::streambuf {
public:
    // No put area is set up, so each single character arrives in overflow and each block in
    // xsputn, and m_pending is the only store. The handle is borrowed and never closed here.
    explicit ConsoleBuffer(HANDLE handle) : m_handle(handle) {}

    void keepUtf8() { m_codePage = CP_UTF8; }

protected:
    int_type overflow(int_type c) override
    {
        // An overflow with eof carries no character and is only a request to flush.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        m_pending += traits_type::to_char_type(c);
        // A line goes out when its newline arrives as a single character; otherwise text waits for
        // 4096 bytes or an explicit flush.
        if (c == '\n' || m_pending.size() >= 4096)
            return sync() == 0 ? c : traits_type::eof();
        return c;
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        m_pending.append(s, static_cast<std::size_t>(n));
        if (m_pending.size() >= 4096 && sync() != 0)
            return 0;
        return n;
    }

    // Sends what is pending and returns 0, or -1 on a failed write, which makes the stream go bad.
    // The kind of target is asked anew at each flush, by whether GetConsoleMode accepts the
    // handle.
    int sync() override
    {
        if (m_pending.empty())
            return 0;
        DWORD mode = 0;
        const bool console = ::GetConsoleMode(m_handle, &mode) != 0;
        // Looked up once and then kept. A code page already set by keepUtf8 is left alone, so that
        // call wins if it comes before the first redirected write.
        if (!console && !m_codePage)
            m_codePage = redirectedCodePage();
        // UTF-8 passes through byte for byte, so a character cut at the end needs no holding back
        // here.
        if (!console && m_codePage == CP_UTF8) {
            const bool written = writeBytes(m_pending);
            m_pending.clear();
            return written ? 0 : -1;
        }
        // Whole characters only: a sequence cut at the end waits.
        std::size_t whole = m_pending.size();
        // Looks back over at most three bytes for the last lead byte. With E2 86 at the end, 86 is
        // a continuation byte and E2 at back 2 announces 3 bytes, so both stay pending; once 92
        // follows, the length 3 no longer exceeds back 3 and the arrow goes out.
        for (std::size_t back = 1; back <= 3 && back <= m_pending.size(); ++back) {
            const auto byte = static_cast<unsigned char>(m_pending[m_pending.size() - back]);
            if ((byte & 0xC0u) != 0x80u) {
                const std::size_t length = byte >= 0xF0u ? 4 : byte >= 0xE0u ? 3 : byte >= 0xC0u ? 2 : 1;
                if (length > back)
                    whole = m_pending.size() - back;
                break;
            }
        }
        const std::string_view ready = std::string_view(m_pending).substr(0, whole);
        const bool written = console ? writeConsole(ready) : writeBytes(inCodePage(utf16Of(ready), *m_codePage));
        // Erased only now, because `ready` is a view into m_pending. The text is dropped after a
        // failed write too, so it is not sent twice.
        m_pending.erase(0, whole);
        return written ? 0 : -1;
    }

private:
    bool writeBytes(std::string_view bytes)
    {
        while (!bytes.empty()) {
            DWORD done = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
            // A write may take only part of the chunk, and the loop goes on with the rest; one
            // that takes nothing counts as failure, or the loop would never end.
            if (::WriteFile(m_handle, bytes.data(), chunk, &done, nullptr) == 0 || done == 0)
                return false;
            bytes.remove_prefix(done);
        }
        return true;
    }

    bool writeConsole(std::string_view utf8)
    {
        const std::wstring wide = utf16Of(utf8);
        std::wstring_view left(wide);
        while (!left.empty()) {
            DWORD done = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 8192));
            if (::WriteConsoleW(m_handle, left.data(), chunk, &done, nullptr) == 0 || done == 0)
                return false;
            left.remove_prefix(done);
        }
        return true;
    }

    HANDLE m_handle;
    std::optional<UINT> m_codePage; // for a file or pipe; found at the first write there
    std::string m_pending;
};

// Null until useConsole has run. It gives keepOutputUtf8 the buffer by its own type, which
// std::cout does not offer.
ConsoleBuffer* standardOutput = nullptr;
#endif

std::string withFile(const std::string& message, const std::string& file)
{
    return message.find(file) == std::string::npos ? base::quoted(file) + ": " + message : message;
}

} // namespace

std::string printable(const std::string& text)
{
    return base::printable(text);
}

std::string paddedTo(const std::string& text, std::size_t width)
{
    std::size_t letters = 0;
    // Counts sequences instead of bytes: "Grün" has 5 bytes but 4 letters, so a width of 6 adds
    // two blanks. The minimum step of 1 keeps the loop moving whatever length is reported.
    for (std::size_t i = 0; i < text.size(); ++letters)
        i += std::max<std::size_t>(base::utf8SequenceLength(std::string_view(text).substr(i)), 1);
    return letters >= width ? text : text + std::string(width - letters, ' ');
}

std::string messageOf(const base::Error& e)
{
    return savegame::describeError(e);
}

std::string localTime(std::time_t t)
{
    const std::tm local = platform::localCalendar(t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

std::string jsonText(const nlohmann::ordered_json& j)
{
    // Indented by two, with letters beyond ASCII written as they are. The library's default
    // handler would throw on invalid UTF-8 instead of replacing it.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json number(long double v)
{
    // 5.0 becomes 5 and 2.5 stays 2.5. The bound lies below 2^53, so a whole number within it is
    // also exact for readers that hold numbers as doubles; infinity and NaN fail the test and go
    // on as doubles.
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15L)
        return static_cast<std::int64_t>(v);
    return static_cast<double>(v);
}

int fail(const std::string& message, const std::string& file)
{
    std::cerr << "duskmoor-save: " << printable(withFile(message, file)) << '\n';
    return kFailed;
}

int usage(const std::string& message)
{
    std::cerr << "duskmoor-save: " << printable(message) << '\n';
    return kUsage;
}

void warn(const std::string& warning)
{
    if (!warning.empty())
        std::cerr << "duskmoor-save: " << base::message(base::Msg::CliWarning) << ": " << printable(warning) << '\n';
}

// Writes the message as it stands, unlike fail, usage and warn, so a caller quoting a file name or
// savegame text passes it through printable first.
void note(const std::string& message)
{
    std::cerr << "duskmoor-save: " << message << '\n';
}

void useConsole()
{
#ifdef _WIN32
    // Never freed: the streams are flushed through them after main returns.
    std::cout.flush();
    std::cerr.flush();
    // The old buffers were flushed first, so that text printed before the switch stays ahead of
    // what follows.
    standardOutput = new ConsoleBuffer(::GetStdHandle(STD_OUTPUT_HANDLE));
    std::cout.rdbuf(standardOutput);
    std::cerr.rdbuf(new ConsoleBuffer(::GetStdHandle(STD_ERROR_HANDLE)));
    // Standard error is written at once, as it is unbuffered elsewhere.
    std::cerr.setf(std::ios::unitbuf);
#endif
}

void keepOutputUtf8()
{
#ifdef _WIN32
    if (standardOutput != nullptr) {
        // What is still pending was printed before the change, so it leaves under the former rule.
        std::cout.flush();
        standardOutput->keepUtf8();
    }
#endif
}

std::vector<std::string> argumentsOf(int argc, char** argv)
{
#ifdef _WIN32
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                              &::LocalFree);
    // The two lists must agree in length; otherwise, or if the system's split failed, argv is used
    // as it came.
    if (wide && count == argc) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) {
            const wchar_t* w = wide.get()[i];
            arguments.push_back(base::utf16ToUtf8(
                std::u16string_view(reinterpret_cast<const char16_t*>(w), std::wcslen(w))));
        }
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

int finishOutput(int code, bool saved)
{
    std::cout.flush();
    if (std::cout)
        return code;
    // Read straight after the flush, before the calls that build the message can change errno. At
    // 0 the message gives no reason.
    const int error = errno;
    std::cerr << "duskmoor-save: " << base::message(base::Msg::CliCannotWriteOutput)
              << (error != 0 ? ": " + platform::describe({error, std::generic_category()}) : std::string())
              << (saved ? " (" + base::message(base::Msg::CliSavegameWasSaved) + ")" : std::string()) << '\n';
    return kFailed;
}

} // namespace cli
