/*
 * Reads the games table of Lutris's SQLite database into plain records. The path becomes a URI so
 * that the file can be opened read-only and immutable, and the rows are then copied out one by
 * one. SQLite errors leave as LauncherFileError, and the handles are owned by smart pointers, so a
 * throw at any step releases them.
 */
#include "discovery/lutrisdatabase.h"

#include "base/messages.h"
#include "discovery/launcherfiles.h"

#include <sqlite3.h>

#include <memory>

namespace discovery {
namespace {

// A path as a file: URI, every byte that could end or change the path
// ('?', '#', '%', blanks, non-ASCII) percent-encoded.
std::string fileUri(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        // Where char is signed, a non-ASCII byte would be negative and its shifted value a wrong
        // index. As unsigned, 0xC3 gives "%C3"; a blank gives "%20".
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '/' || c == '-' || c == '_'
            || c == '.' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[u >> 4];
            uri += kHex[u & 15];
        }
    }
    // Tells SQLite the file will not change, so it takes no locks and looks for no journal. It
    // works only with SQLITE_OPEN_URI.
    return uri + "?immutable=1";
}

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// A null message becomes an empty one, since the argument is turned into text.
[[noreturn]] void fail(const char* words)
{
    throw LauncherFileError(base::message(base::Msg::ReaderNoRows, {words != nullptr ? words : ""}));
}

} // namespace

std::vector<LutrisGame> readLutrisDatabase(const std::string& file)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(fileUri(file).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // SQLite usually hands back a handle even when opening fails. Owning it before the check frees
    // it on that path and keeps its message readable; without a handle the code alone is
    // described.
    const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    if (opened != SQLITE_OK)
        fail(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(opened));
    // No text or blob the reader could be made to hold is larger than this.
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxReaderText) + 1);
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT name, slug, configpath, directory, runner FROM games ORDER BY rowid", -1,
                           &rawStatement, nullptr)
        != SQLITE_OK)
        fail(sqlite3_errmsg(db.get()));
    // Declared after db and so destroyed before it: the statement is finalized while its
    // connection is still open.
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(rawStatement);
    std::vector<LutrisGame> games;
    for (;;) {
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            fail(sqlite3_errmsg(db.get()));
        // At the limit the rows read so far are returned; this is not an error.
        if (games.size() >= kMaxReaderValues)
            break;
        bool fits = true;
        const auto text = [&](int column) {
            // The text is fetched before its size, so the size is that of the UTF-8 form. SQLite
            // owns the bytes only until the next step, hence the copy; a NULL column gives an
            // empty string.
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column));
            fits = fits && size <= kMaxReaderText;
            return bytes == nullptr || size > kMaxReaderText ? std::string() : std::string(bytes, size);
        };
        // Braces evaluate left to right, and fits gathers the verdict of all five columns. One
        // oversized column drops its row while the reading goes on.
        LutrisGame game{text(0), text(1), text(2), text(3), text(4)};
        if (fits)
            games.push_back(std::move(game));
    }
    return games;
}

} // namespace discovery
