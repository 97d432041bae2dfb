/*
 * Checks how queued touch records become touch events, and what holds when listeners cancel, throw
 * or drop objects halfway through. A test queues records with enqueue, and advanceTime then moves
 * the clock and works the queue off in one or more passes. A pass updates the touches, hit-tests
 * where needed and sends one event along the chains of the touches that changed. Two recorders
 * watch this: a processor subclass notes the touches of each pass, and listeners on the tree note
 * what the objects heard. Tree, recorders and processor are new for each test, while the
 * application object that announces "deactivate" is shared by the process.
 */
#include "velmora/events/TouchProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/TouchMarker.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/events/TouchTestSupport.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/desktop/NativeApplication.h"

namespace {

using touchtest::Deliveries;
using touchtest::DisplayObject;
using touchtest::nameOf;
using touchtest::TouchTree;
using velmora::events::KeyboardEvent;
using velmora::events::Touch;
using velmora::events::TouchEvent;
using velmora::events::TouchPhase;
using velmora::events::TouchProcessor;

using Passes = std::vector<std::vector<std::string>>;

constexpr double FRAME = 1.0 / 64;  // exact in binary, so clock sums are exact

// Notes the touches that each pass changed, after their hit test:
// "id:phase@x,y>target".
class RecordingProcessor : public TouchProcessor {
public:
    using TouchProcessor::TouchProcessor;
    std::vector<std::string> passes;

protected:
    void processTouches(const TouchVector& touches, bool shiftDown, bool ctrlDown) override {
        // The base call comes first because it does the hit test that sets the targets, and it
        // also dispatches the event. If a listener throws, the error leaves from here and the pass
        // is not noted.
        TouchProcessor::processTouches(touches, shiftDown, ctrlDown);
        std::string pass;
        // A touch without a target is written with "null" after the ">".
        for (const auto& touch : touches) {
            if (!pass.empty()) pass += " ";
            pass += std::to_string(touch->id()) + ":" + touch->phase() + "@" +
                    velmora::native::numberToString(touch->globalX()) + "," +
                    velmora::native::numberToString(touch->globalY()) + ">" +
                    nameOf(touch->target().get());
        }
        passes.push_back(pass);
    }
};

// The processor is built on the stage, so the tree must be declared before it. For reading the
// expectations: (110, 110) hits a, (185, 125) hits b, (450, 350) hits c, and a and b lie inside g.
// The stage measures 800 by 600.
struct TouchProcessorTest : ::testing::Test {
    TouchTree tree;
    Deliveries deliveries;
    std::shared_ptr<RecordingProcessor> processor =
        std::make_shared<RecordingProcessor>(tree.stage);

    // The recorder listens before any listener a test adds to the tree, so its entry is already
    // there when a test's own listener cancels, stops or throws.
    void SetUp() override { deliveries.listenTo(tree.all()); }

