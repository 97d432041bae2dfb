// The abstract node of the display tree: placement in the parent (position,
// pivot, scale, skew, rotation) with a cached transformation matrix, alpha,
// visibility, touchability, blend mode, name, mask and filter, the link to its
// parent, coordinate conversions, bounds and hit tests.
//
// Ownership: display objects live in std::shared_ptr. A container owns its
// children and an object owns its mask; a child names its parent by a raw
// pointer. Queries answer raw pointers (hitTest, parent, base, root, stage) or
// shared_ptrs (getChildAt, mask), and every call takes either (see
// DisplayObjectRef); sharedSelf() leads from an object to its owning handle.
// What must hold an object (a container for its child, an object for its mask,
// a bubble chain or a broadcast for its receivers) takes that handle, and an
// object that no shared_ptr owns is refused there with IllegalOperationError.
//
// Geometry: the tree computes in the value types of velmora::geom (matrix(),
// transformationTo, boundsIn, hitTestAt, toGlobal/toLocal), which allocate
// nothing; the host geometry forms (transformationMatrix(),
// getTransformationMatrix, getBounds, hitTest, localToGlobal, ...) convert at
// that edge. Subclasses override the value forms: a concrete class supplies
// boundsIn, and containers override hitTestAt.
//
//   using namespace velmora;
//   auto sprite = std::make_shared<Sprite>();
//   sprite->setX(100);
//   sprite->setRotation(std::numbers::pi / 4);
//   auto global = leaf->localToGlobal(native::geom::Point(0, 0));
//   // On a stage, the leaf hears every frame:
//   leaf->addEventListener("enterFrame", native::Function::of([] { ... }));
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/display/BlendMode.h"
#include "velmora/display/DisplayObjectRef.h"
#include "velmora/events/Event.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/geom/Point2D.h"
#include "velmora/geom/Rect2D.h"
#include "velmora/native/Function.h"
#include "velmora/native/Value.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/geom/Vector3D.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::core {
class RenderSupport;  // the frame's render state; comes with the render path
}
namespace velmora::filters {
class FragmentFilter;  // comes with the filter classes
}

namespace velmora::display {

class DisplayObjectContainer;
class Stage;

class DisplayObject : public events::EventDispatcher {
public:
    using Matrix = native::geom::Matrix;
    using Matrix3D = native::geom::Matrix3D;
    using Point = native::geom::Point;
    using Rectangle = native::geom::Rectangle;
    using Vector3D = native::geom::Vector3D;
    using Matrix2D = velmora::geom::Matrix2D;
    using Point2D = velmora::geom::Point2D;
    using Rect2D = velmora::geom::Rect2D;

    // Sets the host's mouse cursor for a touch event that reached an object
    // whose hand cursor is on; the touch classes install it.
    using HandCursorHandler = void (*)(DisplayObject& object, events::Event& event);

    ~DisplayObject() override;

    std::string qualifiedClassName() const override { return "velmora.display::DisplayObject"; }

    // An object that listens for "enterFrame" stands in its stage's
    // enter-frame list while it is on that stage.
    void addEventListener(std::string_view type, const native::Function& listener) override;
    void removeEventListener(std::string_view type, const native::Function& listener) override;
    void removeEventListeners(const native::NullableString& type = std::nullopt) override;
    // Drops "removedFromStage" for an object that is not on a stage. A bubbling
    // event needs the object owned by a shared_ptr (its chain holds it).
    void dispatchEvent(const std::shared_ptr<events::Event>& event) override;
    bool isDisplayObject() const override { return true; }
    events::EventDispatcher* bubbleParent() const override;

    // The shared_ptr that owns this object. IllegalOperationError for an
    // object that none owns ("Display object game::Scene is not owned by a
    // shared_ptr. ..."), naming its C++ class and what to do: an object is
    // not owned while it is being constructed.
    std::shared_ptr<DisplayObject> sharedSelf();

    // Disposes the filter and the mask and removes every listener; the object
    // stays in its parent. Safe to call twice.
    virtual void dispose();
    virtual void removeFromParent(bool dispose = false);

    // Value forms, used by the tree itself and by the render path ----------------

