// A coloured rectangle of four vertices (top-left, top-right, bottom-left,
// bottom-right) in its own coordinates, each with a colour and an alpha. The
// quad keeps a tint flag, so that batching knows without a scan whether its
// colours change a picture at all (untinted: white and opaque everywhere).
//
//   using namespace velmora;
//   auto quad = std::make_shared<Quad>(100, 50, velmora::utils::Color::RED);
//   quad->setVertexColor(3, velmora::utils::Color::BLUE);   // a gradient towards one corner
//   quad->setVertexAlpha(0, 0.5);
//   auto bounds = std::make_shared<native::geom::Rectangle>();
//   quad->getBounds(stage.get(), bounds);               // into bounds: allocates nothing
//   quad->copyVertexDataTransformedTo(batchData, 4 * n, &matrix);
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/display/DisplayObject.h"
#include "velmora/utils/VertexData.h"

namespace velmora::display {

class Quad : public DisplayObject {
public:
    // ArgumentError "Invalid size: width and height must not be zero" when either
    // is exactly 0; negative sizes are accepted and extend left or up.
    Quad(double width, double height, std::uint32_t color = 0xffffff,
         bool premultipliedAlpha = true);

    std::string qualifiedClassName() const override { return "velmora.display::Quad"; }

    // The rectangle never has a negative width or height, whatever the signs of
    // the quad's size and scale.
    Rect2D boundsIn(DisplayObjectRef targetSpace) override;
    // The object alpha; it is not written into the vertices.
    void setAlpha(double value) override;
    // Hands the quad to the support's batching: no texture, no smoothing.
    void render(core::RenderSupport& support, double parentAlpha) override;

    // Vertex IDs 0 to 3; others raise native::RangeError with nothing changed.
    virtual std::uint32_t getVertexColor(std::int32_t vertexID) const;
    virtual void setVertexColor(std::int32_t vertexID, std::uint32_t color);
    virtual double getVertexAlpha(std::int32_t vertexID) const;
    // With premultiplied alpha the stored alpha is clamped to 0.001 … 1.
    virtual void setVertexAlpha(std::int32_t vertexID, double alpha);
    // Vertex 0's colour; the setter colours every vertex and keeps the alphas.
    virtual std::uint32_t color() const;
    virtual void setColor(std::uint32_t value);

    // The four vertices, unchanged, into targetData from targetVertexID on; the
    // target must already hold them (native::RangeError otherwise).
    virtual void copyVertexDataTo(utils::VertexData& targetData,
                                  std::int32_t targetVertexID = 0) const;
    // As copyVertexDataTo, with the positions transformed by the matrix when one is given.
    virtual void copyVertexDataTransformedTo(utils::VertexData& targetData,
                                             std::int32_t targetVertexID = 0,
                                             const Matrix* matrix = nullptr) const;
    // The four vertices as a batch copies them (an image's with its texture's
    // adjustment applied).
    virtual const utils::VertexData& batchVertexData() const { return mVertexData; }
    // The vertices that batchVertexData hands out.
    void prefetchRenderData() const noexcept override { mVertexData.prefetch(); }

    virtual bool tinted() const { return mTinted; }
    virtual bool premultipliedAlpha() const { return mVertexData.premultipliedAlpha(); }

protected:
    // Runs once after every change of the vertex data made through the quad;
    // subclasses that cache derived data invalidate it here. The constructor
    // runs only Quad's own (which does nothing).
    virtual void onVertexDataChanged() {}

    // Writing it directly leaves the tint flag as it was.
    utils::VertexData mVertexData;

private:
    // True when the change just made is known to tint the quad, else what the
    // vertices say.
    void updateTinted(bool certainlyTinted);

    bool mTinted;
};

}  // namespace velmora::display