    // Runs one frame and empties the recorder, so each comparison sees only what happened since
    // the last one.
    Passes frame() {
        processor->advanceTime(FRAME);
        return deliveries.take();
    }
    std::vector<std::string> takePasses() {
        // A moved-from vector has unspecified contents, so it is cleared before it is used again.
        auto result = std::move(processor->passes);
        processor->passes.clear();
        return result;
    }
};

TEST_F(TouchProcessorTest, APassTakesOneRecordPerIdOldestFirst) {
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    frame();

    // The first pass takes the move to 111 and ends at the second record for id 0. The second pass
    // takes the move to 112 and the begin of id 1, which waits although its id is different, so
    // records are never applied out of order.
    processor->enqueue(0, TouchPhase::MOVED, 111, 110);
    processor->enqueue(0, TouchPhase::MOVED, 112, 110);
    processor->enqueue(1, TouchPhase::BEGAN, 450, 350);
    EXPECT_EQ(frame(), (Passes{
                           {"a<a 0:moved", "g<a 0:moved", "stage<a 0:moved"},
                           {"a<a 0:moved", "g<a 0:moved", "stage<a 0:moved 1:began", "c<c 1:began"},
                       }));

    // Different ids in one frame: one pass, one event.
    processor->enqueue(1, TouchPhase::MOVED, 451, 350);
    processor->enqueue(0, TouchPhase::ENDED, 112, 110);
    // The chains are walked in the order of the queue, so c comes before a. Within one object the
    // touches keep the processor's own order, which is why the stage lists 0 before 1.
    EXPECT_EQ(frame(),
              (Passes{{"c<c 1:moved", "stage<c 0:ended 1:moved", "a<a 0:ended", "g<a 0:ended"}}));
    // An ended touch is still reported in its last pass and removed after it, which leaves touch
    // 1.
    EXPECT_EQ(processor->numCurrentTouches(), 1);
}

TEST_F(TouchProcessorTest, PhasesFromBeganThroughStationaryToEnded) {
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    EXPECT_EQ(frame(), (Passes{{"a<a 0:began", "g<a 0:began", "stage<a 0:began"}}));
    EXPECT_EQ(frame(), Passes{});  // no input, no pass: touch 0 is still "began"

    // Another touch's input: touch 0 is carried as stationary, but only
    // touch 1's chain is walked.
    processor->enqueue(1, TouchPhase::BEGAN, 450, 350);
    EXPECT_EQ(frame(), (Passes{{"c<c 1:began", "stage<c 0:stationary 1:began"}}));

    // A finger that slides off its object keeps reporting to it.
    processor->enqueue(0, TouchPhase::MOVED, 300, 300);
    EXPECT_EQ(frame(), (Passes{{"a<a 0:moved", "g<a 0:moved", "stage<a 0:moved 1:stationary"}}));

    processor->enqueue(0, TouchPhase::ENDED, 300, 300);
    processor->enqueue(1, TouchPhase::ENDED, 450, 350);
    // The stage is in both chains but is called once, on the way up from a, with both touches in
    // its entry. The chain of touch 1 then adds only c.
    EXPECT_EQ(frame(),
              (Passes{{"a<a 0:ended", "g<a 0:ended", "stage<a 0:ended 1:ended", "c<c 1:ended"}}));
    EXPECT_EQ(processor->numCurrentTouches(), 0);
}

TEST_F(TouchProcessorTest, HoveringPointerTellsTheObjectsItLeftAlongTheirOldChain) {
    // Holds the last answer a's listener got. It turns false only if a is told about the pointer
    // leaving, by an event that has no touch left on a.
    bool aInteracts = true;
    tree.a->addEventListener(TouchEvent::TOUCH,
                             velmora::native::Function::of([&](std::shared_ptr<TouchEvent> event) {
                                 aInteracts = event->interactsWith(tree.a.get());
                             }));

    processor->enqueue(0, TouchPhase::HOVER, 110, 110);
    EXPECT_EQ(frame(), (Passes{{"a<a 0:hover", "g<a 0:hover", "stage<a 0:hover"}}));
    EXPECT_TRUE(aInteracts);

    // a and its ancestors first, with a as target; then b, shared ancestors skipped.
    processor->enqueue(0, TouchPhase::HOVER, 185, 125);
    EXPECT_EQ(frame(), (Passes{{"a<a", "g<a 0:hover", "stage<a 0:hover", "b<b 0:hover"}}));
    EXPECT_FALSE(aInteracts);

    // Leaving the stage: nearest edge is the top (125), so the pointer hovers at y = -1.
    processor->enqueueMouseLeftStage();
    // The touch now has no target and so no chain of its own. Only the old chain of b is walked,
    // and its objects find no touch on them.
    EXPECT_EQ(frame(), (Passes{{"b<b", "g<b", "stage<b"}}));
    EXPECT_EQ(takePasses().back(), "0:hover@185,-1>null");
}

TEST_F(TouchProcessorTest, MouseLeavingTheStageHoversOneUnitBeyondTheNearestEdge) {
    struct Case {
        double x, y;
        const char* expected;
    };
    // The nearest edge decides which coordinate changes; the other one is kept. At (795, 300) the
    // right edge is 5 away, so x becomes 800 + 1 = 801 and y stays 300.
    const Case cases[] = {
        {10, 300, "0:hover@-1,300>null"},   {400, 595, "0:hover@400,601>null"},
        {795, 300, "0:hover@801,300>null"}, {400, 2, "0:hover@400,-1>null"},
        {0, 0, "0:hover@-1,0>null"},         // left before top
        {800, 600, "0:hover@801,600>null"},  // right before bottom
        {400, 600, "0:hover@400,601>null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The hover puts touch 0 at the point of the case, since leaving the stage starts from the
        // last known position. Its own pass is thrown away before the part under test.
        processor->enqueue(0, TouchPhase::HOVER, c.x, c.y);
        processor->advanceTime(FRAME);
        takePasses();
        processor->enqueueMouseLeftStage();
        processor->advanceTime(FRAME);
        EXPECT_EQ(takePasses(), std::vector<std::string>{c.expected});
    }

    // With the button down the mouse keeps its touch and nothing is queued.
    processor->enqueue(0, TouchPhase::BEGAN, 10, 300);
    processor->advanceTime(FRAME);
    takePasses();
    processor->enqueueMouseLeftStage();
    processor->advanceTime(FRAME);
    EXPECT_TRUE(takePasses().empty());
}

TEST_F(TouchProcessorTest, TapCountFollowsTimeAndDistance) {
    struct Case {
        double dx;
        double gap;  // seconds between the two begins
        int id;
        int expected;
    };
    // The limits are 0.3 seconds and 25 units, both inclusive. A distance of 30 or a gap of 0.35
    // starts again at 1, while 25 or exactly 0.3 still gives 2.
    const Case cases[] = {
        {10, 0.2, 0, 2},  {30, 0.2, 0, 1},
        {10, 0.35, 0, 1}, {10, 0.3, 0, 2},  // a tap exactly multitapTime old still counts
        {25, 0.1, 0, 2},                    // exactly multitapDistance away still counts
        {0, 0.1, 5, 2},                     // whatever the id
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << " " << c.gap << " " << c.id);
        // A new processor per case starts its clock at 0 and remembers no taps, so no case can add
        // to the count of the one before.
        auto fresh = std::make_shared<TouchProcessor>(tree.stage);
        std::shared_ptr<Touch> second;
        auto keep = velmora::native::Function::of([&](std::shared_ptr<TouchEvent> event) {
            if (!second) second = event->getTouch(tree.stage.get(), TouchPhase::BEGAN, c.id);
        });
        fresh->enqueue(0, TouchPhase::BEGAN, 100, 100);
        fresh->enqueue(0, TouchPhase::ENDED, 100, 100);
        // Both records are applied at clock 0, in two passes because they share an id. The advance
        // by c.gap below is then exactly the time between the two begins.
        fresh->advanceTime(0);
        // Attached only after the first tap, so the touch it keeps can only be the second one.
        tree.stage->addEventListener(TouchEvent::TOUCH, keep);
        fresh->enqueue(c.id, TouchPhase::BEGAN, 100 + c.dx, 100);
        fresh->advanceTime(c.gap);
        // Removed before the ASSERT, which may leave the test, and before second goes out of
        // scope, because the listener refers to that local variable.
        tree.stage->removeEventListener(TouchEvent::TOUCH, keep);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->tapCount(), c.expected);
    }
}

