#include "velmora/display/DisplayObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Stage.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/PerThread.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/system/NestingGuard.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/utils/getQualifiedClassName.h"
#include "velmora/utils/AbstractMethodError.h"
#include "velmora/utils/AllSteps.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/MathUtil.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/VAlign.h"

namespace velmora::display {

namespace {

using native::geom::Point;
using native::geom::Rectangle;
using utils::MathUtil;
using utils::MatrixUtil;
using Matrix2D = geom::Matrix2D;
using Point2D = geom::Point2D;
using Rect2D = geom::Rect2D;

constexpr const char* TOUCH = "touch";
constexpr const char* MASK_CYCLE =
    "An object cannot be masked by itself or by an object that it masks";

// Set by every touch event made, on any thread (always the same function).
std::atomic<DisplayObject::HandCursorHandler>& handCursorHandler() {
    static std::atomic<DisplayObject::HandCursorHandler> handler = nullptr;
    return handler;
}

// Marks for the search for mask cycles: the search counts up, and an object
// carries the count of the last search that reached it, so shared masks are
// walked once. A count of 64 bits never wraps, so the marks need no reset.
// One count for all threads, so that an object handed to another thread
// never carries a mark that a search there takes for its own.
std::uint64_t nextSearchMark() {
    static std::atomic<std::uint64_t> count = 0;
    return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The objects a search for mask cycles has yet to visit, shared by all
// searches on a thread; each uses the part past the length it found, and
// cuts it back.
struct SearchList {
    std::vector<DisplayObject*> pending;
};

std::vector<DisplayObject*>& searchList() {
    return native::PerThread<SearchList>::get().pending;
}

}  // namespace

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() {
    if (mEnterFrameStage) mEnterFrameStage->removeEnterFrameListener(this);
    if (mMask) {
        --mMask->mMaskUses;
        // Masks may be chained (a mask with a mask of its own) as deep as a tree.
        releaseNested(&mMask, 1);
    }
}

namespace {

// Objects whose release could not nest (no stack segment to be had), first
// to last: the list of the outermost release under way on this thread, which
// lets them go. It runs when memory is short, so it takes none: the objects
// are linked through themselves. A plain pointer to that release's own list,
// so that a tree released while the thread's other thread-locals are
// destroyed finds no list that is gone.
struct PutOffList {
    std::shared_ptr<DisplayObject> first;
    DisplayObject* last = nullptr;
};
thread_local PutOffList* tPutOff = nullptr;

}  // namespace

void DisplayObject::releaseNested(std::shared_ptr<DisplayObject>* objects, std::size_t count,
                                  std::shared_ptr<DisplayObject>* more,
                                  std::size_t moreCount) noexcept {
    PutOffList putOff;
    const bool outermost = tPutOff == nullptr;
    if (outermost) tPutOff = &putOff;
    const bool nested = native::system::NestingGuard::nest([=] {
        for (std::size_t i = 0; i < count; ++i)
            objects[i].reset();
        for (std::size_t i = 0; i < moreCount; ++i)
            more[i].reset();
    });
    // No segment could be had (no memory, or none on this architecture): the
    // objects are put off, and the outermost release on this thread lets
    // them go in a loop, first to last in the order they were put off. They
    // go after the object that owned them and its ancestors have ended (a
    // child's parent link is null already), and the stack stays bounded at
    // any depth.
    if (!nested) {
        const auto putOffOne = [](std::shared_ptr<DisplayObject>& object) {
            if (!object) return;
            // Put off already (a mask of two objects): the list holds it, so
            // this is not its last owner.
            if (object->mPutOff) {
                object.reset();
                return;
            }
            object->mPutOff = true;
            DisplayObject* const added = object.get();
            (tPutOff->last ? tPutOff->last->mPutOffNext : tPutOff->first) = std::move(object);
            tPutOff->last = added;
        };
        for (std::size_t i = 0; i < count; ++i)
            putOffOne(objects[i]);
        for (std::size_t i = 0; i < moreCount; ++i)
            putOffOne(more[i]);
    }
    if (outermost) {
        // Still the list meanwhile: what these put off lands at its end.
        while (putOff.first) {
            std::shared_ptr<DisplayObject> object = std::move(putOff.first);
            putOff.first = std::move(object->mPutOffNext);
            if (!putOff.first) putOff.last = nullptr;
            object->mPutOff = false;
            object.reset();
        }
        tPutOff = nullptr;
    }
}

std::shared_ptr<DisplayObject> DisplayObject::sharedSelf() {
    // shared_from_this, not weak_from_this().lock(): the stage asks this of
    // every enter-frame receiver every frame, and the weak copy costs two more
    // atomic counts.
    try {
        return std::static_pointer_cast<DisplayObject>(shared_from_this());
    } catch (const std::bad_weak_ptr&) {
        // The C++ class: a user's class seldom names itself in qualifiedClassName.
        throw native::IllegalOperationError(
            "Display object " + native::utils::getQualifiedClassName(typeid(*this)) +
            " is not owned by a shared_ptr. One that is still being constructed is not owned "
            "yet: add its children after construction, for example in a static factory that "
            "calls std::make_shared and then adds them. One made outside a shared_ptr never is: "
            "make it with std::make_shared.");
    }
}

events::EventDispatcher* DisplayObject::bubbleParent() const {
    return mParent;
}

// Listeners ---------------------------------------------------------------------

// The enter-frame registration follows the "enterFrame" listeners here and the
// parent links in the containers' add and remove paths; it never goes through
// stage notifications, which users can drop, stop or send themselves.
void DisplayObject::addEventListener(std::string_view type, const native::Function& listener) {
    const bool first = type == events::Event::ENTER_FRAME && !hasEventListener(type);
    EventDispatcher::addEventListener(type, listener);
    if (first) addEnterFrameListenerToStage();
}

void DisplayObject::removeEventListener(std::string_view type, const native::Function& listener) {
    EventDispatcher::removeEventListener(type, listener);
    if (type == events::Event::ENTER_FRAME && !hasEventListener(type)) {
        removeEnterFrameListenerFromStage();
    }
}

void DisplayObject::removeEventListeners(const native::NullableString& type) {
    // Null and the empty type clear every listener, "enterFrame" included.
    EventDispatcher::removeEventListeners(type);
    if (!hasEventListener(events::Event::ENTER_FRAME)) removeEnterFrameListenerFromStage();
}

void DisplayObject::dispatchEvent(const std::shared_ptr<events::Event>& event) {
    if (!event) throw native::TypeError::nullReference();
    if (event->type() == events::Event::REMOVED_FROM_STAGE && !stage()) return;
    // The bubble chain holds every object on the way; the ancestors of an
    // object are owned by their own parents or callers already.
    if (event->bubbles() && weak_from_this().expired()) sharedSelf();
    EventDispatcher::dispatchEvent(event);
}

void DisplayObject::addEnterFrameListenerToStage() {
    // Registration goes to the object's own stage, once.
    Stage* current = stage();
    if (current == mEnterFrameStage) return;
    removeEnterFrameListenerFromStage();
    if (!current) return;
    current->addEnterFrameListener(this);
    mEnterFrameStage = current;
}

void DisplayObject::removeEnterFrameListenerFromStage() {
    if (!mEnterFrameStage) return;
    mEnterFrameStage->removeEnterFrameListener(this);
    mEnterFrameStage = nullptr;
}

void DisplayObject::syncEnterFrameRegistrations(Stage* onStage) {
    Stage* wanted = hasEventListener(events::Event::ENTER_FRAME) ? onStage : nullptr;
    if (wanted != mEnterFrameStage) {
        removeEnterFrameListenerFromStage();
        if (wanted) {
            wanted->addEnterFrameListener(this);
            mEnterFrameStage = wanted;
        }
    }
    // No listener runs during the walk, so the lists stay as they are.
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(this)) {
        for (const auto& child : container->mChildren) {
            native::system::NestingGuard::nestOrRaise(
                [&] { child->syncEnterFrameRegistrations(onStage); },
                "register the enter-frame listeners of a display tree");
        }
    }
}

void DisplayObject::setUseHandCursor(bool value) {
    if (value == mUseHandCursor) return;
    mUseHandCursor = value;
    auto listener = native::Function::bind(this, &DisplayObject::onTouch);
    if (value) {
        addEventListener(TOUCH, listener);
    } else {
        removeEventListener(TOUCH, listener);
    }
}

void DisplayObject::onTouch(std::shared_ptr<events::Event> event) {
    const auto handler = handCursorHandler().load(std::memory_order_relaxed);
    if (handler && event) handler(*this, *event);
}

void DisplayObject::setHandCursorHandler(HandCursorHandler handler) {
    handCursorHandler().store(handler, std::memory_order_relaxed);
}

// Life cycle and tree -----------------------------------------------------------

void DisplayObject::dispose() {
    // Held: a filter's or mask's dispose may replace them or drop this
    // object's last owner. A step that raises stops none of the others; the
    // first error passes on once all have run.
    const auto self = weak_from_this().lock();
    utils::AllSteps steps;
    steps.run([this] {
        if (const auto filter = mFilter) filter->dispose();
    });
    steps.run([this] {
        // Masks may be chained as deep as a tree.
        if (const auto mask = mMask) {
            native::system::NestingGuard::nestOrRaise([&mask] { mask->dispose(); },
                                                      "dispose a chain of masks");
        }
    });
    steps.run([this] { removeEventListeners(); });
    steps.run([this] { setMask(nullptr); });
    steps.finish();
}

void DisplayObject::removeFromParent(bool dispose) {
    // The parent's reference may be the last one. An object with a parent is
    // always owned: the parent holds it.
    const auto self = weak_from_this().lock();
    if (mParent) {
        mParent->removeChild(this, dispose);
    } else if (dispose) {
        this->dispose();
    }
}

void DisplayObject::checkParent(const DisplayObjectContainer* value) const {
    for (const DisplayObject* current = value; current; current = current->mParent) {
        if (current == this) {
            throw native::ArgumentError(
                "An object cannot be added as a child to itself or one of its children (or "
                "children's children, etc.)");
        }
    }
}

void DisplayObject::setParent(DisplayObjectContainer* value) {
    checkParent(value);
    mParent = value;
}

DisplayObject* DisplayObject::base() {
    DisplayObject* current = this;
    while (current->mParent)
        current = current->mParent;
    return current;
}

DisplayObject* DisplayObject::root() {
    for (DisplayObject* current = this; current->parent(); current = current->parent()) {
        if (dynamic_cast<Stage*>(current->parent())) return current;
    }
    return nullptr;
}

Stage* DisplayObject::stage() {
    return dynamic_cast<Stage*>(base());
}

// Properties --------------------------------------------------------------------

void DisplayObject::storeGeometry(double& field, double value) {
    // A NaN always counts as a change.
    if (field == value) return;
    field = value;
    mOrientationChanged = true;
}

// A move of an object that is only scaled and placed updates the matrix at
// once, with the formula matrix() would use: the render then reads a matrix
// written long before instead of one stored a moment ago, which the processor
// cannot hand from its store buffer to the wider loads of the product.
void DisplayObject::storePosition(double& position, double value, double& translation, double pivot,
                                  double scale) {
    if (position == value) return;  // a NaN always counts as a change
    position = value;
    if (mPlainMatrix && !mOrientationChanged) {
        translation = position - pivot * scale;
    } else {
        mOrientationChanged = true;
    }
}

void DisplayObject::setX(double value) {
    storePosition(mX, value, mTransformationMatrix.tx, mPivotX, mScaleX);
}

void DisplayObject::setY(double value) {
    storePosition(mY, value, mTransformationMatrix.ty, mPivotY, mScaleY);
}

void DisplayObject::setPivotX(double value) {
    storeGeometry(mPivotX, value);
}

void DisplayObject::setPivotY(double value) {
    storeGeometry(mPivotY, value);
}

void DisplayObject::setScaleX(double value) {
    storeGeometry(mScaleX, value);
}

void DisplayObject::setScaleY(double value) {
    storeGeometry(mScaleY, value);
}

void DisplayObject::setSkewX(double value) {
    storeGeometry(mSkewX, MathUtil::normalizeAngle(value));
}

void DisplayObject::setSkewY(double value) {
    storeGeometry(mSkewY, MathUtil::normalizeAngle(value));
}

void DisplayObject::setRotation(double value) {
    storeGeometry(mRotation, MathUtil::normalizeAngle(value));
}

void DisplayObject::setBlendMode(std::string value) {
    mBlendModeId = BlendMode::idOf(value);
    mBlendMode = std::move(value);
}

void DisplayObject::setAlpha(double value) {
    mAlpha = value < 0 ? 0 : (value > 1 ? 1 : value);
}

void DisplayObject::setFilter(std::shared_ptr<filters::FragmentFilter> value) {
    mFilter = std::move(value);
}

void DisplayObject::setMask(DisplayObjectRef value) {
    if (value.get() == mMask.get()) return;
    // Both checks come before anything changes.
    std::shared_ptr<DisplayObject> mask = value ? value->sharedSelf() : nullptr;
    if (mask) refuseMaskCycleFrom(mask.get());
    if (mMask) --mMask->mMaskUses;
    if (mask) ++mask->mMaskUses;
    mMask = std::move(mask);
}

void DisplayObject::refuseMaskCycleFrom(DisplayObject* start) {
    refuseMaskCycleFrom(start, MASK_CYCLE);
}

void DisplayObject::refuseMaskCycleFrom(DisplayObject* start, const char* message) {
    // Hit tests, disposal and drawing follow an object's mask and a
    // container's children, and drawing a pixel mask's; were this object
    // reachable from start along them, a link from this object to start would
    // make those walks recurse without end (and the objects would own each
    // other).
    // The objects to visit are listed, not walked on the stack, which a deep
    // tree would overflow.
    const std::uint64_t mark = nextSearchMark();
    auto& pending = searchList();
    const std::size_t from = pending.size();
    const auto cutBack = native::utils::ScopeGuard([&pending, from] { pending.resize(from); });
    pending.push_back(start);
    while (pending.size() > from) {
        DisplayObject* object = pending.back();
        pending.pop_back();
        if (object == this) throw native::ArgumentError(message);
        if (object->mSearchMark == mark) continue;
        object->mSearchMark = mark;
        if (object->mMask) pending.push_back(object->mMask.get());
        if (DisplayObject* drawn = object->drawnMask()) pending.push_back(drawn);
        object->appendKeptParts(pending);
        if (auto* container = dynamic_cast<DisplayObjectContainer*>(object)) {
            for (const auto& child : container->mChildren)
                pending.push_back(child.get());
        }
    }
}

bool DisplayObject::hasVisibleArea() const {
    // The fields themselves: asked of every child in every frame.
    return mAlpha != 0 && mVisible && mMaskUses <= 0 && mScaleX != 0 && mScaleY != 0;
}

double DisplayObject::width() {
    return boundsIn(mParent).width;
}

double DisplayObject::height() {
    return boundsIn(mParent).height;
}

void DisplayObject::setWidth(double value) {
    setScaleX(1);
    const double actual = width();
    if (actual != 0) setScaleX(value / actual);
}

void DisplayObject::setHeight(double value) {
    setScaleY(1);
    const double actual = height();
    if (actual != 0) setScaleY(value / actual);
}

std::shared_ptr<DisplayObject::Rectangle> DisplayObject::bounds() {
    return getBounds(mParent);
}

void DisplayObject::alignPivot(std::string_view hAlign, std::string_view vAlign) {
    using utils::HAlign;
    using utils::VAlign;
    // Both names are checked before anything changes.
    if (hAlign != HAlign::LEFT && hAlign != HAlign::CENTER && hAlign != HAlign::RIGHT) {
        throw native::ArgumentError("Invalid horizontal alignment: " + std::string(hAlign));
    }
    if (vAlign != VAlign::TOP && vAlign != VAlign::CENTER && vAlign != VAlign::BOTTOM) {
        throw native::ArgumentError("Invalid vertical alignment: " + std::string(vAlign));
    }
    const Rect2D rect = boundsIn(this);
    mOrientationChanged = true;
    mPivotX = hAlign == HAlign::LEFT     ? rect.x
              : hAlign == HAlign::CENTER ? rect.x + rect.width / 2
                                         : rect.x + rect.width;
    mPivotY = vAlign == VAlign::TOP      ? rect.y
              : vAlign == VAlign::CENTER ? rect.y + rect.height / 2
                                         : rect.y + rect.height;
}

// Bounds, hit tests, drawing ----------------------------------------------------

DisplayObject::Rect2D DisplayObject::boundsIn(DisplayObjectRef) {
    throw utils::AbstractMethodError();
}

std::shared_ptr<DisplayObject::Rectangle> DisplayObject::getBounds(
    DisplayObjectRef targetSpace, const std::shared_ptr<Rectangle>& resultRect) {
    const Rect2D bounds = boundsIn(targetSpace);
    auto result = resultRect ? resultRect : std::make_shared<Rectangle>();
    bounds.copyTo(*result);
    return result;
}

void DisplayObject::render(core::RenderSupport&, double) {
    throw utils::AbstractMethodError();
}

DisplayObject* DisplayObject::hitTestAt(Point2D localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    if (mMask && !hitTestMaskAt(localPoint)) return nullptr;
    return boundsIn(this).contains(localPoint) ? this : nullptr;
}

DisplayObject* DisplayObject::hitTest(const Point& localPoint, bool forTouch) {
    return hitTestAt(Point2D::of(localPoint), forTouch);
}

bool DisplayObject::hitTestMaskAt(Point2D localPoint) {
    if (!mMask) return true;
    // Held: its hit test may run user code that replaces it.
    const std::shared_ptr<DisplayObject> mask = mMask;
    Matrix2D toMask;
    if (mask->stage()) {
        toMask = transformationTo(mask);
    } else {
        toMask = mask->matrix();
        toMask.invert();
    }
    // A mask may have a mask of its own: a chain of them nests as a tree does.
    bool hit = false;
    native::system::NestingGuard::nestOrRaise(
        [&] { hit = mask->hitTestAt(MatrixUtil::transformPoint(toMask, localPoint), true); },
        "hit-test a chain of masks");
    return hit;
}

bool DisplayObject::hitTestMask(const Point& localPoint) {
    return hitTestMaskAt(Point2D::of(localPoint));
}

}  // namespace velmora::display
