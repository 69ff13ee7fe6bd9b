#include "savegame/header.h"

#include "base/errors.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "savegame/format.h"
#include "savegame/layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace savegame {

SavegameHeader readSavegameHeader(const std::string& path)
{
    std::error_code ec;
    const platform::File file = platform::File::openRead(path, ec);
    if (ec)
        throw base::FileAccessError(base::message(base::Msg::CannotRead, {base::quoted(path), platform::describe(ec)}));
    return readSavegameHeader(file, path);
}

SavegameHeader readSavegameHeader(const platform::File& file, const std::string& path)
{
    // Both texts and the NUL that may end each lie before this offset.
    constexpr std::size_t kHeaderEnd =
        static_cast<std::size_t>(std::max(kTitleOffset + kTitleBuffer, kPlayerNameOffset + kPlayerNameBuffer));
    std::error_code ec;
    const std::uint64_t size = file.size(ec);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderEnd)));
    if (!ec && !bytes.empty())
        ec = file.readAt(0, bytes);
    if (ec)
        throw base::FileAccessError(base::message(base::Msg::CannotRead, {base::quoted(path), platform::describe(ec)}));
    // Every savegame is longer than its header; a shorter file is none.
    if (size < kHeaderEnd)
        throw FormatError(base::message(base::Msg::TooShortForASavegame, {nameOfSource(path), base::arg(size), base::arg(kHeaderEnd)}),
                          static_cast<std::int64_t>(size));
    // Bytes past the end of the file read as NUL, as they do in a load.
    std::array<char, kTitleBuffer> title{};
    std::array<char, kPlayerNameBuffer> player{};
    copyHeaderText(bytes, kTitleOffset, title, base::message(base::Msg::TitleWord), path);
    copyHeaderText(bytes, kPlayerNameOffset, player, base::message(base::Msg::PlayerNameWord), path);
    return {std::string(title.data(), strnlen(title.data(), title.size())),
            std::string(player.data(), strnlen(player.data(), player.size()))};
}

} // namespace savegame
