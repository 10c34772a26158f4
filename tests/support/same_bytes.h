// Two read-backs of one RGBA picture compared byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvtest {

// Success when `seen` holds the bytes of `want`; else how many bytes differ and the first pixel
// (x, y) of a `width`-pixel-wide picture where they do.
inline ::testing::AssertionResult SameBytes(const std::vector<uint8_t>& seen, const std::vector<uint8_t>& want,
                                            int width) {
    if (seen.size() != want.size())
        return ::testing::AssertionFailure() << seen.size() << " bytes read, " << want.size() << " wanted";
    size_t differing = 0, first = seen.size();
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i] != want[i]) {
            ++differing;
            if (first == seen.size()) first = i;
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    const size_t w = static_cast<size_t>(width);
    return ::testing::AssertionFailure() << differing << " bytes differ, the first at pixel " << first / 4 % w << ", "
                                         << first / 4 / w;
}

}  // namespace orvtest
