#include "velmora/display/Quad.h"

#include "native/ArgumentError.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/Stage.h"
#include "velmora/utils/RectangleUtil.h"

namespace velmora::display {

namespace {

// Scratch objects of getBounds; their contents do not outlive one call.
struct Scratch {
    std::shared_ptr<native::geom::Matrix> matrix = std::make_shared<native::geom::Matrix>();
    std::shared_ptr<native::geom::Matrix3D> matrix3D = std::make_shared<native::geom::Matrix3D>();
    std::shared_ptr<native::geom::Vector3D> camera = std::make_shared<native::geom::Vector3D>();
};

Scratch& scratch() {
    static Scratch s;
    return s;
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
    mVertexData.copyTo(targetData, targetVertexID);
}

void Quad::copyVertexDataTransformedTo(utils::VertexData& targetData, std::int32_t targetVertexID,
                                       const Matrix* matrix) const {
    mVertexData.copyTransformedTo(targetData, targetVertexID, matrix, 0, 4);
}

std::shared_ptr<DisplayObject::Rectangle> Quad::getBounds(
    DisplayObject* targetSpace, const std::shared_ptr<Rectangle>& resultRect) {
    auto result = resultRect ? resultRect : std::make_shared<Rectangle>();
    auto& s = scratch();
    if (targetSpace == this) {
        Point corner;
        mVertexData.getPosition(3, corner);
        result->setTo(0, 0, corner.x, corner.y);
        // A negative size extends the quad left or up from its origin.
        utils::RectangleUtil::normalize(*result);
    } else if (targetSpace == parent() && rotation() == 0 && skewX() == 0 && skewY() == 0) {
        // Scale and translation only: no matrix needed.
        Point corner;
        mVertexData.getPosition(3, corner);
        result->setTo(x() - pivotX() * scaleX(), y() - pivotY() * scaleY(), corner.x * scaleX(),
                      corner.y * scaleY());
        // Negative scales and negative sizes alike turn the rectangle over.
        utils::RectangleUtil::normalize(*result);
    } else if (is3D() && stage()) {
        stage()->getCameraPosition(targetSpace, s.camera);
        getTransformationMatrix3D(targetSpace, s.matrix3D);
        mVertexData.getBoundsProjected(s.matrix3D.get(), s.camera.get(), 0, 4, *result);
    } else {
        getTransformationMatrix(targetSpace, s.matrix);
        mVertexData.getBounds(s.matrix.get(), 0, 4, *result);
    }
    return result;
}

}  // namespace velmora::display
