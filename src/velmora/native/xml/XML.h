// An element of a parsed XML document, as far as the host's readers need
// one: its local name, its namespace, its child elements by namespace and
// name, and its text. Elements keep their document alive.
//
//   auto root = native::xml::XML::parse(descriptorText);
//   auto windows = root->children("initialWindow", root->namespaceURI());
//   windows.children("depthAndStencil", root->namespaceURI()).text();   // "true", or ""
//   root->attribute("version");   // the attribute's text, or ""
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "velmora/native/Object.h"
#include "velmora/native/xml/XMLList.h"

namespace velmora::native::xml {

class XML : public Object {
public:
    // The root element of a document. Text that is not one well-formed
    // document with a root element raises TypeError 1090, whose message tells
    // what is wrong and at which byte (for a reference, where its text or
    // attribute value begins). References may name the predefined entities
    // (lt, gt, amp, quot, apos) and characters that XML allows; any other
    // entity counts as undeclared, since document type declarations are not
    // read.
    static std::shared_ptr<XML> parse(std::string_view text);

    std::string qualifiedClassName() const override { return "XML"; }

    // The name without its prefix.
    std::string localName() const;
    // The element's namespace: the URI that its prefix, or the default
    // namespace when it has none, is bound to by the nearest xmlns
    // declaration on it or its ancestors; "" when none is.
    std::string namespaceURI() const;
    // The child elements with that local name in that namespace, in order.
    XMLList children(std::string_view localName, std::string_view namespaceURI) const;
    // The text (without white space around it) and CDATA directly inside
    // the element, joined.
    std::string text() const;
    // The value of the attribute with this name, as written in the element
    // (a prefix is part of the name), entities resolved; "" when the element
    // has no such attribute.
    std::string attribute(std::string_view name) const;
    std::string toString() const override { return text(); }

    struct Document;  // the parsed document, shared by its elements

private:
    XML(std::shared_ptr<const Document> document, const void* node)
        : mDocument(std::move(document)), mNode(node) {}

    std::shared_ptr<const Document> mDocument;
    const void* mNode;  // the element, inside mDocument
};

}  // namespace velmora::native::xml
