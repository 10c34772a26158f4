// XML property lists: a small value tree and a codec for the standard XML form, so that
// preference files stay readable by any outside property-list tool.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform::plist {

enum class Kind { Integer, Real, String, Boolean, Data, Date, Array, Dict };

class Value;
using Array = std::vector<Value>;
using Dict = std::map<std::string, Value, std::less<>>;

// One node of a property list. Leaves hold their own value; containers own their children.
// Copies are deep.
class Value {
public:
    Value();  // an empty dictionary
    ~Value();
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    static Value Integer(std::int64_t v);
    static Value Real(double v);
    static Value String(std::string v);
    static Value Boolean(bool v);
    static Value Data(std::vector<std::uint8_t> v);
    static Value Date(std::int64_t secondsSinceUnixEpoch);
    static Value MakeArray(Array v = {});
    static Value MakeDict(Dict v = {});

    Kind kind() const { return kind_; }
    bool is(Kind k) const { return kind_ == k; }

    std::int64_t integer() const { return integer_; }   // Integer; Date: seconds since 1970
    double real() const { return real_; }
    bool boolean() const { return integer_ != 0; }
    const std::string& text() const { return text_; }
    const std::vector<std::uint8_t>& data() const { return data_; }
    const Array& array() const { return *array_; }
    Array& array() { return *array_; }
    const Dict& dict() const { return *dict_; }
    Dict& dict() { return *dict_; }

    bool operator==(const Value& other) const;

private:
    Kind kind_ = Kind::Dict;
    std::int64_t integer_ = 0;
    double real_ = 0;
    std::string text_;
    std::vector<std::uint8_t> data_;
    std::unique_ptr<Array> array_;
    std::unique_ptr<Dict> dict_;
};

// Containers nested deeper than this are refused by the parser (they would only come from a
// damaged or hostile file).
constexpr int kMaxDepth = 256;

// Parses an XML property list. On failure returns false and puts a one-line reason into
// `error`; `out` is then left as it was.
bool Parse(std::string_view xml, Value& out, std::string& error);

// Writes a standard XML property list (declaration, plist root, tab-indented body, final
// line end). Texts that are not valid UTF-8 and characters XML 1.0 cannot carry are written as
// U+FFFD so that the file always parses again.
std::string Write(const Value& root);
// The same for a dictionary at the top, without copying it into a Value first.
std::string WriteDict(const Dict& root);

// Reads an XML property list whose top level is a dictionary one entry at a time, without the
// whole tree in memory (a show's preset file holds hundreds of thousands of keys): `entry` gets
// each top-level key and its value (a nested container comes whole) and answers false to stop.
// The file is first checked whole, so a damaged file hands out no entry; false then, with the
// reason in `error`. A file that is not valid UTF-8 has its texts passed through `legacyText`
// (when given) before they are handed out.
bool ForEachTopLevelEntry(std::istream& in, const std::function<bool(const std::string&, const Value&)>& entry,
                          std::string& error, std::string (*legacyText)(std::string_view) = nullptr);

// Base64 of the property-list data elements, exposed for tests and other codecs.
std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace orv::platform::plist
