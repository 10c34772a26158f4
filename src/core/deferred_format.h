// Formatting that waits until someone reads the text. A busy writer (the web server logs about
// twenty lines per connection, and almost nobody reads them) packs the arguments of a printf-style
// call into a small byte block, which costs a fraction of formatting them; the reader turns the
// block back into the very text vsnprintf would have made.
//
// The format is kept by pointer, so it must live as long as the block: pass string literals only.
// A call the packer cannot keep exactly (a long double, %n, %m, wide characters, a text too long
// for the block) answers false, and the caller formats at once as before.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace orv {

struct DEFERRED_FORMAT_INFO {
    std::size_t packedSize = 0;  // bytes of the block in use
    bool hasLineFeed = false;    // the text holds a line feed
    // The non-empty pieces of the text when it is split at every line feed and carriage return,
    // counting the first piece as non-empty (a log writes its stamps before the text); 0 when a
    // conversion might write nothing where that decides the count.
    uint32_t pieces = 0;
    bool textCut = false;         // a %s text was cut to the text limit
    std::size_t maxLength = 0;    // the text is at most this long (without cuts)
};

// Packs the arguments of `format` from `arguments` into out[0 .. capacity). Texts of %s are
// copied, each cut to `textLimit` bytes: the caller promises to read no more than that many bytes
// of the result, and a cut that could move other output (a padded text) makes the call answer
// false. `arguments` is consumed either way.
bool PackFormatArguments(const char* format, va_list arguments, unsigned char* out, std::size_t capacity,
                         std::size_t textLimit, DEFERRED_FORMAT_INFO* info);

// Writes the text of a packed call into out (at most size - 1 bytes and a NUL, like snprintf).
// Answers the number of bytes written, without the NUL.
std::size_t FormatPackedArguments(const char* format, const unsigned char* packed, std::size_t packedSize, char* out,
                                  std::size_t size);

}  // namespace orv