    // The cached matrix from this object's space into its parent's, rebuilt
    // first when a property changed.
    virtual const Matrix2D& matrix();
    // Decomposes the matrix into position, scale, skew and rotation; the pivot becomes 0.
    virtual void setMatrix(const Matrix2D& value);
    // The matrix from this object's space into targetSpace's; null means the
    // space into which the topmost ancestor's own matrix maps it. ArgumentError
    // "Object not connected to target" for an object of another tree.
    Matrix2D transformationTo(DisplayObjectRef targetSpace);
    // The same in 4 × 4 form (from the objects' transformationMatrix3D), into result.
    Matrix3D& transformationTo(DisplayObjectRef targetSpace, Matrix3D& result);
    // The smallest axis-aligned rectangle around the object in targetSpace's
    // coordinates (null as above). Every concrete class supplies it; here it
    // raises AbstractMethodError.
    virtual Rect2D boundsIn(DisplayObjectRef targetSpace);
    // The object hit at a point of its own space, or null; with forTouch an
    // invisible or untouchable object is never hit.
    virtual DisplayObject* hitTestAt(Point2D localPoint, bool forTouch = false);
    // Whether the point (in this object's space) lies inside the mask; true without one.
    bool hitTestMaskAt(Point2D localPoint);
    // A point of this object's space in its base's space (through the stage's
    // camera inside a 3D sprite), and back.
    Point2D toGlobal(Point2D localPoint);
    Point2D toLocal(Point2D globalPoint);

    // Host geometry forms: the value forms above, converted ---------------------

    // getTransformationMatrix writes into resultMatrix when given, else into a
    // new matrix; a given one is the identity when the call fails.
    std::shared_ptr<Matrix> getTransformationMatrix(
        DisplayObjectRef targetSpace, const std::shared_ptr<Matrix>& resultMatrix = nullptr);
    std::shared_ptr<Rectangle> getBounds(DisplayObjectRef targetSpace,
                                         const std::shared_ptr<Rectangle>& resultRect = nullptr);
    DisplayObject* hitTest(const Point& localPoint, bool forTouch = false);
    bool hitTestMask(const Point& localPoint);
    std::shared_ptr<Point> localToGlobal(const Point& localPoint,
                                         const std::shared_ptr<Point>& resultPoint = nullptr);
    std::shared_ptr<Point> globalToLocal(const Point& globalPoint,
                                         const std::shared_ptr<Point>& resultPoint = nullptr);
    // matrix() in the host's type, in one matrix that the object keeps and
    // refreshes on each read; callers must not change it.
    const Matrix& transformationMatrix();
    void setTransformationMatrix(const Matrix& value);

    // Draws the object; every concrete class supplies it. Here it raises AbstractMethodError.
    virtual void render(core::RenderSupport& support, double parentAlpha);
    // False for alpha 0, invisible, a mask, or a scale of 0 on either axis.
    virtual bool hasVisibleArea() const;
    // Asks the memory for what render() will read beside the object itself (a
    // hint a container gives the children ahead of the one it draws; changes
    // nothing). Here nothing.
    virtual void prefetchRenderData() const noexcept {}
    // Asks the memory for the fields a render reads first (a hint; changes
    // nothing): the object's own at its start, and the first line of a
    // subclass's, where a leaf keeps what it draws.
    void prefetchFields() const noexcept {
        // Addresses as numbers: the subclass's line may lie past this part of the object.
        const auto begin = reinterpret_cast<std::uintptr_t>(this);
        const auto end = reinterpret_cast<std::uintptr_t>(&mPivotX);
        const auto fetch = [](std::uintptr_t at) {
            __builtin_prefetch(reinterpret_cast<const void*>(at));
        };
        for (std::uintptr_t line = begin; line < end; line += 64)
            fetch(line);
        fetch(end - 1);
        fetch(begin + sizeof(DisplayObject));
        fetch(begin + sizeof(DisplayObject) + 63);
    }
    // Moves the pivot to the left, centre or right (top, centre, bottom) of the
    // object's own bounds. ArgumentError for any other name; nothing changes then.
    virtual void alignPivot(std::string_view hAlign = "center", std::string_view vAlign = "center");

