/*
 * Holds property list values as a tagged tree, and reads and writes them as XML. Parse loads a
 * whole document with pugixml and ParseNode turns its elements into Values recursively; Write and
 * WriteDict do the reverse with tabs for indentation. ForEachTopLevelEntry serves large files: an
 * EntryStream pulls one top-level key and value at a time from a StreamReader, which keeps a small
 * moving window of the file. Nested containers met there are collected as text and passed to
 * Parse, and leaf values go through the same ParseInteger, ParseReal, ParseDate and DecodeBase64
 * helpers. The stream is read twice, so it has to be seekable.
 */
#include "platform/plist/plist.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <istream>

namespace orv::platform::plist {

// ---------------------------------------------------------------------------------------------
// Value

Value::Value() : dict_(std::make_unique<Dict>()) {}
Value::~Value() = default;

// Deep copy: the array and dictionary sit behind pointers, so each copy gets containers of its own
// and changing one leaves the other alone.
Value::Value(const Value& o)
    : kind_(o.kind_), integer_(o.integer_), real_(o.real_), text_(o.text_), data_(o.data_),
      array_(o.array_ ? std::make_unique<Array>(*o.array_) : nullptr),
      dict_(o.dict_ ? std::make_unique<Dict>(*o.dict_) : nullptr) {}

// Moving takes the container pointers along but leaves kind_ as it was, so a moved-from array or
// dictionary has nothing behind its kind and should be assigned to or destroyed, not read.
Value::Value(Value&& o) noexcept = default;

Value& Value::operator=(const Value& o) {
    if (this != &o) {
        // The copy is completed before this value changes. That keeps the old value if copying
        // throws, and also works when o lies inside this value's own tree, as when a dictionary is
        // replaced by one of its children.
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& o) noexcept = default;

// The factories start from a default Value, which owns an empty dictionary, and drop that
// dictionary so that the payload matching kind_ is the one that is set.
Value Value::Integer(std::int64_t v) {
    Value r;
    r.kind_ = Kind::Integer;
    r.dict_.reset();
    r.integer_ = v;
    return r;
}

Value Value::Real(double v) {
    Value r;
    r.kind_ = Kind::Real;
    r.dict_.reset();
    r.real_ = v;
    return r;
}

Value Value::String(std::string v) {
    Value r;
    r.kind_ = Kind::String;
    r.dict_.reset();
    r.text_ = std::move(v);
    return r;
}

Value Value::Boolean(bool v) {
    Value r;
    r.kind_ = Kind::Boolean;
    r.dict_.reset();
    // Booleans share integer_ with integers and dates, which lets the comparison treat the three
    // alike.
    r.integer_ = v ? 1 : 0;
    return r;
}

Value Value::Data(std::vector<std::uint8_t> v) {
    Value r;
    r.kind_ = Kind::Data;
    r.dict_.reset();
    r.data_ = std::move(v);
    return r;
}

// The date is kept as seconds since 1970-01-01 UTC, the form ParseDate gets from timegm and
// FormatDate gives to gmtime_r.
Value Value::Date(std::int64_t seconds) {
    Value r;
    r.kind_ = Kind::Date;
    r.dict_.reset();
    r.integer_ = seconds;
    return r;
}

Value Value::MakeArray(Array v) {
    Value r;
    r.kind_ = Kind::Array;
    r.dict_.reset();
    r.array_ = std::make_unique<Array>(std::move(v));
    return r;
}

Value Value::MakeDict(Dict v) {
    // A default Value is already a dictionary with its storage in place, so kind_ needs no change
    // here.
    Value r;
    *r.dict_ = std::move(v);
    return r;
}

bool Value::operator==(const Value& o) const {
    // Kinds are compared first, so Integer(1) and Real(1.0) differ although their numbers agree.
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Integer:
    case Kind::Boolean:
    case Kind::Date: return integer_ == o.integer_;
    // NaN is unequal to itself in floating point; counting two NaNs as equal lets a value holding
    // one compare equal to its copy.
    case Kind::Real: return real_ == o.real_ || (std::isnan(real_) && std::isnan(o.real_));
    case Kind::String: return text_ == o.text_;
    case Kind::Data: return data_ == o.data_;
    case Kind::Array: return *array_ == *o.array_;
    case Kind::Dict: return *dict_ == *o.dict_;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Base64

namespace {

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int B64Index(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string EncodeBase64(const std::vector<std::uint8_t>& in) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes. The bytes 4D 61
        // 6E become 0x4D616E, with indexes 19, 22, 5, 46, written "TWFu".
        std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    // One or two bytes are left over. The absent ones count as zero bits and '=' fills the group:
    // the single byte 4D gives indexes 19 and 16, so "TQ==".
    if (std::size_t rest = in.size() - i; rest > 0) {
        std::uint32_t v = std::uint32_t(in[i]) << 16;
        if (rest == 2) v |= std::uint32_t(in[i + 1]) << 8;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += rest == 2 ? kB64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Gathers six bits a character and emits a byte whenever eight are there. White space is skipped,
// which is what lets the writer break the text into lines. Missing padding is accepted. out is
// replaced on success and left alone on failure.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> result;
    result.reserve(text.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    int pad = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        int v = B64Index(c);
        if (v < 0 || pad > 0) return false;  // a stray character, or data after the padding
        // Bits already emitted stay in acc and are shifted out at the top; at most 12 bits matter
        // at a time, so the unsigned overflow does no harm.
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // For "TQ==", T leaves 6 bits and Q makes 12 with acc = 19 * 64 + 16 = 1232; bits
            // drops to 4 and 1232 >> 4 is 77, the byte 4D.
            result.push_back(std::uint8_t((acc >> bits) & 0xFF));
        }
    }
    if (pad > 2) return false;
    out = std::move(result);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

// The result is a view into the caller's text, so it lives no longer than that text does.
std::string_view Trim(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// The text content of a leaf element: its text and CDATA children joined.
std::string LeafText(const pugi::xml_node& n) {
    std::string s;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
    }
    return s;
}

// Reads an optional sign, then decimal or 0x-prefixed digits, as an unsigned magnitude. The sign
// is put back at the end so that the whole int64 range can be reached. out is written on success
// alone.
bool ParseInteger(std::string_view s, Value& out) {
    s = Trim(s);
    if (s.empty()) return false;
    bool neg = false;
    std::string_view digits = s;
    if (digits.front() == '+' || digits.front() == '-') {
        neg = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short for this test, stays decimal and then fails because the 'x' is left
    // unread.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    std::uint64_t mag = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), mag, base);
    // Tested before the range error: from_chars reads past all matching digits even when the
    // number is too big, so trailing junk is refused at any size.
    if (p != digits.data() + digits.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        // Larger than any 64-bit integer: keep its magnitude as a real rather than fail the file.
        std::string t(s);
        out = Value::Real(std::strtod(t.c_str(), nullptr));
        return true;
    }
    if (ec != std::errc()) return false;
    if (neg) {
        if (mag > std::uint64_t(INT64_MAX) + 1) return false;
        // A magnitude of 2^63 is the one case that cannot be converted to int64 and then negated,
        // so INT64_MIN is named directly.
        out = Value::Integer(mag == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(mag));
    } else if (mag > std::uint64_t(INT64_MAX)) {
        // From 2^63 up to 2^64 - 1 the number fits the magnitude but not a signed integer. It
        // becomes a real, which may round it: 18446744073709551615 turns into 2^64.
        out = Value::Real(double(mag));
    } else {
        out = Value::Integer(std::int64_t(mag));
    }
    return true;
}

bool ParseReal(std::string_view s, Value& out) {
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    std::string t(Trim(s));
    if (t.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5x" is refused here. It does accept
    // "nan", "inf" and "-inf", the words FormatReal writes.
    if (end != t.c_str() + t.size()) return false;
    out = Value::Real(v);
    return true;
}

// ISO 8601 in the form property lists use: YYYY-MM-DDTHH:MM:SSZ (UTC).
bool ParseDate(std::string_view s, Value& out) {
    std::string t(Trim(s));
    int y, mo, d, h = 0, mi = 0, se = 0;
    char z = 0;
    int n = std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &z);
    // The count comes first because y, mo and d have no value when sscanf stops early. The size
    // test refuses shortened fields and trailing text: the full form has 10 + 1 + 8 + 1 = 20
    // characters.
    if (n != 7 || z != 'Z' || t.size() != 20) return false;
    // A second of 60 is let through for leap seconds; timegm carries it into the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60 || h < 0 || mi < 0 || se < 0) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    // timegm takes the fields as UTC whatever the local time zone: 1970-01-02T00:00:00Z gives
    // 86400.
    out = Value::Date(std::int64_t(timegm(&tm)));
    return true;
}

// Turns one element into a Value, calling itself for the children of containers with depth + 1. On
// failure error says why, the first failure ends the whole parse, and out keeps its old value.
bool ParseNode(const pugi::xml_node& n, Value& out, int depth, std::string& error) {
    // The limit bounds the recursion, so a deeply nested document ends in an error and not in an
    // exhausted stack.
    if (depth > kMaxDepth) {
        error = "containers nested too deeply";
        return false;
    }
    std::string_view name = n.name();
    if (name == "dict") {
        Dict dict;
        std::string key;
        // Tells whether the next element must be a value or a key. An empty key is legal, so
        // key.empty() could not serve for this.
        bool haveKey = false;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (!haveKey) {
                if (std::string_view(c.name()) != "key") {
                    error = std::string("expected <key> in <dict>, found <") + c.name() + ">";
                    return false;
                }
                key = LeafText(c);
                haveKey = true;
                continue;
            }
            Value v;
            if (!ParseNode(c, v, depth + 1, error)) return false;
            // A repeated key keeps its last value.
            dict.insert_or_assign(key, std::move(v));
            haveKey = false;
        }
        // The children ended right after a key.
        if (haveKey) {
            error = "key \"" + key + "\" has no value";
            return false;
        }
        out = Value::MakeDict(std::move(dict));
        return true;
    }
    if (name == "array") {
        Array arr;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            Value v;
            if (!ParseNode(c, v, depth + 1, error)) return false;
            arr.push_back(std::move(v));
        }
        out = Value::MakeArray(std::move(arr));
        return true;
    }
    if (name == "string") {
        out = Value::String(LeafText(n));
        return true;
    }
    if (name == "integer") {
        if (ParseInteger(LeafText(n), out)) return true;
        error = "bad integer \"" + LeafText(n) + "\"";
        return false;
    }
    if (name == "real") {
        if (ParseReal(LeafText(n), out)) return true;
        error = "bad real \"" + LeafText(n) + "\"";
        return false;
    }
    if (name == "true" || name == "false") {
        // The element's name is the whole value; content inside it is ignored.
        out = Value::Boolean(name == "true");
        return true;
    }
    if (name == "data") {
        std::vector<std::uint8_t> bytes;
        if (!DecodeBase64(LeafText(n), bytes)) {
            error = "bad base64 in <data>";
            return false;
        }
        out = Value::Data(std::move(bytes));
        return true;
    }
    if (name == "date") {
        if (ParseDate(LeafText(n), out)) return true;
        error = "bad date \"" + LeafText(n) + "\"";
        return false;
    }
    error = std::string("unknown element <") + n.name() + ">";
    return false;
}

}  // namespace

// Reads a whole document held in memory. It needs a <plist> root holding exactly one element,
// which may be of any kind, unlike the streaming reader, which wants a dictionary at the top. out
// is left alone on failure.
bool Parse(std::string_view xml, Value& out, std::string& error) {
    if (xml.empty()) {
        error = "empty file";
        return false;
    }
    pugi::xml_document doc;
    // The option beyond the defaults keeps white space that is an element's sole content, so
    // <string> </string> reads as one space and not as empty. The encoding is fixed to UTF-8
    // whatever the XML declaration says.
    pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(),
                                               pugi::parse_default | pugi::parse_ws_pcdata_single,
                                               pugi::encoding_utf8);
    if (!r) {
        error = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        return false;
    }
    pugi::xml_node root = doc.document_element();
    if (!root || std::string_view(root.name()) != "plist") {
        error = "not a property list (no <plist> root element)";
        return false;
    }
    pugi::xml_node body;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        // Text beside the value is passed over and does not count as a second value.
        if (c.type() != pugi::node_element) continue;
        if (body) {
            error = "more than one value in <plist>";
            return false;
        }
        body = c;
    }
    if (!body) {
        error = "empty <plist>";
        return false;
    }
    Value v;
    if (!ParseNode(body, v, 0, error)) return false;
    out = std::move(v);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Length of the valid UTF-8 sequence at s[i] (1 to 4), or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, std::uint32_t& cp) {
    // Goes through uint8_t because char may be signed, which would upset the comparisons and
    // shifts below.
    auto b = [&](std::size_t k) { return std::uint8_t(s[k]); };
    std::uint8_t c = b(i);
    std::size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid. StreamReader tests for that
    // case itself before calling, as its next chunk may bring the rest.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. It refuses overlong forms: C0
    // 80 decodes to 0, which is below 0x80. Surrogates and values above 0x10FFFF are refused in
    // the same test.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Writes text so that the result is valid UTF-8 and legal XML whatever bytes come in. What cannot
// be written is replaced, so the output may differ from the input but the document still parses.
void AppendEscaped(std::string& out, std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        std::size_t len = Utf8SequenceLength(s, i, cp);
        // XML 1.0 has no way to write most control characters, not even as references, so 0x01 is
        // treated like a broken byte.
        bool xmlChar = len != 0 && (cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF));
        if (!xmlChar) {
            out += "\xEF\xBF\xBD";
            // A valid but forbidden character is passed whole. A broken sequence is passed by one
            // byte, so that good text right behind it is still found.
            i += len ? len : 1;
            continue;
        }
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;  // kept: a raw CR would become LF when read back
        default: out.append(s.substr(i, len));
        }
        i += len;
    }
}