TEST_F(TouchProcessorTest, ATripleTapCountsOneTwoThree) {
    std::vector<int> counts;
    tree.a->addEventListener(TouchEvent::TOUCH,
                             velmora::native::Function::of([&](std::shared_ptr<TouchEvent> event) {
                                 if (auto t = event->getTouch(tree.a.get(), TouchPhase::BEGAN)) {
                                     counts.push_back(t->tapCount());
                                 }
                             }));
    for (int i = 0; i < 3; ++i) {
        // Each begin lies one unit and 1/64 second from the one before, well within both limits,
        // so the count keeps rising.
        processor->enqueue(0, TouchPhase::BEGAN, 110 + i, 110);
        processor->enqueue(0, TouchPhase::ENDED, 110 + i, 110);
        // Begin and end share an id and take two passes. The listener asks for "began" only, so
        // the second pass adds no count.
        processor->advanceTime(FRAME);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
}

TEST_F(TouchProcessorTest, CancellingEndsTouchesThatAreDownAndForgetsEverything) {
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    processor->enqueue(1, TouchPhase::HOVER, 185, 125);
    frame();
    processor->enqueue(0, TouchPhase::MOVED, 112, 110);  // queued, then dropped

    std::shared_ptr<TouchEvent> seen;
    tree.a->addEventListener(
        TouchEvent::TOUCH,
        velmora::native::Function::of([&](std::shared_ptr<TouchEvent> e) { seen = e; }));
    processor->cancelTouches();
    // Cancelling dispatches at once, without waiting for advanceTime. Touch 0 is down and is
    // ended, while touch 1 only hovers and keeps its phase, though its chain is walked as well and
    // b hears of it.
    EXPECT_EQ(
        deliveries.take(),
        (Passes{{"a<a 0:ended", "g<a 0:ended 1:hover", "stage<a 0:ended 1:hover", "b<b 1:hover"}}));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->getTouch(tree.a.get()), nullptr);  // its list is the processor's, now empty
    EXPECT_EQ(processor->numCurrentTouches(), 0);
    EXPECT_EQ(frame(), Passes{});  // the queued move is gone

    // The finger's later records make a touch without target that reaches no one.
    processor->enqueue(0, TouchPhase::MOVED, 113, 110);
    EXPECT_EQ(frame(), Passes{});
    // A move is not hit-tested, so the touch is made with no target and counts as current until
    // its end arrives.
    EXPECT_EQ(processor->numCurrentTouches(), 1);
    processor->enqueue(0, TouchPhase::ENDED, 113, 110);
    EXPECT_EQ(frame(), Passes{});
    EXPECT_EQ(processor->numCurrentTouches(), 0);
}

