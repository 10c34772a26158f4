// Text encodings. Texts are UTF-8 in memory and in every file we write. Files written by the
// older releases of the program (show files, presets, preference texts, label markers) are
// Mac OS Roman; a file that is not valid UTF-8 is read as Mac OS Roman and converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// UTF-16 surrogates, nothing above U+10FFFF. An empty text is valid.
bool IsValidUtf8(std::string_view text);

// True when every byte is below 0x80 (such a text reads the same in both encodings).
bool IsAscii(std::string_view text);

// Mac OS Roman bytes to UTF-8. Every byte has a mapping, so this never fails.
std::string MacRomanToUtf8(std::string_view text);

// UTF-8 to Mac OS Roman, for peers and files that still expect the old encoding. Characters
// with no Mac OS Roman form, and malformed bytes, become `replacement`.
std::string Utf8ToMacRoman(std::string_view text, char replacement = '?');

// The text of a file or a peer as UTF-8: returned as it is when it is valid UTF-8, otherwise
// read as Mac OS Roman and converted.
std::string TextToUtf8(std::string_view text);

// The Unicode code point of one Mac OS Roman byte.
char32_t MacRomanToCodePoint(unsigned char byte);

// The Mac OS Roman byte of a code point; false when it has none.
bool CodePointToMacRoman(char32_t codePoint, unsigned char* byte);

// The longest prefix of `text`, at most `maxBytes` bytes long, that does not end inside a
// UTF-8 sequence. Used to cut texts into fixed buffers without leaving half a character.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

// Copies `text` into `buffer` of `size` bytes, cut at a character boundary when too long,
// always zero-terminated (nothing is written when size is 0). Returns the bytes copied.
std::size_t CopyUtf8Truncated(char* buffer, std::size_t size, std::string_view text);

}  // namespace orv