std::string FormatReal(double v) {
    // NaN and the infinities return early; the rule at the end would otherwise turn them into
    // "nan.0" and "inf.0".
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double, and takes no notice of the locale.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, ec == std::errc() ? p : buf);
    // Keep a decimal point or exponent so that every reader takes it as a real.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

std::string FormatDate(std::int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Declared ahead because WriteNode and WriteDictBody call each other for nested dictionaries.
void WriteDictBody(std::string& out, const Dict& d, int indent);

// Writes one value with its indentation and a closing newline. Children go one level deeper, so
// the layout follows from indent alone.
void WriteNode(std::string& out, const Value& v, int indent) {
    auto pad = [&](int n) { out.append(std::size_t(n), '\t'); };
    pad(indent);
    switch (v.kind()) {
    case Kind::Integer: out += "<integer>" + std::to_string(v.integer()) + "</integer>\n"; break;
    case Kind::Real: out += "<real>" + FormatReal(v.real()) + "</real>\n"; break;
    case Kind::Boolean: out += v.boolean() ? "<true/>\n" : "<false/>\n"; break;
    case Kind::Date: out += "<date>" + FormatDate(v.integer()) + "</date>\n"; break;
    case Kind::String:
        out += "<string>";
        AppendEscaped(out, v.text());
        out += "</string>\n";
        break;
    case Kind::Data: {
        out += "<data>\n";
        std::string b64 = EncodeBase64(v.data());
        // 68 is a multiple of four, so a full line holds 17 whole groups, or 51 bytes. The tabs
        // and newlines are skipped again by DecodeBase64.
        for (std::size_t i = 0; i < b64.size(); i += 68) {
            pad(indent);
            out += b64.substr(i, 68);
            out += '\n';
        }
        pad(indent);
        out += "</data>\n";
        break;
    }
    case Kind::Array:
        if (v.array().empty()) {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const Value& c : v.array()) WriteNode(out, c, indent + 1);
        pad(indent);
        out += "</array>\n";
        break;
    case Kind::Dict: WriteDictBody(out, v.dict(), indent); break;
    }
}

// Writes "<dict>...</dict>"; the caller has written the indentation of the opening line.
void WriteDictBody(std::string& out, const Dict& d, int indent) {
    if (d.empty()) {
        out += "<dict/>\n";
        return;
    }
    out += "<dict>\n";
    // Entries come out in Dict's own iteration order.
    for (const auto& [k, c] : d) {
        out.append(std::size_t(indent + 1), '\t');
        out += "<key>";
        AppendEscaped(out, k);
        out += "</key>\n";
        WriteNode(out, c, indent + 1);
    }
    out.append(std::size_t(indent), '\t');
    out += "</dict>\n";
}

}  // namespace

