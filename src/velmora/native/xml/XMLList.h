// An ordered list of XML elements, as a query gives it.
//
//   XMLList windows = root->children("initialWindow", ns);
//   windows.length(); windows.at(0); windows.text();
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::native::xml {

class XML;

class XMLList {
public:
    XMLList() = default;
    explicit XMLList(std::vector<std::shared_ptr<XML>> elements) : mElements(std::move(elements)) {}

    std::size_t length() const { return mElements.size(); }
    // The element at an index below length(); others are a RangeError.
    const std::shared_ptr<XML>& at(std::size_t index) const;
    // The matching children of every element, in order.
    XMLList children(std::string_view localName, std::string_view namespaceURI) const;
    // The elements' texts joined; "" for an empty list.
    std::string text() const;

private:
    std::vector<std::shared_ptr<XML>> mElements;
};

}  // namespace velmora::native::xml
