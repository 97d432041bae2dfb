/*
 * Gives read access to a pugixml tree through small handles. parse loads the text and returns a
 * handle to its single root; children makes further handles that share the same document, which
 * keeps the nodes they point to alive. Names are split at the colon, and a prefix is resolved to
 * its URI on each query by walking up the ancestors.
 */
#include "native/xml/XML.h"

#include <pugixml.hpp>

#include "native/TypeError.h"

namespace native::xml {

struct XML::Document {
    pugi::xml_document document;
};

namespace {

// Turns the untyped pointer a handle stores back into a pugixml node; it stays valid only while
// the owning document lives.
pugi::xml_node nodeOf(const void* node) {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(node)));
}

std::string_view prefixOf(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view localOf(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The URI bound to a prefix ("" for the default namespace) at this element.
std::string namespaceFor(pugi::xml_node element, std::string_view prefix) {
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    // The nearest declaration wins, so an inner xmlns overrides an outer one. The walk ends at the
    // document node, which is not an element.
    for (pugi::xml_node node = element; node.type() == pugi::node_element; node = node.parent()) {
        if (pugi::xml_attribute declared = node.attribute(attribute.c_str())) {
            return declared.value();
        }
    }
    // An undeclared prefix also ends here, so it looks the same as no namespace.
    return "";
}

std::string elementNamespace(pugi::xml_node element) {
    return namespaceFor(element, prefixOf(element.name()));
}

}  // namespace

std::shared_ptr<XML> XML::parse(std::string_view text) {
    auto document = std::make_shared<Document>();
    const pugi::xml_parse_result result = document->document.load_buffer(
        text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node root = document->document.document_element();
    std::string why;
    std::ptrdiff_t at = result.offset;
    if (!result) {
        why = result.description();
    } else if (!root) {
        why = "No document element found";
    } else {
        // document_element gives the first top-level element, so a second one can only be among
        // its later siblings.
        for (pugi::xml_node node = root.next_sibling(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_element) why = "More than one root element";
        }
        at = 0;
    }
    if (!why.empty()) {
        throw TypeError("Error #1090: XML parser failure: element is malformed (" + why +
                            " at byte " + std::to_string(at) + ").",
                        1090);
    }
    return std::shared_ptr<XML>(new XML(std::move(document), root.internal_object()));
}

std::string XML::localName() const {
    return std::string(localOf(nodeOf(mNode).name()));
}

std::string XML::namespaceURI() const {
    return elementNamespace(nodeOf(mNode));
}

XMLList XML::children(std::string_view localName, std::string_view namespaceURI) const {
    std::vector<std::shared_ptr<XML>> found;
    for (pugi::xml_node child : nodeOf(mNode).children()) {
        // The prefix itself is not compared: a:item and b:item both match "item" when their
        // prefixes are bound to the requested URI.
        if (child.type() != pugi::node_element || localOf(child.name()) != localName) continue;
        if (elementNamespace(child) != namespaceURI) continue;
        found.push_back(std::shared_ptr<XML>(new XML(mDocument, child.internal_object())));
    }
    return XMLList(std::move(found));
}

std::string XML::text() const {
    std::string joined;
    for (pugi::xml_node child : nodeOf(mNode).children()) {
        if (child.type() == pugi::node_cdata) joined += child.value();
        // White space around text is not part of it, as the host reads XML.
        if (child.type() == pugi::node_pcdata) {
            const std::string_view value = child.value();
            const auto first = value.find_first_not_of(" \t\r\n");
            if (first != std::string_view::npos) {
                // For " a b " first is 1 and the last match is 3, so three characters are kept,
                // inner space included. CDATA above is joined untrimmed.
                joined += value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
            }
        }
    }
    return joined;
}

// Matches the full name, prefix included; a missing attribute and an empty one both give "".
std::string XML::attribute(std::string_view name) const {
    for (pugi::xml_attribute attribute : nodeOf(mNode).attributes()) {
        if (name == attribute.name()) return attribute.value();
    }
    return "";
}

}  // namespace native::xml
