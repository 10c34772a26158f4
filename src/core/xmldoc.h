// XML documents kept in numbered preference files: an owner reads its document by path
// search while the store holds it (owner message 7), writes it as text through the store's
// write stream (owner message 8, saved through a temporary file and a rename), or has every
// node and attribute walked through a callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "core/attrkeys.h"
#include "core/prefs.h"

namespace orv {

// Put before a level's index: select the element whose "index" attribute equals the value.
constexpr int32_t XML_INDEX_BY_ATTRIBUTE = 0x54573894;
// At the first level only: the first root node of that name (the same as index 0).
constexpr int32_t XML_INDEX_SKIP_ROOT_COMMENTS = 0x58345920;

// Size of the escaping buffer of EscapeXMLStringOutput, terminator included.
constexpr std::size_t kXmlEscapeBufferSize = 16384;
// Longest found value, terminator not counted.
constexpr std::size_t kXmlMaxValueLength = 16382;

// Owner message numbers.
enum : short { kXmlOwnerRead = 7, kXmlOwnerWrite = 8 };

// The owner's numbered-message function: message 7 (read the document now in row) or 8 (write
// the document to row->writeStream).
using XmlOwnerMessages = long (*)(short message, APP_PREFS_FILES* row);

// One level of a search path: an element name and the index of the element among those of
// that name, or (by attribute) the value of its "index" attribute.
struct XmlPathArg {
    const char* name = nullptr;
    int32_t index = 0;
    bool byAttribute = false;
};
inline XmlPathArg XmlByAttribute(const char* name, int32_t value) { return {name, value, true}; }

struct XML_SEARCH_LEVEL {
    std::string name;
    int32_t index = 0;
    bool byAttribute = false;
};

struct XML_SEARCH_PATH {
    std::array<XML_SEARCH_LEVEL, kXmlTreeLevels> levels;
    int count = 0;
    std::string value;  // UTF-8, at most kXmlMaxValueLength bytes
};

// Where a found value goes; fill the member the type code uses (see FindXMLParamVA_ARG).
struct XmlParamOut {
    std::optional<std::string>* text = nullptr;         // code 1
    char* buffer = nullptr;                              // code 2
    std::size_t maxLength = 0;                           // code 2
    uint32_t* u32 = nullptr;                             // codes 3, 10
    int32_t* i32 = nullptr;                              // codes 4, 7
    double* real = nullptr;                              // codes 5, 6
    AttributeKeysAccessor accessor = nullptr;            // codes 7, 8
    const PREFS_ATTRIBUTE_KEY_VALUE** keyRow = nullptr;  // code 8
};
inline XmlParamOut XmlOutNewText(std::optional<std::string>* p) { XmlParamOut o; o.text = p; return o; }
inline XmlParamOut XmlOutBuffer(char* b, std::size_t n) { XmlParamOut o; o.buffer = b; o.maxLength = n; return o; }
inline XmlParamOut XmlOutUnsigned(uint32_t* p) { XmlParamOut o; o.u32 = p; return o; }
inline XmlParamOut XmlOutSigned(int32_t* p) { XmlParamOut o; o.i32 = p; return o; }
inline XmlParamOut XmlOutDouble(double* p) { XmlParamOut o; o.real = p; return o; }
inline XmlParamOut XmlOutKeyValue(AttributeKeysAccessor a, int32_t* p) { XmlParamOut o; o.accessor = a; o.i32 = p; return o; }
inline XmlParamOut XmlOutKeyRow(AttributeKeysAccessor a, const PREFS_ATTRIBUTE_KEY_VALUE** p) {
    XmlParamOut o; o.accessor = a; o.keyRow = p; return o;
}
inline XmlParamOut XmlOutBoolean(uint32_t* p) { XmlParamOut o; o.u32 = p; return o; }

// A row of a caller's key table and of its attribute table.
struct XML_ATTRIBUTE_KEY {
    const char* keyText = nullptr;
    int32_t value = 0;
    intptr_t callerWord = 0;
};

struct XML_ATTRIBUTE_DESCRIPTOR {
    const char* path = nullptr;  // element names and the attribute name joined by "/"
    intptr_t callerWord = 0;
    int32_t conversionType = 0;  // 1 text copy, 3 decimal, 7 key table, 9 four-character code
    const XML_ATTRIBUTE_KEY* keys = nullptr;
    int32_t keyCount = 0;
};

// options bit 0: debug printing; bit 1: keep the parsed tree in the row after the call.
void LoadXMLPrefs(long ignored, long options, APP_PREFS_INDEX id, XmlOwnerMessages ownerMessages);
// True when the file was opened and the owner was asked to write (message 8).
bool SaveXMLPrefs(long ignored, long ignored2, APP_PREFS_INDEX id, XmlOwnerMessages ownerMessages);
// Parses the file, keeps the tree in the row and walks it. False when the file could not be
// read or parsed, or is nested deeper than the walk state's ten levels (then nothing is walked).
bool LoadXMLFile(APP_PREFS_INDEX id, XmlAttributeCallback attributeCallback);
// Walks `children` at state->currentLevel. False (and nothing below is visited) where the
// document goes deeper than the ten levels of the state.
bool WalkChildTree(XML_TREE_LEVEL_PATH* state, const std::vector<platform::plist::XmlNode>& children);

// Searches the document held by the row and converts the found text by typeCode:
// 0, 9, 11 presence; 1 new text copy (no value for an empty text); 2 buffer of maxLength;
// 3 unsigned and 4 signed numbers in C notation; 5, 6 real; 7 value of the accessor's row whose
// key text equals the text (unchanged when none); 8 that row; 10 boolean table ("ON", "YES" ...).
// Returns whether the path was found.
bool FindXMLParamVA_ARG(APP_PREFS_FILES* row, std::initializer_list<XmlPathArg> path, int typeCode,
                        const XmlParamOut& out = {});

// Conversions of a found text. destination: 1 std::optional<std::string>*, 3 uint32_t*,
// 4 int32_t*, 5 float*, 6 double*, 7 int32_t*, 8 const PREFS_ATTRIBUTE_KEY_VALUE**, 9 int32_t*.
bool GetAttributeValueFromXML(int typeCode, AttributeKeysAccessor accessor, const char* text, void* destination);
// destination by conversion type: 1 std::optional<std::string>*, 3, 7 and 9 int32_t*.
bool GetXmlAttributeValue(const XML_ATTRIBUTE_DESCRIPTOR* descriptor, const char* text, void* destination);

int32_t GetXMLPathChildCount(const XML_TREE_LEVEL_PATH* state, int first, int depth, const char* path);
int32_t GetXMLPathChildIndex(const XML_TREE_LEVEL_PATH* state, int first, int depth, const char* path);
int GetXmlAttributeIndex(const XML_ATTRIBUTE_DESCRIPTOR* descriptors, int16_t count, int first,
                         const XML_TREE_LEVEL_PATH* state, const char* attributeName);

// Escapes text into buffer (kXmlEscapeBufferSize bytes) and returns buffer. mode 0: & < > ' "
// as entities; 1: the same escaped twice; 2: only &; other: a plain copy. A text that is not
// valid UTF-8 is converted from Mac OS Roman first; a result that does not fit leaves the
// buffer empty.
const char* EscapeXMLStringOutput(char* buffer, const char* text, int mode);

// The debug walk callback: prints the levels, then name='value'.
void DefaultProcessAttributes(XML_TREE_LEVEL_PATH* state, const char* name, const char* value);

// Four characters packed as signed bytes, most significant first.
int32_t FourCharCodeFromText(const char* text);

}  // namespace orv