TEST_F(TouchProcessorTest, CancelledTouchIsMarked) {
    std::vector<std::string> seen;
    tree.a->addEventListener(TouchEvent::TOUCH,
                             velmora::native::Function::of([&](std::shared_ptr<TouchEvent> e) {
                                 auto t = e->getTouch(tree.a.get());
                                 // During the dispatch the list still holds the touch, so t is not
                                 // null here; it is emptied only after the event has gone round.
                                 seen.push_back(t->phase() + (t->cancelled() ? " cancelled" : ""));
                             }));
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    frame();
    processor->cancelTouches();
    processor->cancelTouches();  // nothing left: no event
    EXPECT_EQ(seen, (std::vector<std::string>{"began", "ended cancelled"}));
}

TEST_F(TouchProcessorTest, SimulatedMultitouchMirrorsTheMouseThroughTheMarkerCentre) {
    const int children = tree.stage->numChildren();
    processor->setSimulateMultitouch(true);
    // The second call changes nothing: one marker is added, not two.
    processor->setSimulateMultitouch(true);
    EXPECT_EQ(tree.stage->numChildren(), children + 1);
    // The marker is the last child, so its index is the number of children there were before.
    auto marker =
        std::dynamic_pointer_cast<velmora::events::TouchMarker>(tree.stage->getChildAt(children));
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->visible());

    // The marker stays hidden until a control key is down; only then does the mouse bring touch 1
    // along.
    tree.key(KeyboardEvent::KEY_DOWN, 17);
    EXPECT_TRUE(marker->visible());
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    EXPECT_EQ(frame(), (Passes{{"a<a 0:began", "g<a 0:began", "stage<a 0:began 1:began"}}));
    // The centre starts in the middle of the stage at (400, 300), so touch 1 is at 800 - 110 = 690
    // and 600 - 110 = 490. No object of the tree but the stage is there.
    EXPECT_EQ(takePasses(), (std::vector<std::string>{"0:began@110,110>a 1:began@690,490>stage"}));

    // With shift the centre moves along: both touches move in parallel.
    tree.key(KeyboardEvent::KEY_DOWN, 16);
    processor->enqueue(0, TouchPhase::MOVED, 120, 115);
    frame();
    // The mouse moved by (10, 5) and the centre with it, to (410, 305). Touch 1 goes from (690,
    // 490) to (700, 495).
    EXPECT_EQ(takePasses(), (std::vector<std::string>{"0:moved@120,115>a 1:moved@700,495>stage"}));
    tree.key(KeyboardEvent::KEY_UP, 16);
    processor->enqueue(0, TouchPhase::MOVED, 130, 115);
    frame();
    // With shift up the centre stays at (410, 305), so touch 1 is at 820 - 130 = 690 and 610 - 115
    // = 495.
    EXPECT_EQ(takePasses(), (std::vector<std::string>{"0:moved@130,115>a 1:moved@690,495>stage"}));

    // Releasing the key ends touch 1 where it is, hides the marker and
    // centres it again on the mouse as it was; then the mouse alone moves on.
    tree.key(KeyboardEvent::KEY_UP, 17);
    EXPECT_FALSE(marker->visible());
    processor->enqueue(0, TouchPhase::MOVED, 131, 115);
    frame();
    // Touch 1 comes first because releasing the key queued its end before the mouse move was
    // queued. The ids differ, so one pass takes both.
    EXPECT_EQ(takePasses(), (std::vector<std::string>{"1:ended@690,495>stage 0:moved@131,115>a"}));
    // The centre is back at (400, 300) and the real marker is at the mouse position from the time
    // of the release, x = 130. The later move to 131 does not shift the hidden marker.
    EXPECT_EQ(marker->mockX(), 800 - 130);
    EXPECT_EQ(marker->mockY(), 600 - 115);

    // Pressing it while the mouse hovers starts touch 1 hovering at the mirror point.
    processor->enqueue(0, TouchPhase::ENDED, 131, 115);
    processor->enqueue(0, TouchPhase::HOVER, 131, 115);
    frame();
    takePasses();
    tree.key(KeyboardEvent::KEY_DOWN, 15);  // command serves as control
    frame();
    // No record came from the mouse, so only touch 1 is in the pass, at 800 - 131 = 669 and 600 -
    // 115 = 485.
    EXPECT_EQ(takePasses(), (std::vector<std::string>{"1:hover@669,485>stage"}));

    // The mouse leaving the stage takes touch 1 along, mirrored.
    processor->enqueueMouseLeftStage();
    frame();
    // The top edge is nearest to (131, 115), so the mouse goes to y = -1 and its mirror to 600 + 1
    // = 601, beyond the bottom edge. Neither point is on the stage, hence the null targets.
    EXPECT_EQ(takePasses(), (std::vector<std::string>{"0:hover@131,-1>null 1:hover@669,601>null"}));

    processor->setSimulateMultitouch(false);
    EXPECT_EQ(tree.stage->numChildren(), children);
    EXPECT_EQ(marker->parent(), nullptr);
    EXPECT_FALSE(processor->simulateMultitouch());
}

