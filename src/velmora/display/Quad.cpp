#include "velmora/display/Quad.h"

#include "velmora/core/RenderSupport.h"
#include "velmora/display/Stage.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/PerThread.h"
#include "velmora/utils/RectangleUtil.h"

namespace velmora::display {

namespace {

// Scratch objects of getBounds, one set per thread; their contents do not
// outlive one call.
struct Scratch {
    std::shared_ptr<native::geom::Matrix3D> matrix3D = std::make_shared<native::geom::Matrix3D>();
    std::shared_ptr<native::geom::Vector3D> camera = std::make_shared<native::geom::Vector3D>();
};

Scratch& scratch() {
    return native::PerThread<Scratch>::get();
}

constexpr std::uint32_t WHITE = 0xffffff;

}  // namespace

Quad::Quad(double width, double height, std::uint32_t color, bool premultipliedAlpha)
    : mVertexData(4, premultipliedAlpha), mTinted(color != WHITE) {
    if (width == 0 || height == 0) {
        throw native::ArgumentError("Invalid size: width and height must not be zero");
    }
    mVertexData.setPosition(1, width, 0);
    mVertexData.setPosition(2, 0, height);
    mVertexData.setPosition(3, width, height);
    mVertexData.setUniformColor(color);
    onVertexDataChanged();
}

void Quad::updateTinted(bool certainlyTinted) {
    mTinted = certainlyTinted || mVertexData.tinted();
}

std::uint32_t Quad::getVertexColor(std::int32_t vertexID) const {
    return mVertexData.getColor(vertexID);
}

void Quad::setVertexColor(std::int32_t vertexID, std::uint32_t color) {
    mVertexData.setColor(vertexID, color);
    onVertexDataChanged();
    updateTinted(color != WHITE);
}

double Quad::getVertexAlpha(std::int32_t vertexID) const {
    return mVertexData.getAlpha(vertexID);
}

void Quad::setVertexAlpha(std::int32_t vertexID, double alpha) {
    mVertexData.setAlpha(vertexID, alpha);
    onVertexDataChanged();
    updateTinted(alpha != 1.0);
}

std::uint32_t Quad::color() const {
    return mVertexData.getColor(0);
}

void Quad::setColor(std::uint32_t value) {
    mVertexData.setUniformColor(value);
    onVertexDataChanged();
    updateTinted(value != WHITE || alpha() != 1.0);
}

void Quad::setAlpha(double value) {
    DisplayObject::setAlpha(value);
    updateTinted(value < 1.0);
}

void Quad::render(core::RenderSupport& support, double parentAlpha) {
    support.batchQuad(*this, parentAlpha);
}

void Quad::copyVertexDataTo(utils::VertexData& targetData, std::int32_t targetVertexID) const {
    batchVertexData().copyTo(targetData, targetVertexID, 0, 4);
}

void Quad::copyVertexDataTransformedTo(utils::VertexData& targetData, std::int32_t targetVertexID,
                                       const Matrix* matrix) const {
    batchVertexData().copyTransformedTo(targetData, targetVertexID, matrix, 0, 4);
}

DisplayObject::Rect2D Quad::boundsIn(DisplayObjectRef targetSpace) {
    Point corner;
    mVertexData.getPosition(3, corner);
    // A negative size extends the quad left or up from its origin.
    Rect2D own{0, 0, corner.x, corner.y};
    utils::RectangleUtil::normalize(own);
    if (targetSpace.get() == this) return own;
    if (targetSpace.get() == parent() && rotation() == 0 && skewX() == 0 && skewY() == 0) {
        // Scale and translation only: no matrix needed. Negative scales and
        // negative sizes alike turn the rectangle over.
        Rect2D result{x() - pivotX() * scaleX(), y() - pivotY() * scaleY(), corner.x * scaleX(),
                      corner.y * scaleY()};
        utils::RectangleUtil::normalize(result);
        return result;
    }
    if (is3D() && stage()) {
        auto& s = scratch();
        stage()->getCameraPosition(targetSpace, *s.camera);
        transformationTo(targetSpace, *s.matrix3D);
        native::geom::Rectangle projected;
        mVertexData.getBoundsProjected(s.matrix3D.get(), s.camera.get(), 0, 4, projected);
        return Rect2D::of(projected);
    }
    // The four vertices are the corners of the own rectangle, so its bounds
    // through the matrix are the quad's. getBounds maps a rectangle placed at
    // the origin: move its corner there first.
    Matrix2D shifted{1, 0, 0, 1, own.x, own.y};
    shifted.concat(transformationTo(targetSpace));
    return utils::RectangleUtil::getBounds(own, shifted);
}

}  // namespace velmora::display
