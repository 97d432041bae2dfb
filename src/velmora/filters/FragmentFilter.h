// The base of filters that redraw a display object through fragment-shader
// passes. A container hands a child that carries a filter to the filter's
// render instead of drawing the child; flattening asks it for its output
// through compile; disposing the object disposes its filter. The passes
// themselves come with the filter classes: here render and compile raise
// AbstractMethodError.
//
//   class Glow : public velmora::filters::FragmentFilter { ... render, compile ... };
//   sprite->setFilter(std::make_shared<Glow>());
#pragma once

#include <memory>
#include <string>

#include "native/Object.h"

namespace velmora::core {
class RenderSupport;
}
namespace velmora::display {
class DisplayObject;
class QuadBatch;
}  // namespace velmora::display

namespace velmora::filters {

class FragmentFilter : public native::Object {
public:
    ~FragmentFilter() override;

    std::string qualifiedClassName() const override { return "velmora.filters::FragmentFilter"; }

    // Releases what the filter holds. Safe to call twice.
    virtual void dispose() {}
    // Draws the object through the filter, where the object would have drawn itself.
    virtual void render(display::DisplayObject& object, core::RenderSupport& support,
                        double parentAlpha);
    // The filtered object as a quad batch of its own.
    virtual std::shared_ptr<display::QuadBatch> compile(display::DisplayObject& object);
    // "replace" (the default), "above" or "below"; stored unchecked.
    virtual const std::string& mode() const { return mMode; }
    virtual void setMode(std::string value) { mMode = std::move(value); }

protected:
    FragmentFilter();

private:
    std::string mMode;
};

}  // namespace velmora::filters
