// Comparing texts without regard to the case of ASCII letters (names, keys and tokens of the
// protocols and files, which are ASCII). Answers as strcmp: negative, zero or positive.
#pragma once

#include <cctype>
#include <cstddef>

namespace orv {

inline int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// At most the first n characters.
inline int CompareNoCaseN(const char* a, const char* b, std::size_t n) {
    for (; n > 0; --n, ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

}  // namespace orv
