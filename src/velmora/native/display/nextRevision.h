// A fresh stamp from one process-wide counter that only grows. Display
// objects, their graphics and bitmaps take one whenever what they show
// changes, so a renderer that kept the stamps it drew can tell, without
// comparing content, whether anything changed since.
//
//   mRevision = native::display::nextRevision();
#pragma once

#include <cstdint>

namespace velmora::native::display {

std::uint64_t nextRevision();

}  // namespace velmora::native::display
