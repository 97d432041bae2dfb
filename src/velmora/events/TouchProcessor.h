// Turns queued touch and mouse input into touches and touch events. Input is
// only queued between frames; advanceTime drains the queue in passes. A pass
// applies queued records oldest first, at most one per touch id, hit-tests new
// and hovering touches against the root (the stage by default) and sends one
// TouchEvent along the bubble chains of the touches that changed; objects that
// a hovering pointer left hear of it along their old chain. It also counts
// taps, cancels touches, turns the mouse leaving the stage into a hover just
// outside it, and lets a mouse user simulate a second touch with the control
// key (the touch processor hears the keys as KeyboardEvents on the stage).
// When the host's native application is deactivated, every touch is
// cancelled.
//
//   auto processor = std::make_shared<TouchProcessor>(stage);
//   processor->enqueue(0, TouchPhase::BEGAN, 120, 80);   // the mouse button goes down
//   processor->enqueue(0, TouchPhase::ENDED, 120, 80);
//   processor->advanceTime(1.0 / 60);   // two passes: began, then ended
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "velmora/display/DisplayObject.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/Touch.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchMarker.h"
#include "velmora/native/Object.h"
#include "velmora/native/Value.h"
#include "velmora/native/events/EventDispatcher.h"

namespace velmora::events {

class TouchProcessor : public native::Object {
public:
    using TouchVector = TouchEvent::TouchVector;

    // Listens to the stage for the keys and to the host's native application
    // (where there is one) for "deactivate". A null stage raises the
    // null-reference error.
    explicit TouchProcessor(const std::shared_ptr<display::Stage>& stage);
    // Stops listening to the stage if dispose did not.
    ~TouchProcessor() override;

    std::string qualifiedClassName() const override { return "velmora.events::TouchProcessor"; }

    // Stops listening for keys and for "deactivate", and takes the touch
    // marker off the stage and disposes it. Current touches and queued input stay. Safe to call
    // twice.
    virtual void dispose();
    // Moves the clock on (a time that is not finite leaves it) and runs passes
    // until the queue is empty.
    virtual void advanceTime(double passedTime);
    // Queues one input, positions in stage coordinates. A phase that is not
    // one of TouchPhase's names raises ArgumentError and queues nothing. With
    // the control key down and simulated multitouch on, input of the mouse
    // (id 0) also queues the mirrored touch 1.
    virtual void enqueue(int touchID, std::string_view phase, double globalX, double globalY,
                         double pressure = 1.0, double width = 1.0, double height = 1.0);
    // A hovering mouse that leaves the stage hovers 1 unit outside its nearest edge.
    virtual void enqueueMouseLeftStage();
    // Ends every touch that is down (marked cancelled), sends one event, then
    // forgets every touch and queued input. Remembered taps stay. A call from
    // a listener of that event does nothing.
    virtual void cancelTouches();

    // Whether the touch marker exists. Switching on adds a hidden marker as
    // the stage's topmost child; switching off removes and disposes it.
    virtual bool simulateMultitouch() const { return mTouchMarker != nullptr; }
    virtual void setSimulateMultitouch(bool value);
    // The longest time in seconds and distance in stage units between two
    // begins of one multi-tap.
    virtual double multitapTime() const { return mMultitapTime; }
    virtual void setMultitapTime(double value) { mMultitapTime = value; }
    virtual double multitapDistance() const { return mMultitapDistance; }
    virtual void setMultitapDistance(double value) { mMultitapDistance = value; }
    // The object that new and hovering touches are hit-tested against; a null
    // root raises the null-reference error at the next such hit test.
    virtual const std::shared_ptr<display::DisplayObject>& root() const { return mRoot; }
    virtual void setRoot(std::shared_ptr<display::DisplayObject> value) {
        mRoot = std::move(value);
    }
    virtual const std::shared_ptr<display::Stage>& stage() const { return mStage; }
    virtual int numCurrentTouches() const { return static_cast<int>(mCurrentTouches->size()); }

protected:
    // One pass: hit-tests the hovering and beginning touches among touches,
    // then sends one event (carrying every current touch) to the objects that
    // hovering touches left and along the chain of each touch.
    virtual void processTouches(const TouchVector& touches, bool shiftDown, bool ctrlDown);

private:
    // One queued input. The phase is one of TouchPhase's constants.
    struct Record {
        int id;
        const char* phase;
        double globalX;
        double globalY;
        double pressure;
        double width;
        double height;
    };
    // A hovering touch with its target and chain from before the pass's hit test.
    struct HoverRecord {
        std::shared_ptr<Touch> touch;
        std::shared_ptr<display::DisplayObject> target;
        Touch::BubbleChain bubbleChain;
    };
    // A remembered begin: where and when, and its place in its tap series.
    struct Tap {
        double globalX;
        double globalY;
        double timestamp;
        int tapCount;
    };

    std::shared_ptr<Touch> createOrUpdateTouch(const Record& record);
    void updateTapCount(Touch& touch);
    void addCurrentTouch(const std::shared_ptr<Touch>& touch);
    std::shared_ptr<Touch> getCurrentTouch(int touchID) const;
    static bool containsTouchWithID(const TouchVector& touches, int touchID);
    void pushRecord(const Record& record);
    void clearQueue();
    void removeEndedTouches();
    void onKey(std::shared_ptr<Event> event);
    // Registers the "deactivate" listener on the host's native application,
    // looked up by name (a host without one is left alone), or removes it from
    // the application it was registered on: no lookup on the way out, which
    // may run while the process's class-wide objects are going.
    void monitorInterruptions(bool enable);
    // Equal to every other binding of the key listener, so it also unregisters.
    native::Function keyListener();
    void stopListening();
    // Takes the marker off the stage and disposes it, then forgets it.
    void removeTouchMarker();

    std::shared_ptr<display::Stage> mStage;
    std::shared_ptr<display::DisplayObject> mRoot;
    double mElapsedTime = 0;
    std::shared_ptr<TouchMarker> mTouchMarker;
    // Oldest first.
    std::vector<Tap> mLastTaps;
    bool mShiftDown = false;
    bool mCtrlDown = false;
    double mMultitapTime = 0.3;
    double mMultitapDistance = 25;
    // Oldest first from mQueueHead on; the entries before it are taken.
    std::vector<Record> mQueue;
    std::size_t mQueueHead = 0;
    // The live list that every touch event carries: Touch values in order of creation.
    native::Value::ArrayRef mCurrentTouches;
    bool mListening = false;
    // The object of the key and "deactivate" listeners. Only the processor
    // holds it and the stage and the host hold it weakly, so the listeners
    // lapse with the processor, also for a dispatch that is already running.
    struct Listener {
        TouchProcessor* owner;
        void onKey(std::shared_ptr<Event> event);
        void onDeactivate();
    };
    std::shared_ptr<Listener> mListener;
    std::weak_ptr<native::events::EventDispatcher> mInterruptionSource;
    bool mCancelling = false;

    // Scratch of one pass, kept with its capacity.
    TouchVector mUpdatedTouches;
    std::vector<HoverRecord> mHoveringTouchData;
    std::size_t mNumHovering = 0;
    // The event of the last pass, for the next one.
    std::shared_ptr<TouchEvent> mSpareEvent;
};

}  // namespace velmora::events
