#pragma once
// A loaded savegame for the tests: the module state, an in-memory sheet that
// starts as the window's does, and a progress counter.

#include "tests/fixtures/savegamebuilder.h"
#include "tests/fixtures/session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace testing_support {

using fixtures::CountingProgress;

struct Session : fixtures::Session {
    sheet::NumberField& field(const char* name) { return *sheet.find(name); }
    std::string text(const char* name) { return field(name).text(); }
    // What a user does who types `typed` into an emptied field and leaves it.
    void type(const char* name, const char* typed) { ASSERT_TRUE(sheet::typeAndLeave(field(name), typed)) << name; }
    std::vector<std::uint8_t> image() const
    {
        const auto b = globals.FileImage.bytes();
        return {b.begin(), b.end()};
    }
};

// The file bytes expected after a save: `original` with single bytes changed
// and zero blocks inserted before the given old offsets.
inline fixtures::Bytes expectedFile(fixtures::Bytes original, const std::map<std::size_t, std::uint8_t>& changed,
                                    const std::map<std::size_t, std::size_t>& insertedBefore)
{
    for (const auto& [at, value] : changed)
        original.at(at) = value;
    for (auto it = insertedBefore.rbegin(); it != insertedBefore.rend(); ++it)
        original.insert(original.begin() + static_cast<std::ptrdiff_t>(it->first), it->second, 0);
    return original;
}

} // namespace testing_support
