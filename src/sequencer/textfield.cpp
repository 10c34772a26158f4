/*
 * Turns a text into one comma-free field of a show line and back. The encoder picks the plain or
 * the escaped form, and the decoder tells them apart by the two-byte mark alone.
 */
#include "sequencer/textfield.h"

#include <cstring>

#include "core/textcodec.h"

namespace orv {
namespace {
constexpr const char* kEscapeMark = "\\~";
}

std::string EncodeTextField(const char* text, std::size_t maxBytes) {
    if (text == nullptr || text[0] == '\0')
        return "*";
    std::string_view t(text);
    // The cut comes first, so a comma past the limit forces no escaping. The limit counts
    // unescaped bytes: "a,b" is 3 bytes but is written as the 6 bytes \~a\cb.
    t = t.substr(0, Utf8PrefixLength(t, maxBytes));
    const bool plain = t.find_first_of(",\r\n") == std::string_view::npos && t[0] != '*' &&
                       t.substr(0, 2) != kEscapeMark;
    if (plain)
        return std::string(t);
    std::string out = kEscapeMark;
    for (char c : t) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case ',': out += "\\c"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string DecodeTextField(const char* field) {
    if (field == nullptr)
        return {};
    if (std::strncmp(field, kEscapeMark, 2) != 0)
        return field;
    std::string out;
    for (const char* p = field + 2; *p != '\0'; ++p) {
        // A backslash that ends the field has nothing to escape and is kept.
        if (*p != '\\' || p[1] == '\0') {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
            case 'c': out += ','; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            // Covers the doubled backslash; an unknown escape yields its own character.
            default: out += *p; break;
        }
    }
    return out;
}

}  // namespace orv