TEST_F(TouchProcessorTest, KeyStateOfThePassGoesIntoTheEvent) {
    std::vector<std::string> flags;
    tree.stage->addEventListener(TouchEvent::TOUCH,
                                 velmora::native::Function::of([&](std::shared_ptr<TouchEvent> e) {
                                     flags.push_back(std::string(e->shiftKey() ? "shift" : "-") +
                                                     (e->ctrlKey() ? "ctrl" : "-"));
                                 }));
    processor->enqueue(0, TouchPhase::HOVER, 10, 10);
    tree.key(KeyboardEvent::KEY_DOWN, 16);  // after the input, before the pass
    processor->advanceTime(FRAME);
    tree.key(KeyboardEvent::KEY_DOWN, 17);
    processor->enqueue(0, TouchPhase::HOVER, 11, 10);
    processor->advanceTime(FRAME);
    tree.key(KeyboardEvent::KEY_UP, 16);
    tree.key(KeyboardEvent::KEY_UP, 17);
    tree.key(KeyboardEvent::KEY_DOWN, 65);  // any other key changes nothing
    processor->enqueue(0, TouchPhase::HOVER, 12, 10);
    processor->advanceTime(FRAME);
    // The keys are read when the pass runs, not when a record is queued: the first hover was
    // queued before shift went down and still reports it.
    EXPECT_EQ(flags, (std::vector<std::string>{"shift-", "shiftctrl", "--"}));
}

// Passes reuse their event; one that a listener kept must not change under it,
// and the reused one must not keep the objects it reached alive.
TEST_F(TouchProcessorTest, AKeptEventStaysAsItWasAndPassesHoldNoObjectsAfterwards) {
    std::shared_ptr<TouchEvent> kept;
    std::vector<const TouchEvent*> events;
    auto listener = velmora::native::Function::of([&](std::shared_ptr<TouchEvent> e) {
        // The raw pointers are only compared. While kept holds the first event its address cannot
        // be given to another, so different pointers prove that the second pass used a different
        // object.
        events.push_back(e.get());
        if (!kept) kept = e;
    });
    tree.stage->addEventListener(TouchEvent::TOUCH, listener);
    tree.key(KeyboardEvent::KEY_DOWN, 16);
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    processor->advanceTime(FRAME);
    tree.key(KeyboardEvent::KEY_UP, 16);
    processor->enqueue(0, TouchPhase::MOVED, 111, 110);
    processor->advanceTime(FRAME);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0], events[1]);
    EXPECT_TRUE(kept->shiftKey());
    // The first pass ran one frame after the clock started at 0, and the second pass did not
    // overwrite that time.
    EXPECT_EQ(kept->timestamp(), FRAME);
    EXPECT_EQ(kept->target(), nullptr);
    tree.stage->removeEventListener(TouchEvent::TOUCH, listener);

    // A pass reaches a new object; once the tree and the test let it go, it is gone.
    auto extra = std::make_shared<velmora::display::Quad>(20, 20);
    extra->setX(700);
    tree.stage->addChild(extra);
    processor->enqueue(1, TouchPhase::BEGAN, 705, 5);
    // The touch has to end as well, because a current touch holds its target and would keep the
    // quad alive.
    processor->enqueue(1, TouchPhase::ENDED, 705, 5);
    processor->advanceTime(FRAME);
    processor->advanceTime(FRAME);
    std::weak_ptr<velmora::display::Quad> watch = extra;
    tree.stage->removeChild(extra);
    extra.reset();
    // The recorder holds an event of its own and gives it up here, so that the check is about what
    // the processor still holds.
    deliveries.lastEvent.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(TouchProcessorTest, RecordQueuedByAListenerIsAppliedInALaterPassOfTheSameFrame) {
    bool queued = false;
    tree.a->addEventListener(TouchEvent::TOUCH, velmora::native::Function::of([&] {
                                 // Queues just once; otherwise each further event reaching a would
                                 // queue another begin for id 1.
                                 if (queued) return;
                                 queued = true;
                                 processor->enqueue(1, TouchPhase::BEGAN, 450, 350);
                             }));
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    // advanceTime keeps going until the queue is empty, so a record added during the first pass
    // gets its own pass in the same call. Touch 0 has no new record by then and is carried as
    // stationary.
    EXPECT_EQ(frame(), (Passes{{"a<a 0:began", "g<a 0:began", "stage<a 0:began"},
                               {"c<c 1:began", "stage<c 0:stationary 1:began"}}));
}