    virtual std::shared_ptr<Matrix3D> getTransformationMatrix3D(
        DisplayObjectRef targetSpace, const std::shared_ptr<Matrix3D>& resultMatrix = nullptr);
    // The stage point onto which the camera projects a 3D point of this object.
    // IllegalOperationError "Object not connected to stage" off the stage.
    virtual std::shared_ptr<Point> local3DToGlobal(
        const Vector3D& localPoint, const std::shared_ptr<Point>& resultPoint = nullptr);
    // A stage point at depth 0 in this object's 3D coordinates; the same error off the stage.
    virtual std::shared_ptr<Vector3D> globalToLocal3D(
        const Point& globalPoint, const std::shared_ptr<Vector3D>& resultPoint = nullptr);
    // For 3D sprites, which mark the objects below them.
    virtual void setIs3D(bool value) { mIs3D = value; }
    // Whether the object serves as some object's mask. Counted: an object
    // that masks two stays a mask until neither uses it.
    virtual bool isMask() const { return mMaskUses > 0; }
    // Runs draw, which draws this object as a mask (into the stencil or into
    // a pixel mask's texture), and answers true; while it runs, this object
    // counts as being drawn as a mask. Nested inside its own run (a mask that
    // leads back to itself through links the cycle checks cannot see, such
    // as an overridden mask()), it draws nothing and answers false, so a
    // render never recurses without end through masks. The caller holds
    // this object.
    template <typename Draw>
    bool drawAsMask(Draw&& draw) {
        if (mDrawingAsMask) return false;
        mDrawingAsMask = true;
        const native::utils::ScopeGuard unmark([this]() noexcept { mDrawingAsMask = false; });
        draw();
        return true;
    }

    // The 2D matrix in 4 × 4 form, in one matrix that the object keeps.
    virtual const Matrix3D& transformationMatrix3D();
    virtual bool is3D() const { return mIs3D; }
    virtual bool useHandCursor() const { return mUseHandCursor; }
    virtual void setUseHandCursor(bool value);
    // The bounds in the parent's space, in a new rectangle.
    virtual std::shared_ptr<Rectangle> bounds();

    virtual double width();
    virtual void setWidth(double value);
    virtual double height();
    virtual void setHeight(double value);
    virtual double x() const { return mX; }
    virtual void setX(double value);
    virtual double y() const { return mY; }
    virtual void setY(double value);
    virtual double pivotX() const { return mPivotX; }
    virtual void setPivotX(double value);
    virtual double pivotY() const { return mPivotY; }
    virtual void setPivotY(double value);
    virtual double scaleX() const { return mScaleX; }
    virtual void setScaleX(double value);
    virtual double scaleY() const { return mScaleY; }
    virtual void setScaleY(double value);
    // Angles in radians, kept in −π … π.
    virtual double skewX() const { return mSkewX; }
    virtual void setSkewX(double value);
    virtual double skewY() const { return mSkewY; }
    virtual void setSkewY(double value);
    virtual double rotation() const { return mRotation; }
    virtual void setRotation(double value);
    // Clamped to 0 … 1.
    virtual double alpha() const { return mAlpha; }
    virtual void setAlpha(double value);
    virtual bool visible() const { return mVisible; }
    virtual void setVisible(bool value) { mVisible = value; }
    virtual bool touchable() const { return mTouchable; }
    virtual void setTouchable(bool value) { mTouchable = value; }
    // A blend-mode name, stored unchecked; "auto" keeps the mode in force.
    virtual const std::string& blendMode() const { return mBlendMode; }
    virtual void setBlendMode(std::string value);
    // The mode's id (BlendMode::idOf), resolved when the mode is set.
    BlendMode::Id blendModeId() const { return mBlendModeId; }
    virtual const native::NullableString& name() const { return mName; }
    virtual void setName(native::NullableString value) { mName = std::move(value); }
    // Owned: disposed with the object. Replacing it neither disposes nor detaches the old one.
    virtual const std::shared_ptr<filters::FragmentFilter>& filter() const { return mFilter; }
    virtual void setFilter(std::shared_ptr<filters::FragmentFilter> value);
    // Owned: disposed with the object. It is not added to the tree. ArgumentError
    // "An object cannot be masked by itself or by an object that it masks", with
    // nothing changed, when this object could be reached from the mask through
    // children and masks (hit tests and disposal would recurse without end).
    virtual const std::shared_ptr<DisplayObject>& mask() const { return mMask; }
    virtual void setMask(DisplayObjectRef value);

    virtual DisplayObjectContainer* parent() const { return mParent; }
    // The topmost ancestor; the object itself without a parent.
    virtual DisplayObject* base();
    // The stage's child that holds this object; null off the stage and for the stage.
    virtual DisplayObject* root();
    // The base when it is a stage, else null.
    virtual Stage* stage();

