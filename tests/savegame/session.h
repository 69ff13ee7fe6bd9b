#pragma once
// What the savegame tests share: the tests' session and the file a save is
// expected to write.

#include "tests/fixtures/savegamebuilder.h"
#include "tests/fixtures/session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace testing_support {

using fixtures::CountingProgress;
using fixtures::TestSession;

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
