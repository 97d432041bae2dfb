// A container placed in three dimensions: besides the 2D properties it has a
// z position, a z pivot, a z scale and rotations about the x and y axes, and
// it draws its children through the stage camera's perspective. Every object
// below it is marked is3D, so that its coordinate conversions go through the
// camera. While z, pivotZ, rotationX and rotationY all lie within ±E of 0 the
// sprite is flat: it draws, batches and hit-tests as a plain 2D container.
// Skew is refused.
//
//   auto card = std::make_shared<Sprite3D>();
//   card->addChild(image);                 // image->is3D() is true now
//   card->setX(160);
//   card->setRotationY(std::numbers::pi / 4);  // the right edge turns towards the camera
//   stage->addChild(card);
//   juggler.tween(card, 1.0, {{"rotationY", 0.0}});  // the 3D properties tween by name
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "velmora/display/DisplayObjectContainer.h"

namespace velmora::display {

class Sprite3D : public DisplayObjectContainer {
public:
    // Tolerance of the flatness test, and the stand-in for a scale of 0.
    static constexpr double E = 0.00001;

    Sprite3D();

    std::string qualifiedClassName() const override { return "velmora.display::Sprite3D"; }

    // Flat: the container's drawing. Otherwise the children are drawn in
    // batches of their own through the 3D model-view.
    void render(core::RenderSupport& support, double parentAlpha) override;
    // Flat: the container's hit test. Otherwise the point (in the parent's
    // plane) is carried along the camera's ray onto the sprite's plane first;
    // IllegalOperationError "Object not connected to stage" off a stage.
    DisplayObject* hitTestAt(Point2D localPoint, bool forTouch = false) override;

    // The sprite's own 2D matrix: the 3D one flattened while flat, else the
    // identity (the 3D part is applied by render). Rebuilt only after a change.
    const Matrix2D& matrix() override;
    // The 2D placement as a display object takes it; z, pivotZ and both
    // rotations become 0 (scaleZ stays), and skew is dropped.
    void setMatrix(const Matrix2D& value) override;
    // The sprite's own 3D matrix: the negative pivot, scale, rotations about
    // x, y and z, then the translation. Rebuilt only after a change.
    const Matrix3D& transformationMatrix3D() override;
    void alignPivot(std::string_view hAlign = "center",
                    std::string_view vAlign = "center") override;

    void setX(double value) override;
    void setY(double value) override;
    void setPivotX(double value) override;
    void setPivotY(double value) override;
    void setScaleX(double value) override;
    void setScaleY(double value) override;
    void setRotation(double value) override;
    // Error "3D objects do not support skewing", whatever the value.
    void setSkewX(double value) override;
    void setSkewY(double value) override;

    virtual double z() const { return mZ; }
    virtual void setZ(double value);
    virtual double pivotZ() const { return mPivotZ; }
    virtual void setPivotZ(double value);
    virtual double scaleZ() const { return mScaleZ; }
    virtual void setScaleZ(double value);
    // Radians, kept in −π … π.
    virtual double rotationX() const { return mRotationX; }
    virtual void setRotationX(double value);
    virtual double rotationY() const { return mRotationY; }
    virtual void setRotationY(double value);
    // The rotation in the sprite's plane: rotation() itself.
    virtual double rotationZ() const { return rotation(); }
    virtual void setRotationZ(double value) { setRotation(value); }

private:
    // Whether z, pivotZ, rotationX and rotationY all lie strictly within ±E.
    bool is2D() const;
    void updateMatrices();
    // Marks (or unmarks) the event's target and everything below it, leaving
    // 3D sprites and their subtrees to themselves.
    void onAddedChild(std::shared_ptr<events::Event> event);
    void onRemovedChild(std::shared_ptr<events::Event> event);
    // Walks as the mark does but changes nothing when change is false, so a
    // mark that the walk would refuse for the depth is refused before the
    // change that it follows.
    static void recursivelySetIs3D(DisplayObject& object, bool value, bool change = true);

    friend class DisplayObjectContainer;

    double mRotationX = 0;
    double mRotationY = 0;
    double mScaleZ = 1;
    double mPivotZ = 0;
    double mZ = 0;
    Matrix2D mMatrix2D;
    Matrix3D mMatrix3D;
    bool mTransformationChanged = false;
};

}  // namespace velmora::display
