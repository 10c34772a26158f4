#include "platform/plist/plist.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orv::platform::plist {

// ---------------------------------------------------------------------------------------------
// Value

Value::Value() : dict_(std::make_unique<Dict>()) {}
Value::~Value() = default;

Value::Value(const Value& o)
    : kind_(o.kind_), integer_(o.integer_), real_(o.real_), text_(o.text_), data_(o.data_),
      array_(o.array_ ? std::make_unique<Array>(*o.array_) : nullptr),
      dict_(o.dict_ ? std::make_unique<Dict>(*o.dict_) : nullptr) {}

Value::Value(Value&& o) noexcept = default;

Value& Value::operator=(const Value& o) {
    if (this != &o) {
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& o) noexcept = default;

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
    Value r;
    *r.dict_ = std::move(v);
    return r;
}

bool Value::operator==(const Value& o) const {
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Integer:
    case Kind::Boolean:
    case Kind::Date: return integer_ == o.integer_;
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
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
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
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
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
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    std::uint64_t mag = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), mag, base);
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
        out = Value::Integer(mag == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(mag));
    } else if (mag > std::uint64_t(INT64_MAX)) {
        out = Value::Real(double(mag));
    } else {
        out = Value::Integer(std::int64_t(mag));
    }
    return true;
}

bool ParseReal(std::string_view s, Value& out) {
    std::string t(Trim(s));
    if (t.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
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
    if (n != 7 || z != 'Z' || t.size() != 20) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60 || h < 0 || mi < 0 || se < 0) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    out = Value::Date(std::int64_t(timegm(&tm)));
    return true;
}

bool ParseNode(const pugi::xml_node& n, Value& out, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "containers nested too deeply";
        return false;
    }
    std::string_view name = n.name();
    if (name == "dict") {
        Dict dict;
        std::string key;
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
            dict.insert_or_assign(key, std::move(v));
            haveKey = false;
        }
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

bool Parse(std::string_view xml, Value& out, std::string& error) {
    if (xml.empty()) {
        error = "empty file";
        return false;
    }
    pugi::xml_document doc;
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
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void AppendEscaped(std::string& out, std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        std::size_t len = Utf8SequenceLength(s, i, cp);
        bool xmlChar = len != 0 && (cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF));
        if (!xmlChar) {
            out += "\xEF\xBF\xBD";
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
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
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

void WriteDictBody(std::string& out, const Dict& d, int indent);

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

std::string WriteDict(const Dict& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    WriteDictBody(out, root, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace orv::platform::plist
