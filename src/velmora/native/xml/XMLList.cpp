/*
 * Extends the queries of a single XML element to a list: children and text ask each element in
 * turn and join the answers in list order.
 */
#include "velmora/native/xml/XMLList.h"

#include "velmora/native/RangeError.h"
#include "velmora/native/xml/XML.h"

namespace velmora::native::xml {

const std::shared_ptr<XML>& XMLList::at(std::size_t index) const {
    if (index >= mElements.size()) {
        throw RangeError("XML list index " + std::to_string(index) + " is beyond the length " +
                         std::to_string(mElements.size()));
    }
    // The reference points into this list's own storage, so it must not outlive the list.
    return mElements[index];
}

XMLList XMLList::children(std::string_view localName, std::string_view namespaceURI) const {
    std::vector<std::shared_ptr<XML>> found;
    // Nothing removes duplicates: an element listed twice contributes its children twice.
    for (const auto& element : mElements) {
        XMLList own = element->children(localName, namespaceURI);
        found.insert(found.end(), own.mElements.begin(), own.mElements.end());
    }
    return XMLList(std::move(found));
}

std::string XMLList::text() const {
    std::string joined;
    for (const auto& element : mElements)
        joined += element->text();
    return joined;
}

}  // namespace velmora::native::xml