std::string Write(const Value& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    WriteNode(out, root, 0);
    out += "</plist>\n";
    return out;
}

// Gives the same text as Write for a dictionary, without first wrapping root in a Value.
std::string WriteDict(const Dict& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    WriteDictBody(out, root, 0);
    out += "</plist>\n";
    return out;
}


// ---------------------------------------------------------------------------------------------
// Reading a large file one top-level entry at a time

namespace {

// Items (a tag, a key, one value with its markup) longer than this are refused: only a damaged
// or hostile file has them, and the point of reading in pieces is a bounded footprint.
constexpr std::size_t kMaxStreamItem = 8u << 20;
// Bytes asked of the stream at a time (from a buffer on the stack).
constexpr std::size_t kStreamChunk = 16u << 10;

// A window onto the stream: buf_ holds bytes read, pos_ is the current position in it and
// consumed_ counts the bytes already dropped from its front. Positions given out are relative to
// the current one and survive further reading. Views do not: a call that may read (Ensure, AtEnd,
// StartsWith, Find, SkipSpace) can move the buffer under them.
class StreamReader {
public:
    explicit StreamReader(std::istream& in) : in_(in) {}

    // Bytes still waiting in carry_ are the start of an unfinished sequence, so the answer holds
    // once reading has stopped.
    bool utf8Valid() const { return utf8Valid_ && carry_.empty(); }
    std::uint64_t offset() const { return consumed_ + pos_; }

