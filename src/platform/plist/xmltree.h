// A read-only XML document tree for owners that read their own XML files by path search or by
// walking every node. Node kinds use the classic tree codes the owners test for.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::platform::plist {

enum XmlNodeKind : int {
    kXmlElement = 2,
    kXmlComment = 5,
    kXmlText = 6,
    kXmlEntityReference = 10,
    kXmlWhitespace = 12
};

struct XmlNode {
    int kind = kXmlElement;
    std::string text;  // element name, comment or text content (entities already decoded)
    std::vector<std::pair<std::string, std::string>> attributes;  // in document order
    std::vector<XmlNode> children;
};

// The document's top-level nodes (comments and the root element).
struct XmlDocument {
    std::vector<XmlNode> children;
};

// Documents nested deeper than this are refused.
constexpr int kMaxXmlDepth = 256;

// Parses a document. On a syntax error returns false with a one-line reason in `error`
// and leaves `out` empty.
bool ParseXmlDocument(std::string_view xml, XmlDocument& out, std::string& error);

}  // namespace orv::platform::plist
