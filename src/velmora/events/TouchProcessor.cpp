#include "velmora/events/TouchProcessor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/utils/nativeApplication.h"

namespace velmora::events {

namespace {

constexpr unsigned KEY_COMMAND = 15;
constexpr unsigned KEY_SHIFT = 16;
constexpr unsigned KEY_CONTROL = 17;

// The TouchPhase constant of that name, or null for any other text.
const char* knownPhase(std::string_view phase) {
    for (const char* name : {TouchPhase::HOVER, TouchPhase::BEGAN, TouchPhase::MOVED,
                             TouchPhase::STATIONARY, TouchPhase::ENDED}) {
        if (phase == name) return name;
    }
    return nullptr;
}

bool isDown(const std::string& phase) {
    return phase == TouchPhase::BEGAN || phase == TouchPhase::MOVED ||
           phase == TouchPhase::STATIONARY;
}

}  // namespace

TouchProcessor::TouchProcessor(const std::shared_ptr<display::Stage>& stage)
    : mStage(stage),
      mRoot(stage),
      mCurrentTouches(std::make_shared<native::Value::Array>()),
      mListener(std::make_shared<Listener>(Listener{this})) {
    if (!stage) throw native::TypeError::nullReference();
    const auto onKey = native::Function::bindWeak(mListener, &Listener::onKey);
    mStage->addEventListener(KeyboardEvent::KEY_DOWN, onKey);
    mStage->addEventListener(KeyboardEvent::KEY_UP, onKey);
    mListening = true;
    monitorInterruptions(true);
}

TouchProcessor::~TouchProcessor() {
    stopListening();
}

void TouchProcessor::stopListening() {
    if (!mListening) return;
    monitorInterruptions(false);
    mStage->removeEventListener(KeyboardEvent::KEY_DOWN, keyListener());
    mStage->removeEventListener(KeyboardEvent::KEY_UP, keyListener());
    mListening = false;
}

void TouchProcessor::Listener::onKey(std::shared_ptr<Event> event) {
    owner->onKey(std::move(event));
}

void TouchProcessor::Listener::onDeactivate() {
    // The processor stays alive for the call, whatever its listeners drop.
    const auto keep = owner->weak_from_this().lock();
    owner->cancelTouches();
}

void TouchProcessor::monitorInterruptions(bool enable) {
    if (!enable) {
        if (const auto source = mInterruptionSource.lock()) {
            source->removeEventListener(
                native::events::Event::DEACTIVATE,
                native::Function::bind(mListener.get(), &Listener::onDeactivate));
        }
        mInterruptionSource.reset();
        return;
    }
    const auto application = utils::nativeApplication();
    if (!application) return;  // nothing to hear on this host
    application->addEventListener(native::events::Event::DEACTIVATE,
                                  native::Function::bindWeak(mListener, &Listener::onDeactivate),
                                  false, 0, true);
    mInterruptionSource = application;
}

native::Function TouchProcessor::keyListener() {
    return native::Function::bind(mListener.get(), &Listener::onKey);
}

void TouchProcessor::dispose() {
    // Held for the call: the marker's "removed" listeners may replace this
    // processor on its instance, which lets go of it.
    const auto keep = weak_from_this().lock();
    stopListening();
    // Off the stage as well, so that no disposed marker stays in the tree.
    if (mTouchMarker) removeTouchMarker();
}

void TouchProcessor::removeTouchMarker() {
    // Forgotten once it is off the stage: a "removed" listener that raises
    // leaves it there, and known, for the next call.
    mTouchMarker->removeFromParent(true);
    mTouchMarker = nullptr;
}

// Queue ---------------------------------------------------------------------------

void TouchProcessor::pushRecord(const Record& record) {
    mQueue.push_back(record);
}

void TouchProcessor::clearQueue() {
    mQueue.clear();  // keeps its capacity
    mQueueHead = 0;
}

void TouchProcessor::enqueue(int touchID, std::string_view phase, double globalX, double globalY,
                             double pressure, double width, double height) {
    const char* known = knownPhase(phase);
    // A touch in an unknown phase would be neither hit-tested nor ever removed.
    if (!known) throw native::ArgumentError("Invalid touch phase: " + std::string(phase));
    pushRecord({touchID, known, globalX, globalY, pressure, width, height});

    if (mCtrlDown && mTouchMarker && touchID == 0) {
        mTouchMarker->moveMarker(globalX, globalY, mShiftDown);
        pushRecord({1, known, mTouchMarker->mockX(), mTouchMarker->mockY(), 1.0, 1.0, 1.0});
    }
}

void TouchProcessor::enqueueMouseLeftStage() {
    auto mouse = getCurrentTouch(0);
    if (!mouse || mouse->phase() != TouchPhase::HOVER) return;

    double x = mouse->globalX();
    double y = mouse->globalY();
    const double w = mStage->stageWidth();
    const double h = mStage->stageHeight();
    const double left = x;
    const double right = w - x;
    const double top = y;
    const double bottom = h - y;
    const double nearest = std::min(std::min(left, right), std::min(top, bottom));

    if (nearest == left) {
        x = -1;
    } else if (nearest == right) {
        x = w + 1;
    } else if (nearest == top) {
        y = -1;
    } else {
        y = h + 1;
    }
    enqueue(0, TouchPhase::HOVER, x, y);
}

// Passes --------------------------------------------------------------------------

void TouchProcessor::advanceTime(double passedTime) {
    auto self = weak_from_this().lock();  // a listener may drop the last other reference
    // A time that is not finite would stop the clock for good: taps would never expire.
    if (std::isfinite(passedTime)) mElapsedTime += passedTime;
    mUpdatedTouches.clear();

    for (std::size_t i = mLastTaps.size(); i-- > 0;) {
        if (mElapsedTime - mLastTaps[i].timestamp > mMultitapTime) {
            mLastTaps.erase(mLastTaps.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    while (mQueueHead < mQueue.size()) {
        for (const auto& value : *mCurrentTouches) {
            auto touch = value.as<Touch>();
            if (touch &&
                (touch->phase() == TouchPhase::BEGAN || touch->phase() == TouchPhase::MOVED)) {
                touch->setPhase(TouchPhase::STATIONARY);
            }
        }
        // At most one record per id: the pass ends at the first repeated id.
        while (mQueueHead < mQueue.size() &&
               !containsTouchWithID(mUpdatedTouches, mQueue[mQueueHead].id)) {
            const Record record = mQueue[mQueueHead++];
            mUpdatedTouches.push_back(createOrUpdateTouch(record));
        }
        if (mQueueHead == mQueue.size()) clearQueue();

        // A listener that throws still leaves the pass finished.
        auto finishPass = native::utils::ScopeGuard([this] {
            removeEndedTouches();
            mUpdatedTouches.clear();
        });
        processTouches(mUpdatedTouches, mShiftDown, mCtrlDown);
    }
}

std::shared_ptr<Touch> TouchProcessor::createOrUpdateTouch(const Record& record) {
    auto touch = getCurrentTouch(record.id);
    if (!touch) {
        touch = std::make_shared<Touch>(record.id);
        addCurrentTouch(touch);
    }
    touch->setGlobalX(record.globalX);
    touch->setGlobalY(record.globalY);
    touch->setPhase(record.phase);
    touch->setTimestamp(mElapsedTime);
    touch->setPressure(record.pressure);
    touch->setWidth(record.width);
    touch->setHeight(record.height);
    if (touch->phase() == TouchPhase::BEGAN) updateTapCount(*touch);
    return touch;
}

void TouchProcessor::updateTapCount(Touch& touch) {
    // Expired taps are gone already (advanceTime), so only the distance counts here.
    const double maxSquared = mMultitapDistance * mMultitapDistance;
    int tapCount = 1;
    for (std::size_t i = 0; i < mLastTaps.size(); ++i) {
        const double dx = mLastTaps[i].globalX - touch.globalX();
        const double dy = mLastTaps[i].globalY - touch.globalY();
        if (dx * dx + dy * dy <= maxSquared) {
            tapCount = mLastTaps[i].tapCount + 1;
            mLastTaps.erase(mLastTaps.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    touch.setTapCount(tapCount);
    mLastTaps.push_back({touch.globalX(), touch.globalY(), touch.timestamp(), tapCount});
}

void TouchProcessor::processTouches(const TouchVector& touches, bool shiftDown, bool ctrlDown) {
    auto self = weak_from_this().lock();
    mNumHovering = 0;
    // The last pass's event is renewed unless a listener kept it (or a nested
    // pass is still using it): a kept event never changes under its holder.
    if (mSpareEvent && mSpareEvent.use_count() == 1 &&
        mSpareEvent->data().asArray() == mCurrentTouches) {
        mSpareEvent->renew(shiftDown, ctrlDown);
    } else {
        mSpareEvent =
            std::make_shared<TouchEvent>(TouchEvent::TOUCH, mCurrentTouches, shiftDown, ctrlDown);
    }
    const auto event = mSpareEvent;
    // After the pass the spare holds none of the objects it reached: it lets
    // them go, or, when someone else holds the event, it is left to them.
    auto releaseEvent = native::utils::ScopeGuard([this, &event] {
        if (mSpareEvent != event) return;
        if (event.use_count() == 2) {
            event->renew(false, false);
        } else {
            mSpareEvent.reset();
        }
    });
    // Hover records hold objects only for the pass.
    auto releaseHovering = native::utils::ScopeGuard([this] {
        for (std::size_t i = 0; i < mNumHovering && i < mHoveringTouchData.size(); ++i) {
            auto& record = mHoveringTouchData[i];
            record.touch = nullptr;
            record.target = nullptr;
            record.bubbleChain.clear();
        }
        mNumHovering = 0;
    });

    // Listeners may change the vector that is walked (a nested pass empties
    // the updated touches), so each step reads it by index and holds its touch.
    for (std::size_t i = 0; i < touches.size(); ++i) {
        const auto touch = touches[i];
        if (!touch) continue;
        const bool hovering = touch->phase() == TouchPhase::HOVER;
        if (hovering && touch->target()) {
            if (mNumHovering == mHoveringTouchData.size()) mHoveringTouchData.emplace_back();
            auto& record = mHoveringTouchData[mNumHovering++];
            record.touch = touch;
            record.target = touch->target();
            record.bubbleChain.assign(touch->bubbleChain().begin(), touch->bubbleChain().end());
        }
        if (hovering || touch->phase() == TouchPhase::BEGAN) {
            if (!mRoot) throw native::TypeError::nullReference();
            const auto root = mRoot;
            // The stage position is the root's own position.
            display::DisplayObject* hit =
                root->hitTest(native::geom::Point(touch->globalX(), touch->globalY()), true);
            touch->setTarget(hit ? hit->sharedSelf() : nullptr);
        }
    }

    // Objects that a hovering pointer left hear of it along the old chain first.
    for (std::size_t i = 0; i < mNumHovering && i < mHoveringTouchData.size(); ++i) {
        const auto& record = mHoveringTouchData[i];
        if (record.touch->target() != record.target) event->dispatch(record.bubbleChain);
    }
    for (std::size_t i = 0; i < touches.size(); ++i) {
        const auto touch = touches[i];
        if (touch) touch->dispatchEvent(event);
    }
}

void TouchProcessor::cancelTouches() {
    // A listener of the cancellation that cancels again would start it over
    // and over; the touches are being cancelled already.
    if (mCancelling) return;
    mCancelling = true;
    auto self = weak_from_this().lock();
    // Forgotten in every case, also when a listener throws.
    auto forget = native::utils::ScopeGuard([this] {
        mCurrentTouches->clear();
        clearQueue();
        mCancelling = false;
    });
    if (mCurrentTouches->empty()) return;

    TouchVector touches;
    for (const auto& value : *mCurrentTouches) {
        auto touch = value.as<Touch>();
        if (!touch) continue;
        if (isDown(touch->phase())) {
            touch->setPhase(TouchPhase::ENDED);
            touch->setCancelled(true);
        }
        touches.push_back(std::move(touch));
    }
    processTouches(touches, mShiftDown, mCtrlDown);
}

// Current touches -----------------------------------------------------------------

void TouchProcessor::addCurrentTouch(const std::shared_ptr<Touch>& touch) {
    auto& list = *mCurrentTouches;
    for (std::size_t i = list.size(); i-- > 0;) {
        auto listed = list[i].as<Touch>();
        if (listed && listed->id() == touch->id()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    list.emplace_back(touch);
}

std::shared_ptr<Touch> TouchProcessor::getCurrentTouch(int touchID) const {
    for (const auto& value : *mCurrentTouches) {
        auto touch = value.as<Touch>();
        if (touch && touch->id() == touchID) return touch;
    }
    return nullptr;
}

bool TouchProcessor::containsTouchWithID(const TouchVector& touches, int touchID) {
    return std::any_of(touches.begin(), touches.end(),
                       [touchID](const auto& touch) { return touch && touch->id() == touchID; });
}

void TouchProcessor::removeEndedTouches() {
    auto& list = *mCurrentTouches;
    for (std::size_t i = list.size(); i-- > 0;) {
        auto touch = list[i].as<Touch>();
        if (touch && touch->phase() == TouchPhase::ENDED) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Settings and keys ---------------------------------------------------------------

void TouchProcessor::setSimulateMultitouch(bool value) {
    if (value == simulateMultitouch()) return;
    // Held for the call, as in dispose: the marker's "added" and "removed"
    // listeners may replace this processor.
    const auto keep = weak_from_this().lock();
    if (value) {
        auto marker = TouchMarker::create();
        marker->setVisible(false);
        // Known before it joins the stage, whose "added" listeners may raise.
        mTouchMarker = marker;
        mStage->addChild(marker);
    } else {
        removeTouchMarker();
    }
}

void TouchProcessor::onKey(std::shared_ptr<Event> event) {
    auto key = std::dynamic_pointer_cast<KeyboardEvent>(event);
    if (!key) return;
    const bool down = key->type() == KeyboardEvent::KEY_DOWN;
    const unsigned code = key->keyCode();

    if (code == KEY_SHIFT) {
        mShiftDown = down;
        return;
    }
    if (code != KEY_CONTROL && code != KEY_COMMAND) return;

    const bool wasDown = mCtrlDown;
    mCtrlDown = down;
    if (!mTouchMarker || wasDown == mCtrlDown) return;

    const auto marker = mTouchMarker;
    marker->setVisible(mCtrlDown);
    marker->moveCenter(mStage->stageWidth() / 2.0, mStage->stageHeight() / 2.0);
    const auto mouse = getCurrentTouch(0);
    const auto mock = getCurrentTouch(1);
    if (mouse) marker->moveMarker(mouse->globalX(), mouse->globalY());

    if (wasDown && mock && mock->phase() != TouchPhase::ENDED) {
        pushRecord({1, TouchPhase::ENDED, mock->globalX(), mock->globalY(), 1.0, 1.0, 1.0});
    } else if (mCtrlDown && mouse) {
        const bool up = mouse->phase() == TouchPhase::HOVER || mouse->phase() == TouchPhase::ENDED;
        pushRecord({1, up ? TouchPhase::HOVER : TouchPhase::BEGAN, marker->mockX(), marker->mockY(),
                    1.0, 1.0, 1.0});
    }
}

}  // namespace velmora::events