    // Makes at least n bytes from the current position available, unless the file ends first.
    bool Ensure(std::size_t n) {
        while (buf_.size() - pos_ < n) {
            if (!ReadChunk()) return false;
        }
        return true;
    }
    bool AtEnd() { return !Ensure(1); }
    // The caller must have made k + 1 bytes available with Ensure first; there is no check here.
    char At(std::size_t k) const { return buf_[pos_ + k]; }
    // Near the end of the file too few bytes may be left; that means "no", not an error.
    bool StartsWith(std::string_view s) { return Ensure(s.size()) && std::string_view(buf_).substr(pos_, s.size()) == s; }
    // n must not exceed what is available. With pos_ beyond the buffer, the unsigned buf_.size() -
    // pos_ would wrap round to a huge number.
    void Skip(std::size_t n) { pos_ += n; }
    // Offset of `needle` from the current position, reading on as needed; npos when the file
    // ends first or the item grows past the limit.
    std::size_t Find(std::string_view needle) {
        std::size_t searched = 0;  // from the current position: reading on may move the buffer
        for (;;) {
            const std::size_t at = buf_.find(needle, pos_ + searched);
            if (at != std::string::npos) return at - pos_;
            const std::size_t available = buf_.size() - pos_;
            // This bounds the memory: without it a missing end marker would pull the rest of the
            // file into buf_.
            if (available > kMaxStreamItem) return std::string::npos;
            // The needle may straddle two chunks, so its length less one is searched again. For
            // "-->" with 100 bytes available the next search starts at 98.
            searched = available >= needle.size() ? available - needle.size() + 1 : 0;
            if (!ReadChunk()) return std::string::npos;
        }
    }
    std::string_view View(std::size_t n) const { return std::string_view(buf_).substr(pos_, n); }
    void SkipSpace() {
        for (;;) {
            if (!Ensure(1)) return;
            const char c = At(0);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++pos_;
        }
    }

private:
    bool ReadChunk() {
        if (eof_) return false;
        // Drop what was consumed before growing, so the buffer holds one item and a chunk.
        if (pos_ > 0 && pos_ >= buf_.size() / 2) {
            buf_.erase(0, pos_);
            consumed_ += pos_;
            pos_ = 0;
        }
        // The buffer grows by what was read, never by a whole zero-filled chunk: a small file
        // costs a small buffer, and the read that finds the end costs nothing.
        char chunk[kStreamChunk];
        in_.read(chunk, static_cast<std::streamsize>(sizeof chunk));
        // A short read at the end of the file sets the stream's fail bit but still delivers its
        // bytes, so the count decides and not the stream's state. The following read then delivers
        // none.
        const std::size_t got = static_cast<std::size_t>(in_.gcount());
        if (got == 0) {
            eof_ = true;
            return false;
        }
        const std::size_t old = buf_.size();
        buf_.append(chunk, got);
        CheckUtf8(std::string_view(buf_).substr(old, got));
        return true;
    }
    // The file's bytes are checked as they arrive; a sequence cut by a chunk's end waits for
    // the next one.
    void CheckUtf8(std::string_view chunk) {
        // One broken sequence settles the matter for the whole file, so later chunks are not
        // looked at.
        if (!utf8Valid_) return;
        // Declared outside the block below because s may point into it for the rest of the
        // function.
        std::string joined;
        std::string_view s = chunk;
        if (!carry_.empty()) {
            joined = carry_ + std::string(chunk);
            s = joined;
            carry_.clear();
        }
        std::size_t i = 0;
        while (i < s.size()) {
            const auto c = static_cast<std::uint8_t>(s[i]);
            if (c < 0x80) {
                ++i;
                continue;
            }
            // The length the lead byte announces, or 0 for a byte that cannot start a sequence;
            // that one falls through to the full test and fails there.
            const std::size_t want = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (want != 0 && i + want > s.size()) {
                // At most three bytes are kept. If a chunk ends with C3 and the next begins with
                // A9, the two are joined and checked as one character.
                carry_ = std::string(s.substr(i));
                return;
            }
            std::uint32_t cp = 0;
            const std::size_t len = Utf8SequenceLength(s, i, cp);
            if (len == 0) {
                utf8Valid_ = false;
                return;
            }
            i += len;
        }
    }