    static void setHandCursorHandler(HandCursorHandler handler);

protected:
    // Lets objects that this one owned (its children, its masks) go first to
    // last, one level deeper: a release nests once per level of ownership.
    // The more objects follow the first count ones.
    static void releaseNested(std::shared_ptr<DisplayObject>* objects, std::size_t count,
                              std::shared_ptr<DisplayObject>* more = nullptr,
                              std::size_t moreCount = 0) noexcept;

    DisplayObject();
    // setBlendMode for a name whose id is known, without a lookup.
    void storeBlendMode(std::string_view name, BlendMode::Id id) {
        if (id == mBlendModeId && id != BlendMode::OTHER) return;
        mBlendMode.assign(name);
        mBlendModeId = id;
    }
    // An object that this one draws as a mask of its own, beside its stencil
    // mask (a pixel mask), or null; the search for mask cycles follows it.
    virtual DisplayObject* drawnMask() const { return nullptr; }
    // Appends the objects that this one holds beside its children and masks
    // (a text field's parts, also those user code took out of it); the
    // search for mask cycles follows them, as a link back would leak.
    virtual void appendKeptParts(std::vector<DisplayObject*>& /*parts*/) const {}
    // Raises ArgumentError with the message, changing nothing, when this
    // object can be reached from start through children, masks, drawn masks
    // and kept parts (start itself included).
    void refuseMaskCycleFrom(DisplayObject* start, const char* message);

private:
    friend class DisplayObjectContainer;
    friend class Stage;

    // Stores the parent link; ArgumentError, with the link unchanged, when
    // value is this object or one of its descendants.
    void setParent(DisplayObjectContainer* value);
    // Raises setParent's error without changing anything.
    void checkParent(const DisplayObjectContainer* value) const;
    // refuseMaskCycleFrom with the stencil mask's message.
    void refuseMaskCycleFrom(DisplayObject* start);
    void addEnterFrameListenerToStage();
    void removeEnterFrameListenerFromStage();
    // Puts this object and each one below it into onStage's enter-frame list
    // when it listens for "enterFrame", and takes it out of any other; onStage
    // is the stage that the subtree stands on now (null: none).
    void syncEnterFrameRegistrations(Stage* onStage);
    // The event by value: listener parameters are converted values.
    void onTouch(std::shared_ptr<events::Event> event);
    void storeGeometry(double& field, double value);
    // storeGeometry for x or y: a plain matrix gets the new translation at once.
    void storePosition(double& position, double value, double& translation, double pivot,
                       double scale);

    // What a render reads of every object comes first, in as few cache lines
    // as it takes: the matrix, what decides whether the object draws, and
    // beside them what a move writes.
    Matrix2D mTransformationMatrix;
    double mAlpha = 1;
    double mScaleX = 1;
    double mScaleY = 1;
    bool mVisible = true;
    bool mOrientationChanged = false;
    // The matrix was computed from the fields with neither skew nor rotation
    // (the identity of a new object is such a one), so a move can update its
    // translation alone.
    bool mPlainMatrix = true;
    BlendMode::Id mBlendModeId = BlendMode::AUTO_ID;
    // How many objects use this one as their mask.
    int mMaskUses = 0;
    double mX = 0;
    double mY = 0;
    std::shared_ptr<filters::FragmentFilter> mFilter;
    std::shared_ptr<DisplayObject> mMask;
    // Read when the matrix is computed again; prefetchFields fetches up to here.
    double mPivotX = 0;
    double mPivotY = 0;
    double mSkewX = 0;
    double mSkewY = 0;
    double mRotation = 0;
    std::string mBlendMode = "auto";

    bool mTouchable = true;
    bool mUseHandCursor = false;
    bool mIs3D = false;
    native::NullableString mName;
    DisplayObjectContainer* mParent = nullptr;
    // The host forms of the matrix, made on first use.
    std::unique_ptr<Matrix> mHostMatrix;
    std::unique_ptr<Matrix3D> mTransformationMatrix3D;
    // The stage whose enter-frame list holds this object, or null. The stage
    // clears it when it goes first; this object leaves the list when it does.
    Stage* mEnterFrameStage = nullptr;
    // The last search for mask cycles that reached this object (see refuseMaskCycleFrom).
    std::uint64_t mSearchMark = 0;
    // Set while drawAsMask draws this object.
    bool mDrawingAsMask = false;
    // Set while a put-off release holds this object (see releaseNested).
    bool mPutOff = false;
    // The object put off after this one: the put-off release links its
    // objects through themselves, so it needs no memory of its own.
    std::shared_ptr<DisplayObject> mPutOffNext;
};

}  // namespace velmora::display