TEST_F(TouchProcessorTest, RootDecidesWhatIsHit) {
    // The stage position is taken as the root's own position.
    processor->setRoot(tree.c);
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    // (10, 10) is read in c's own coordinates and hits c, which other tests reach at (450, 350).
    // The root limits only the hit test: the event still bubbles up to the stage.
    EXPECT_EQ(frame(), (Passes{{"c<c 0:began", "stage<c 0:began"}}));

    processor->setRoot(nullptr);
    processor->enqueue(1, TouchPhase::MOVED, 10, 10);  // no hit test: fine
    processor->advanceTime(FRAME);
    // A hover has to be hit-tested, and with no root that ends in the null-reference error.
    processor->enqueue(2, TouchPhase::HOVER, 10, 10);
    EXPECT_THROW(processor->advanceTime(FRAME), velmora::native::TypeError);
}

TEST_F(TouchProcessorTest, UnknownPhaseIsRefusedAndNothingIsQueued) {
    // The match is exact: a capital letter or a trailing space is enough for a refusal.
    for (const char* phase : {"tap", "", "Began", "began "}) {
        SCOPED_TRACE(phase);
        try {
            // The error comes from enqueue itself, so no bad record waits in the queue to fail
            // later in advanceTime.
            processor->enqueue(0, phase, 110, 110);
            ADD_FAILURE() << "expected ArgumentError";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(), std::string("Invalid touch phase: ") + phase);
        }
    }
    EXPECT_EQ(frame(), Passes{});
    EXPECT_EQ(processor->numCurrentTouches(), 0);
}

TEST_F(TouchProcessorTest, NullStageIsANullReference) {
    try {
        TouchProcessor broken(nullptr);
        FAIL() << "expected the null-reference error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
    }
}

TEST_F(TouchProcessorTest, DisposeTakesTheMarkerOffTheStageAndStopsListeningForKeys) {
    const int children = tree.stage->numChildren();
    processor->setSimulateMultitouch(true);
    auto marker = tree.stage->getChildAt(children);
    processor->dispose();
    // A second dispose must find nothing left to do and raise no error.
    processor->dispose();
    EXPECT_EQ(tree.stage->numChildren(), children);
    EXPECT_EQ(marker->parent(), nullptr);
    EXPECT_FALSE(processor->simulateMultitouch());
    EXPECT_FALSE(tree.stage->hasEventListener(KeyboardEvent::KEY_DOWN));
    EXPECT_FALSE(tree.stage->hasEventListener(KeyboardEvent::KEY_UP));
}

TEST_F(TouchProcessorTest, AMarkerStaysKnownWhileAStageListenerThatRaisesKeepsItThere) {
    const int children = tree.stage->numChildren();
    // The order of the rounds matters: "added" raises while simulation is turned on and leaves the
    // marker on the stage, and the "removed" round starts from there, raising while it is turned
    // off.
    for (const char* type : {"added", "removed"}) {
        SCOPED_TRACE(type);
        bool raise = true;
        const auto raiseOnce = velmora::native::Function::of([&raise] {
            // Raises on the first call only, since exchange sets the flag to false before the
            // throw.
            if (std::exchange(raise, false)) throw std::runtime_error("listener");
        });
        tree.stage->addEventListener(type, raiseOnce);
        const bool on = std::string(type) == "added";
        EXPECT_THROW(processor->setSimulateMultitouch(on), std::runtime_error);
        // Added before the error, or left on the stage by it: either way on the stage, and known.
        EXPECT_EQ(tree.stage->numChildren(), children + 1);
        // The processor has to go on knowing a marker that is still on the stage, or the last call
        // of the test could not take it off.
        EXPECT_TRUE(processor->simulateMultitouch());
        tree.stage->removeEventListener(type, raiseOnce);
    }
    processor->setSimulateMultitouch(false);
    EXPECT_EQ(tree.stage->numChildren(), children);
}

