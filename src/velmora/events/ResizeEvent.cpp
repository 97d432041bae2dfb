/*
 * Keeps the size in a point as the event's data and reads it back on each call, so width and
 * height follow data replaced by reset or setData.
 */
#include "velmora/events/ResizeEvent.h"

#include <memory>

#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/geom/Point.h"

namespace velmora::events {

namespace {
// The returned pointer keeps the point alive while a getter reads its coordinate.
std::shared_ptr<native::geom::Point> sizeOf(const native::Value& data) {
    auto point = data.as<native::geom::Point>();
    if (!point) throw native::TypeError::nullReference();
    return point;
}
}  // namespace

ResizeEvent::ResizeEvent(std::string_view type, std::int32_t width, std::int32_t height,
                         bool bubbles)
    : Event(type, bubbles, std::make_shared<native::geom::Point>(width, height)) {}

std::int32_t ResizeEvent::width() const {
    return native::toInt32(sizeOf(data())->x);
}

std::int32_t ResizeEvent::height() const {
    return native::toInt32(sizeOf(data())->y);
}

}  // namespace velmora::events