    // The stream belongs to the caller and must outlive this reader.
    std::istream& in_;
    std::string buf_;
    std::size_t pos_ = 0;
    std::uint64_t consumed_ = 0;
    bool eof_ = false;
    bool utf8Valid_ = true;
    std::string carry_;
};

// The caller has ruled out surrogates and values above 0x10FFFF. U+20AC takes the third branch and
// gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Character data as XML reads it: entities replaced, line ends made "\n".
bool AppendCharacterData(std::string& out, std::string_view raw, std::string& error) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            out += '\n';
            // "\r\n" becomes a single "\n", as does a lone "\r". A carriage return written as
            // &#13; is not touched by this, which is why AppendEscaped uses that form.
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            continue;
        }
        if (c != '&') {
            out += c;
            continue;
        }
        const std::size_t semi = raw.find(';', i);
        // Bounds the search for the ';' so that a stray '&' does not take a long stretch of text
        // for a name. At most 11 characters may stand between the two.
        if (semi == std::string_view::npos || semi - i > 12) {
            error = "bad entity in text";
            return false;
        }
        const std::string_view name = raw.substr(i + 1, semi - i - 1);
        if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            // "&#x;" leaves no digits and "&#12z;" leaves one unread; both are refused, as are
            // zero and code points UTF-8 may not carry.
            if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || cp == 0 ||
                cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                error = "bad character reference in text";
                return false;
            }
            AppendUtf8(out, cp);
        } else {
            error = "unknown entity &" + std::string(name) + ";";
            return false;
        }
        // The loop's own step then moves past the ';'.
        i = semi;
    }
    return true;
}

