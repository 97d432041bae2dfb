#include "velmora/filters/FragmentFilter.h"

#include "velmora/filters/FragmentFilterMode.h"
#include "velmora/utils/AbstractMethodError.h"

namespace velmora::filters {

FragmentFilter::FragmentFilter() : mMode(FragmentFilterMode::REPLACE) {}

FragmentFilter::~FragmentFilter() = default;

void FragmentFilter::render(display::DisplayObject&, core::RenderSupport&, double) {
    throw utils::AbstractMethodError();
}

std::shared_ptr<display::QuadBatch> FragmentFilter::compile(display::DisplayObject&) {
    throw utils::AbstractMethodError();
}

}  // namespace velmora::filters
