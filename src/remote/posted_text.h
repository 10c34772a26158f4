// What the text-editing forms store from a posted field, and how their files are kept: shared by
// the configuration scripts, the keyframe texts, the donor text and the file editors.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace orv {

// The value of a posted field as stored: a browser's text/plain form body carries the text as
// typed ("+" and "%" are text there), other bodies are URL-decoded; the one line break that
// separates the value from the end of the body is dropped and CRLF line breaks become LF, so
// posting a page back unchanged changes nothing.
std::string PostedFieldText(std::string_view value);

// "<application folder>/<name>" for one of the fixed file names of these forms; empty when the
// folder is unknown or the name would lead out of it.
std::string ApplicationFilePath(const char* name);
// Writes through a temporary file renamed over the old one; false (the old file kept) on failure.
bool WriteApplicationFile(const char* name, std::string_view text);
// Reads a whole file of the application folder when it is at most `limit` bytes. False for a
// missing, unreadable or larger file (a larger file is logged and left alone).
bool ReadApplicationFile(const char* name, std::string* text, size_t limit);
// A text written into a page: HTML-escaped, so a text area shows (and posts back) the text itself.
void WriteEscapedToStream(std::FILE* stream, std::string_view text);

}  // namespace orv
