// What a glow and a drop shadow share: a copy of the pixels' shape (their
// alpha), blurred as BlurFilter blurs, multiplied by `strength` (capped at
// opaque) and by `alpha`, in `color`. Inner puts it inside the shape's edge,
// over the pixels; knockout leaves the pixels themselves out. The subclasses
// say where the copy goes.
//
//   class Halo : public native::filters::ShapeGlowFilter { ... property, clone, margins, apply ...
//   };
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "velmora/native/filters/BitmapFilter.h"
#include "velmora/native/filters/BoxBlur.h"

namespace velmora::native::filters {

class ShapeGlowFilter : public BitmapFilter {
public:
    std::uint32_t color;
    double alpha;
    double blurX;
    double blurY;
    double strength;
    int quality;
    bool inner;
    bool knockout;

protected:
    ShapeGlowFilter(std::uint32_t initialColor, double initialAlpha, double initialBlurX,
                    double initialBlurY, double initialStrength, int initialQuality,
                    bool initialInner, bool initialKnockout)
        : color(initialColor),
          alpha(initialAlpha),
          blurX(initialBlurX),
          blurY(initialBlurY),
          strength(initialStrength),
          quality(initialQuality),
          inner(initialInner),
          knockout(initialKnockout) {}

    // The shared properties by name (Booleans as 0 or 1), or nullopt.
    std::optional<double> glowProperty(std::string_view name) const;
    // The blur's reach on each side, before any move; none when inner.
    Margins glowMargins() const;
    // The glow's parameters, unmoved.
    BoxBlur::Glow glowParameters() const;
};

}  // namespace velmora::native::filters