// A small forward parser for a <plist> holding one dictionary. Prolog, OpenTag, SkipMisc, Leaf and
// Container each leave the reader just behind what they took, while TagAt looks ahead and takes
// nothing. An object does one Run, since the reader cannot go back.
class EntryStream {
public:
    EntryStream(std::istream& in, std::string (*legacyText)(std::string_view)) : r_(in), legacyText_(legacyText) {}

    // Walks the top-level entries and passes each to entry. With a null entry the same checks are
    // made and nothing is handed out. Repeated keys are handed out each time they occur, whereas
    // Parse keeps the last.
    bool Run(const std::function<bool(const std::string&, const Value&)>* entry, std::string& error) {
        // Set before anything else, because Fail and Leaf write through it.
        error_ = &error;
        if (!Prolog()) return false;
        if (!OpenTag("plist", true)) return false;
        SkipMisc();
        if (r_.StartsWith("<dict/>")) {
            r_.Skip(7);
        } else {
            // A mismatch leaves the reader in front of the tag, so the same tag can then show
            // whether <plist> was empty or held some other value.
            if (!OpenTag("dict", false)) return Fail(r_.StartsWith("</plist") ? "empty <plist>" : "the top level is not a dictionary");
            for (;;) {
                SkipMisc();
                if (r_.StartsWith("</dict")) {
                    if (!SkipTag()) return false;
                    break;
                }
                std::string key, keyTag;
                if (!r_.StartsWith("<key")) return Fail("expected <key> in <dict>");
                if (!Leaf(&key, &keyTag)) return false;
                // The test above matches a prefix and would let <keys> through; the full name is
                // known once Leaf has read the tag.
                if (keyTag != "key") return Fail("expected <key> in <dict>, found <" + keyTag + ">");
                SkipMisc();
                if (r_.StartsWith("</dict")) return Fail("key \"" + key + "\" has no value");
                Value value;
                if (!ReadValue(value)) return false;
                // The callback ends the walk by returning false. That counts as success, and the
                // rest of the file stays unread.
                if (entry && !(*entry)(key, value)) return true;  // the reader has what it wants
            }
        }
        SkipMisc();
        // The walk ends at the closing tag; what follows it is not examined.
        if (!r_.StartsWith("</plist")) return Fail("more than one value in <plist>");
        return true;
    }
    bool utf8Valid() const { return r_.utf8Valid(); }

private:
    // Adds the reader's current offset to the reason and returns false, so callers can write
    // "return Fail(...)". The offset is counted from where this reader started.
    bool Fail(const std::string& why) {
        *error_ = why + " at offset " + std::to_string(r_.offset());
        return false;
    }
    // Comments, processing instructions and white space between elements.
    void SkipMisc() {
        for (;;) {
            r_.SkipSpace();
            if (r_.StartsWith("<!--")) {
                const std::size_t end = r_.Find("-->");
                // An unterminated comment is left in place: the caller then finds "<!--" where it
                // expects a tag and fails there.
                if (end == std::string::npos) return;
                r_.Skip(end + 3);
            } else if (r_.StartsWith("<?")) {
                const std::size_t end = r_.Find("?>");
                if (end == std::string::npos) return;
                r_.Skip(end + 2);
            } else {
                return;
            }
        }
    }
    bool Prolog() {
        if (r_.StartsWith("\xEF\xBB\xBF")) r_.Skip(3);  // a byte-order mark
        for (;;) {
            SkipMisc();
            if (!r_.StartsWith("<!DOCTYPE")) break;
            const std::size_t close = r_.Find(">");
            // close remains usable although this search may read on, as both are offsets from the
            // current position.
            const std::size_t subset = r_.Find("[");
            std::size_t end = close;
            // A '[' before the first '>' opens an internal subset, whose declarations have '>' of
            // their own, so the end is then "]>".
            if (subset != std::string::npos && (close == std::string::npos || subset < close)) {
                end = r_.Find("]>");
                // Find gives the place of ']'; one further is the '>', as in the plain case, so
                // the same Skip serves both.
                if (end != std::string::npos) ++end;
            }
            if (end == std::string::npos) return Fail("unterminated <!DOCTYPE>");
            r_.Skip(end + 1);
        }
        if (r_.AtEnd()) return Fail("empty file");
        return true;
    }
    // The name of the tag at the current position ("<name ...>"), and its length up to '>'.
    bool TagAt(std::string& name, std::size_t& length, bool& empty) {
        if (!r_.StartsWith("<")) return Fail("expected an element");
        const std::size_t end = r_.Find(">");
        if (end == std::string::npos) return Fail("unterminated tag");
        const std::string_view tag = r_.View(end + 1);
        // Starting at 2 steps over the slash of an end tag, but the name is cut from 1 and keeps
        // it: </key> is named "/key", while <key/> is named "key".
        std::size_t n = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
        while (n < tag.size() && tag[n] != ' ' && tag[n] != '\t' && tag[n] != '\n' && tag[n] != '\r' && tag[n] != '/' &&
               tag[n] != '>')
            ++n;
        // Copied, because the view dies with the next read.
        name = std::string(tag.substr(1, n - 1));
        length = end + 1;
        empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        return true;
    }
    bool OpenTag(const char* want, bool allowAttributes) {
        std::string name;
        std::size_t length = 0;
        bool empty = false;
        if (!TagAt(name, length, empty)) return false;
        if (name != want) {
            if (std::string_view(want) == "plist") return Fail("not a property list (no <plist> root element)");
            return false;
        }
        // A bare tag is its name and two brackets, so <dict> must have length 4 + 2 = 6; an
        // attribute or a space makes it longer.
        if (empty || (!allowAttributes && length != name.size() + 2)) return false;
        r_.Skip(length);
        return true;
    }
    bool SkipTag() {
        const std::size_t end = r_.Find(">");
        if (end == std::string::npos) return Fail("unterminated tag");
        r_.Skip(end + 1);
        return true;
    }
    // A leaf element's text: character data, CDATA sections and comments up to its end tag.
    bool Leaf(std::string* text, std::string* nameOut = nullptr) {
        std::string name;
        std::size_t length = 0;
        bool empty = false;
        if (!TagAt(name, length, empty)) return false;
        r_.Skip(length);
        if (nameOut) *nameOut = name;
        // <string/> has no end tag to look for, and text stays as the caller passed it.
        if (empty) return true;
        for (;;) {
            const std::size_t lt = r_.Find("<");
            if (lt == std::string::npos) return Fail("unterminated <" + name + ">");
            // AppendCharacterData leaves its reason in *error_ and Fail adds the offset. Passing
            // *error_ itself works because Fail builds the new string before assigning it.
            if (text && !AppendCharacterData(*text, r_.View(lt), *error_)) return Fail(*error_);
            r_.Skip(lt);
            if (r_.StartsWith("<![CDATA[")) {
                r_.Skip(9);
                const std::size_t end = r_.Find("]]>");
                if (end == std::string::npos) return Fail("unterminated CDATA");
                // CDATA is taken literally, so an "&amp;" in it stays five characters.
                if (text) text->append(r_.View(end));
                r_.Skip(end + 3);
            } else if (r_.StartsWith("<!--")) {
                const std::size_t end = r_.Find("-->");
                if (end == std::string::npos) return Fail("unterminated comment");
                r_.Skip(end + 3);
            } else if (r_.StartsWith("</")) {
                std::string endName;
                std::size_t endLength = 0;
                bool unused = false;
                if (!TagAt(endName, endLength, unused)) return false;
                // TagAt keeps the slash in an end tag's name, hence the "/" in front of name.
                if (endName != "/" + name) return Fail("<" + name + "> closed by <" + endName + ">");
                r_.Skip(endLength);
                // The conversion waits until the pieces are joined, so it sees the element's whole
                // text in one call.
                if (text && legacyText_) *text = legacyText_(*text);
                return true;
            } else {
                return Fail("element inside <" + name + ">");
            }
            // Find limits a single piece; this limits the sum, which many short CDATA sections or
            // comments could otherwise drive up.
            if (text && text->size() > kMaxStreamItem) return Fail("text too long");
        }
    }
    bool ReadValue(Value& out) {
        std::string name;
        std::size_t length = 0;
        bool empty = false;
        // A look ahead: the tag is still unread when Container or Leaf takes over, and each skips
        // it itself.
        if (!TagAt(name, length, empty)) return false;
        if (name == "dict" || name == "array") return Container(out, length, empty);
        std::string text;
        if (!Leaf(&text)) return false;
        if (name == "string") {
            out = Value::String(std::move(text));
        } else if (name == "integer") {
            if (!ParseInteger(text, out)) return Fail("bad integer \"" + text + "\"");
        } else if (name == "real") {
            if (!ParseReal(text, out)) return Fail("bad real \"" + text + "\"");
        } else if (name == "true" || name == "false") {
            out = Value::Boolean(name == "true");
        } else if (name == "data") {
            std::vector<std::uint8_t> bytes;
            if (!DecodeBase64(text, bytes)) return Fail("bad base64 in <data>");
            out = Value::Data(std::move(bytes));
        } else if (name == "date") {
            if (!ParseDate(text, out)) return Fail("bad date \"" + text + "\"");
        } else {
            return Fail("unknown element <" + name + ">");
        }
        return true;
    }
    // A nested dictionary or array comes whole: its markup is collected and parsed as a tree.
    bool Container(Value& out, std::size_t firstTag, bool empty) {
        // Copied at once, since the view would not survive the reading below.
        std::string raw(r_.View(firstTag));
        r_.Skip(firstTag);
        // An empty <dict/> or <array/> is complete with its first tag, so the loop does not run.
        int depth = empty ? 0 : 1;
        while (depth > 0) {
            const std::size_t lt = r_.Find("<");
            if (lt == std::string::npos) return Fail("unterminated container");
            raw.append(r_.View(lt));
            r_.Skip(lt);
            std::size_t end;
            // CDATA and comments are passed whole, because a '<' or '>' in them is not a tag and
            // would upset the depth.
            if (r_.StartsWith("<![CDATA[")) {
                end = r_.Find("]]>");
                // Find gives the first character of "]]>"; two further is its '>', which the
                // shared end + 1 below relies on.
                if (end != std::string::npos) end += 2;
            } else if (r_.StartsWith("<!--")) {
                end = r_.Find("-->");
                if (end != std::string::npos) end += 2;
            } else {
                end = r_.Find(">");
                if (end != std::string::npos) {
                    const std::string_view tag = r_.View(end + 1);
                    // Elements of every name are counted: <dict><key>a</key></dict> goes 1, 2, 1,
                    // 0. Whether the names match is left to Parse.
                    if (tag.size() > 1 && tag[1] == '/') --depth;
                    else if (tag[tag.size() - 2] != '/' && tag[1] != '!' && tag[1] != '?') ++depth;
                }
            }
            if (end == std::string::npos) return Fail("unterminated container");
            raw.append(r_.View(end + 1));
            r_.Skip(end + 1);
            if (raw.size() > kMaxStreamItem) return Fail("nested value too long");
        }
        // Unlike leaf text, this is converted with its markup and before parsing, because Parse
        // takes its input as UTF-8.
        if (legacyText_) raw = legacyText_(raw);
        std::string error;
        // Parse insists on a <plist> root, so one is put round the value. The nesting depth
        // therefore starts again at 0 for each top-level value.
        if (!Parse("<plist>" + raw + "</plist>", out, error)) return Fail(error);
        return true;
    }

