// Texts inside comma-separated show-file lines.
//
// A text is written as it is, cut to its maximum length at a character boundary; an absent or
// empty text is written as "*". A text that would not read back as written (it holds a comma
// or a line break, it begins with "*", or it begins with the escape mark itself) is written
// with the escape mark "\~" in front and its backslashes, commas and line breaks escaped
// ("\\", "\c", "\n", "\r"). Texts without these characters keep the plain form, so lines of
// older shows read as before.
#pragma once

#include <cstddef>
#include <string>

namespace orv {

std::string EncodeTextField(const char* text, std::size_t maxBytes);
// The text of a field (the "*" of an absent text is the caller's to test first: a written text
// that begins with "*" always carries the escape mark, so a lone "*" is always the empty text).
std::string DecodeTextField(const char* field);

}  // namespace orv
