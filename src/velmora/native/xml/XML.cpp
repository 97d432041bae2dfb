#include "velmora/native/xml/XML.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include "velmora/native/TypeError.h"

namespace velmora::native::xml {

struct XML::Document {
    pugi::xml_document document;
};

namespace {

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
    for (pugi::xml_node node = element; node.type() == pugi::node_element; node = node.parent()) {
        if (pugi::xml_attribute declared = node.attribute(attribute.c_str())) {
            return declared.value();
        }
    }
    return "";
}

std::string elementNamespace(pugi::xml_node element) {
    return namespaceFor(element, prefixOf(element.name()));
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Why a reference ("&...;") at the start of the text is not one that a
// well-formed document may hold without declaring it; "" when it is. Only the
// predefined entities and characters that XML allows may be referred to: a
// document type declaration's entities are not read.
std::string badReference(std::string_view text) {
    const auto end = text.find(';');
    if (end == std::string_view::npos || end == 1) return "A \"&\" that begins no reference";
    const std::string_view name = text.substr(1, end - 1);
    if (name[0] != '#') {
        for (const char* known : {"lt", "gt", "amp", "quot", "apos"}) {
            if (name == known) return "";
        }
        return "Reference to an undeclared entity &" + std::string(name) + ";";
    }
    const bool hex = name.size() > 1 && name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    for (const char c : digits) {
        if (!(hex ? isHexDigit(c) : (c >= '0' && c <= '9'))) {
            code = 0;
            break;
        }
        const auto digit = static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF) break;
    }
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                         (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                         (code >= 0x10000 && code <= 0x10FFFF);
    return allowed && !digits.empty() ? "" : "Reference to a character that XML does not allow";
}

// The first reference in the text or attribute values that badReference
// refuses, with where its text or value begins in `buffer`; read from a
// document parsed in place in `buffer` without resolving references. The
// walk keeps no stack, however deep the elements nest.
std::pair<std::string, std::ptrdiff_t> firstBadReference(const pugi::xml_document& document,
                                                         const char* buffer) {
    const auto check = [&](const char* value) -> std::pair<std::string, std::ptrdiff_t> {
        for (const char* at = std::strchr(value, '&'); at; at = std::strchr(at + 1, '&')) {
            std::string why = badReference(at);
            if (!why.empty()) return {std::move(why), value - buffer};
        }
        return {};
    };
    pugi::xml_node node = document.first_child();
    while (node) {
        // Comments and CDATA hold "&" as it is.
        auto found = node.type() == pugi::node_pcdata ? check(node.value())
                                                      : std::pair<std::string, std::ptrdiff_t>();
        for (pugi::xml_attribute attribute : node.attributes()) {
            if (!found.first.empty()) break;
            found = check(attribute.value());
        }
        if (!found.first.empty()) return found;
        // The next node in document order.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node) node = node.next_sibling();
    }
    return {};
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
        for (pugi::xml_node node = root.next_sibling(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_element) why = "More than one root element";
        }
        at = 0;
    }
    // The reader resolves the references it knows and keeps the others as
    // text; they are found in a second reading that leaves them all as text.
    if (why.empty() && text.find('&') != std::string_view::npos) {
        std::string buffer(text);
        pugi::xml_document unresolved;
        unresolved.load_buffer_inplace(buffer.data(), buffer.size(),
                                       pugi::parse_default & ~pugi::parse_escapes,
                                       pugi::encoding_utf8);
        std::tie(why, at) = firstBadReference(unresolved, buffer.data());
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
                joined += value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
            }
        }
    }
    return joined;
}

std::string XML::attribute(std::string_view name) const {
    for (pugi::xml_attribute attribute : nodeOf(mNode).attributes()) {
        if (name == attribute.name()) return attribute.value();
    }
    return "";
}

}  // namespace velmora::native::xml