TEST_F(TouchProcessorTest, AProcessorDroppedByAKeyListenerThatRunsBeforeItsOwnIsNotCalled) {
    // The fixture's processor goes first, so that the one made below is the only processor
    // listening for keys.
    processor.reset();
    std::shared_ptr<TouchProcessor> dropped;
    // Attached before the processor exists, so it runs first. The processor is then freed while
    // the dispatch still has the processor's own listener ahead of it.
    tree.stage->addEventListener(KeyboardEvent::KEY_DOWN,
                                 velmora::native::Function::of([&dropped] { dropped.reset(); }));
    dropped = std::make_shared<TouchProcessor>(tree.stage);
    tree.key(KeyboardEvent::KEY_DOWN, 17);  // would reach the freed processor otherwise
    EXPECT_EQ(dropped, nullptr);
}

TEST_F(TouchProcessorTest, DestroyedProcessorLeavesNoListenerOnTheStage) {
    processor.reset();
    // Here the destructor alone removes the listener; dispose was not called.
    EXPECT_FALSE(tree.stage->hasEventListener(KeyboardEvent::KEY_DOWN));
    tree.key(KeyboardEvent::KEY_DOWN, 17);  // would reach a freed processor otherwise
}

TEST_F(TouchProcessorTest, TheApplicationLeavingTheForegroundCancelsTheTouches) {
    const auto& application = velmora::native::desktop::NativeApplication::nativeApplication();
    processor->enqueue(0, TouchPhase::BEGAN, 120, 120);
    processor->enqueue(1, TouchPhase::BEGAN, 450, 350);
    frame();
    // The touches end inside this call, with no advanceTime, and both are in one event.
    application->dispatchDeactivate();
    EXPECT_EQ(processor->numCurrentTouches(), 0);
    EXPECT_EQ(deliveries.take(),
              (Passes{{"a<a 0:ended", "g<a 0:ended", "stage<a 0:ended 1:ended", "c<c 1:ended"}}));

    // A disposed processor, and one that is gone, hear nothing more.
    processor->enqueue(0, TouchPhase::BEGAN, 120, 120);
    frame();
    deliveries.take();
    // Disposing does not end the touch that is down. It is still counted after the next
    // deactivation, which shows that the processor no longer hears it.
    processor->dispose();
    application->dispatchDeactivate();
    EXPECT_EQ(processor->numCurrentTouches(), 1);
    EXPECT_FALSE(application->hasEventListener("deactivate"));
    // A processor that is destroyed without dispose must take its listener off the application
    // too, because the application outlives it.
    auto other = std::make_shared<TouchProcessor>(tree.stage);
    EXPECT_TRUE(application->hasEventListener("deactivate"));
    other.reset();
    application->dispatchDeactivate();
    EXPECT_TRUE(deliveries.take().empty());
}

TEST_F(TouchProcessorTest, ClockIgnoresTimesThatAreNotFinite) {
    std::vector<std::string> seen;
    tree.stage->addEventListener(
        TouchEvent::TOUCH, velmora::native::Function::of([&](std::shared_ptr<TouchEvent> e) {
            // Each pass of this test handles a begin, so t is never null here.
            auto t = e->getTouch(tree.stage.get(), TouchPhase::BEGAN);
            seen.push_back(velmora::native::numberToString(t->timestamp()) + " x" +
                           std::to_string(t->tapCount()));
        }));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->advanceTime(0.125);
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    // The frame still applies its records, but the clock stays at 0.125. Adding NaN or infinity
    // would spoil every later time and tap comparison.
    processor->advanceTime(nan);
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->advanceTime(inf);
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    // The clock goes to 0.125 + 0.5 = 0.625. Half a second is beyond the tap limit of 0.3, so the
    // count starts again at 1.
    processor->advanceTime(0.5);  // the taps have expired
    EXPECT_EQ(seen, (std::vector<std::string>{"0.125 x1", "0.125 x2", "0.125 x3", "0.625 x1"}));
}

