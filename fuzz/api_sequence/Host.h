// The host layer as api_sequence_fuzz's user reaches it: host text fields
// drawn into bitmaps, bitmap filters and a text engine whose code acts (see
// UserCode.h), and a byte array written from its own bytes. The filters also
// go on the framework's text fields, and the engine lays out every field's
// natively rendered text while it is in use.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "api_sequence/UserCode.h"
#include "velmora/native/filters/BitmapFilter.h"

namespace api_sequence {

// A filter whose apply acts, then leaves the pixels as they are.
class HostileBitmapFilter : public velmora::native::filters::BitmapFilter {
public:
    HostileBitmapFilter(Action onApply, std::int32_t margin) : mOnApply(onApply), mMargin(margin) {}

    std::optional<double> property(std::string_view name) const override;
    std::shared_ptr<BitmapFilter> clone() const override;
    Margins margins() const override { return {mMargin, mMargin, mMargin, mMargin}; }
    void apply(const velmora::native::display::PixelCanvas& canvas,
               const Area& area) const override;

private:
    Action mOnApply;
    std::int32_t mMargin;
};

// Up to two hostile filters, as the input says.
std::vector<std::shared_ptr<velmora::native::filters::BitmapFilter>> hostileFilters(
    FuzzedDataProvider& input);

// The host field in the slot draws into the bitmap in another slot (made when
// missing); the host field's text or filters are replaced. What user code
// does through HOST_DRAW, HOST_SET_TEXT and HOST_SET_FILTERS.
void drawHostField(std::uint8_t fieldSlot, std::uint8_t bitmapSlot);
void setHostText(std::uint8_t slot);
void setHostFilters(std::uint8_t slot);

// One call on the host layer: make, draw, change or measure a host field, use
// a text engine whose layouts act as they draw (or the default again), or
// write a byte array from its own bytes.
void hostCall(FuzzedDataProvider& input);

// The default text engine again.
void clearHost();

}  // namespace api_sequence