    StreamReader r_;
    std::string (*legacyText_)(std::string_view);
    std::string* error_ = nullptr;
};

}  // namespace

bool ForEachTopLevelEntry(std::istream& in, const std::function<bool(const std::string&, const Value&)>& entry,
                          std::string& error, std::string (*legacyText)(std::string_view)) {
    // First the whole file is checked (well formed, and whether it is UTF-8), so that a damaged
    // file hands out no entry at all; then it is read again and each entry handed out.
    const std::istream::pos_type start = in.tellg();
    bool utf8 = true;
    {
        // No conversion in this pass: its purpose is the structure and the UTF-8 verdict on the
        // bytes as they stand.
        EntryStream check(in, nullptr);
        if (!check.Run(nullptr, error)) return false;
        utf8 = check.utf8Valid();
    }
    // Reaching the end of the file leaves the stream in a failed state, in which seekg would do
    // nothing.
    in.clear();
    in.seekg(start);
    if (!in) {
        error = "the file cannot be read a second time";
        return false;
    }
    // Text that is already UTF-8 must not be converted again, so legacyText is used just when the
    // first pass found bytes that are not.
    EntryStream read(in, utf8 ? nullptr : legacyText);
    return read.Run(&entry, error);
}

}  // namespace orv::platform::plist