TEST_F(TouchProcessorTest, ObjectsOfAPassStayAliveWhenAListenerDropsThem) {
    // a's listener takes the whole group out of the tree and every other
    // reference is dropped; g, the stage and b are still called.
    std::weak_ptr<DisplayObject> weakA = tree.a;
    // The listener captures weak references only; a shared one would keep the group alive and the
    // checks at the end would fail.
    std::weak_ptr<DisplayObject> weakG = tree.g;
    tree.a->addEventListener(TouchEvent::TOUCH, velmora::native::Function::of([&] {
                                 if (auto g = weakG.lock()) g->removeFromParent();
                             }));
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    processor->enqueue(1, TouchPhase::BEGAN, 185, 125);
    // From here the tree alone holds a, b and g, besides what the processor takes hold of during
    // the pass.
    tree.a.reset();
    tree.b.reset();
    tree.g.reset();
    // b is called after its group has left the tree, and g and the stage still follow a. The
    // chains are therefore fixed before the first listener runs, and they hold their objects until
    // the pass is over.
    EXPECT_EQ(
        frame(),
        (Passes{{"a<a 0:began", "g<a 0:began 1:began", "stage<a 0:began 1:began", "b<b 1:began"}}));

    // The touches still hold their targets; once they end and leave, so do the objects.
    processor->enqueue(0, TouchPhase::ENDED, 110, 110);
    processor->enqueue(1, TouchPhase::ENDED, 185, 125);
    frame();
    // The event kept by the recorder is released before asking whether the objects are gone.
    deliveries.lastEvent.reset();
    EXPECT_TRUE(weakA.expired());
    EXPECT_TRUE(weakG.expired());
}

TEST_F(TouchProcessorTest, AListenerMayDropTheProcessorDuringItsPass) {
    std::weak_ptr<TouchProcessor> weak = processor;
    // The listener empties the shared pointer in the middle of the pass, so the calls below go
    // through a raw one.
    auto* raw = processor.get();
    tree.a->addEventListener(TouchEvent::TOUCH,
                             velmora::native::Function::of([&] { processor.reset(); }));
    raw->enqueue(0, TouchPhase::BEGAN, 110, 110);
    // Begin and end share an id and so need two passes. The processor is dropped in the first and
    // must stay alive until the second is done.
    raw->enqueue(0, TouchPhase::ENDED, 110, 110);
    raw->advanceTime(FRAME);  // both passes run on the held processor
    EXPECT_EQ(deliveries.take().size(), 2u);
    // advanceTime holds the processor only while it runs; once it returns, nothing keeps it alive.
    EXPECT_TRUE(weak.expired());
}

TEST_F(TouchProcessorTest, AThrowingListenerStillLeavesThePassFinished) {
    tree.a->addEventListener(TouchEvent::TOUCH, velmora::native::Function::of(
                                                    [] { throw std::runtime_error("listener"); }));
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    processor->enqueue(1, TouchPhase::BEGAN, 450, 350);
    // The listener's error reaches the caller of advanceTime and is not swallowed.
    EXPECT_THROW(processor->advanceTime(FRAME), std::runtime_error);
    processor->enqueue(0, TouchPhase::ENDED, 110, 110);
    // Throws again because a also hears the end. The ended touch must be removed even then, or it
    // would stay current for good.
    EXPECT_THROW(processor->advanceTime(FRAME), std::runtime_error);
    EXPECT_EQ(processor->numCurrentTouches(), 1);  // the ended touch 0 is gone
    deliveries.take();
    processor->enqueue(1, TouchPhase::MOVED, 451, 350);
    // Only the chain of touch 1 is walked, so a is not called and nothing throws. The stage no
    // longer reports touch 0, so the failed passes left nothing behind.
    EXPECT_EQ(frame(), (Passes{{"c<c 1:moved", "stage<c 1:moved"}}));
}

TEST_F(TouchProcessorTest, ListenerCancellingOnEveryEventEndsTheFrameCleanly) {
    // Also the cancellation's own event reaches this listener: it must not start over.
    tree.a->addEventListener(TouchEvent::TOUCH,
                             velmora::native::Function::of([&] { processor->cancelTouches(); }));
    processor->enqueue(0, TouchPhase::BEGAN, 110, 110);
    processor->enqueue(1, TouchPhase::BEGAN, 450, 350);
    processor->enqueue(0, TouchPhase::MOVED, 111, 110);  // dropped by the cancel
    // The cancellation's event runs inside a's listener; the first pass then
    // goes on along its chains, and its live list of touches is empty by then.
    EXPECT_EQ(frame(),
              (Passes{{"a<a 0:began"},
                      {"a<a 0:ended", "g<a 0:ended", "stage<a 0:ended 1:ended", "c<c 1:ended"},
                      {"g<a", "stage<a", "c<c"}}));
    EXPECT_EQ(processor->numCurrentTouches(), 0);
    // The move to 111 went with the cancellation, so the next frame has nothing to apply and makes
    // no touch.
    EXPECT_EQ(frame(), Passes{});
}

}  // namespace
