/*
 * Turns XML text into a tree that owns its strings. pugixml parses the buffer into its own
 * document, then Convert walks that recursively and copies names, values, attributes and children
 * into XmlNode objects. ParseXmlDocument admits elements and comments at the top level, while
 * Convert also admits text and CDATA below it. The tree is built aside and moved to the caller
 * once every node has been converted.
 */
#include "platform/plist/xmltree.h"

#include <pugixml.hpp>

namespace orv::platform::plist {
namespace {

bool Convert(const pugi::xml_node& n, XmlNode& out, int depth, std::string& error) {
    switch (n.type()) {
    case pugi::node_element: out.kind = kXmlElement; out.text = n.name(); break;
    case pugi::node_comment: out.kind = kXmlComment; out.text = n.value(); break;
    case pugi::node_pcdata:
    case pugi::node_cdata: out.kind = kXmlText; out.text = n.value(); break;
    default: return true;
    }
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        out.attributes.emplace_back(a.name(), a.value());
    }
    if (!n.first_child()) return true;
    // The top level is depth 1, so an element at depth 256 is accepted while empty and refused
    // once it has a child. The check also bounds the recursion.
    if (depth >= kMaxXmlDepth) {
        error = "document nested too deeply";
        return false;
    }
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element && c.type() != pugi::node_comment && c.type() != pugi::node_pcdata &&
            c.type() != pugi::node_cdata)
            continue;
        XmlNode child;
        if (!Convert(c, child, depth + 1, error)) return false;
        out.children.push_back(std::move(child));
    }
    return true;
}

}  // namespace

bool ParseXmlDocument(std::string_view xml, XmlDocument& out, std::string& error) {
    // Cleared before any check and filled only at the end, so that each failure path leaves it
    // empty.
    out.children.clear();
    if (xml.empty()) {
        error = "empty document";
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result r =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8);
    if (!r) {
        error = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        return false;
    }
    XmlDocument result;
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element && c.type() != pugi::node_comment) continue;
        XmlNode node;
        if (!Convert(c, node, 1, error)) return false;
        result.children.push_back(std::move(node));
    }
    out = std::move(result);
    return true;
}

}  // namespace orv::platform::plist
