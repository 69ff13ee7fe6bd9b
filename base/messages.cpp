/*
 * Builds the message text for an id in the language in use. The language sits in one atomic, which
 * message() without a language reads on each call; the overload it calls then takes the
 * catalogue's text and fills in the arguments.
 */
#include "base/messages.h"

#include <atomic>

namespace base {

// Each catalogue, in its own file.
std::string_view englishText(Msg id);
std::string_view germanText(Msg id);

namespace {

std::atomic<Language> g_language{Language::English};

} // namespace

void setLanguage(Language language)
{
    g_language.store(language, std::memory_order_relaxed);
}

Language language()
{
    return g_language.load(std::memory_order_relaxed);
}

std::string_view catalogueText(Language language, Msg id)
{
    return language == Language::German ? germanText(id) : englishText(id);
}

std::string message(Language language, Msg id, std::initializer_list<std::string_view> args)
{
    const std::string_view text = catalogueText(language, id);
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
        // Only one digit from 1 to 9 between braces counts: {2} takes the argument at index 1,
        // while {10} is copied as it stands. Inserted arguments are not scanned again, so braces
        // in a file name stay.
        if (close != std::string_view::npos && close == i + 2 && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out += *(args.begin() + n);
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string message(Msg id, std::initializer_list<std::string_view> args)
{
    return message(language(), id, args);
}

} // namespace base
