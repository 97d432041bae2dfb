/*
 * Feeds hand-built window events to a WindowInput and checks, as lines of text, what its stage
 * then dispatches. Small builders fill in the event fields that a kind needs and leave the rest at
 * their defaults. One table of steps runs in order through a single WindowInput and a single
 * stage, so finger ids, the primary finger and the stage size carry over from step to step.
 */
#include "velmora/native/runner/WindowInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/runner/InputRecorder.h"

namespace {

using velmora::native::runner::WindowEvent;
using velmora::native::runner::WindowInput;
using Kind = WindowEvent::Kind;
using runner_test::InputRecorder;

WindowEvent pointer(Kind kind, double x, double y) {
    WindowEvent e;
    e.kind = kind, e.x = x, e.y = y;
    return e;
}
// Here x and y are fractions of the stage, unlike the mouse's, which arrive as stage positions: on
// 160 x 120, (0.25, 0.5) is expected at 40,60.
WindowEvent finger(Kind kind, std::int64_t id, double x, double y, double pressure = 1) {
    WindowEvent e = pointer(kind, x, y);
    e.finger = id, e.pressure = pressure;
    return e;
}
WindowEvent key(Kind kind, std::uint32_t keyCode, std::uint32_t charCode, std::uint32_t location,
                bool ctrl, bool alt, bool shift) {
    WindowEvent e;
    e.kind = kind, e.keyCode = keyCode, e.charCode = charCode, e.keyLocation = location;
    e.ctrlKey = ctrl, e.altKey = alt, e.shiftKey = shift;
    return e;
}
// Width and height matter to RESIZE alone; the other kinds built here leave them 0.
WindowEvent plain(Kind kind, std::int32_t width = 0, std::int32_t height = 0) {
    WindowEvent e;
    e.kind = kind, e.width = width, e.height = height;
    return e;
}

TEST(WindowInputTest, TurnsWindowEventsIntoTheHostsEventsOnTheStage) {
    // Order matters: a step's expected lines depend on those before it. Finger 701 is touch 2 at
    // first, but touch 4 and primary when it comes down again after all have lifted. An empty list
    // means that the stage must dispatch nothing that the recorder hears, as for a repeated RESIZE
    // to the same size or for CLOSE.
    struct Step {
        WindowEvent event;
        std::vector<std::string> expected;
    };
    // A stage of 160 x 120: a finger at (0.5, 0.25) stands at (80, 30).
    const Step steps[] = {
        {pointer(Kind::MOUSE_DOWN, 30, 40), {"mouseDown 30,40"}},
        {pointer(Kind::MOUSE_MOVE, 35.5, 45), {"mouseMove 35.5,45"}},
        {pointer(Kind::MOUSE_UP, 35.5, 45), {"mouseUp 35.5,45"}},
        // The first finger is the primary touch point and the mouse as well.
        {finger(Kind::FINGER_DOWN, 700, 0.5, 0.25, 0.5),
         {"touchBegin 1 primary 80,30 pressure 0.5", "mouseDown 80,30"}},
        {finger(Kind::FINGER_MOVE, 700, 0.5, 0.5),
         {"touchMove 1 primary 80,60 pressure 1", "mouseMove 80,60"}},
        // A second finger is a touch only, also once the first has lifted.
        {finger(Kind::FINGER_DOWN, 701, 0.25, 0.25), {"touchBegin 2 40,30 pressure 1"}},
        {finger(Kind::FINGER_UP, 700, 0.5, 0.5),
         {"touchEnd 1 primary 80,60 pressure 1", "mouseUp 80,60"}},
        {finger(Kind::FINGER_MOVE, 701, 0.25, 0.5), {"touchMove 2 40,60 pressure 1"}},
        {finger(Kind::FINGER_DOWN, 702, 1, 1), {"touchBegin 3 160,120 pressure 1"}},
        {finger(Kind::FINGER_UP, 701, 0.25, 0.5), {"touchEnd 2 40,60 pressure 1"}},
        {finger(Kind::FINGER_UP, 702, 1, 1), {"touchEnd 3 160,120 pressure 1"}},
        // With no finger down the next one is primary, under a new id.
        {finger(Kind::FINGER_DOWN, 701, 0, 0),
         {"touchBegin 4 primary 0,0 pressure 1", "mouseDown 0,0"}},
        // Fingers that did not come down, or come down twice, are ignored.
        {finger(Kind::FINGER_MOVE, 999, 0.5, 0.5), {}},
        {finger(Kind::FINGER_UP, 999, 0.5, 0.5), {}},
        {finger(Kind::FINGER_DOWN, 701, 0.5, 0.5), {}},
        {finger(Kind::FINGER_UP, 701, 0, 0), {"touchEnd 4 primary 0,0 pressure 1", "mouseUp 0,0"}},
        {key(Kind::KEY_DOWN, 65, 65, 0, false, false, true), {"keyDown 65 char 65 at 0 shift"}},
        {key(Kind::KEY_UP, 17, 0, 2, true, true, false), {"keyUp 17 char 0 at 2 ctrl alt"}},
        {plain(Kind::MOUSE_LEAVE), {"mouseLeave"}},
        // A new size is the stage's; fingers then span the new size.
        {plain(Kind::RESIZE, 200, 100), {"resize 200x100"}},
        {plain(Kind::RESIZE, 200, 100), {}},
        {finger(Kind::FINGER_DOWN, 5, 0.5, 0.5),
         {"touchBegin 5 primary 100,50 pressure 1", "mouseDown 100,50"}},
        {plain(Kind::FOCUS_LOST), {"deactivate"}},
        {plain(Kind::FOCUS_GAINED), {"activate"}},
        {plain(Kind::CLOSE), {}},
    };
    // The size must stay 160 x 120, since the expected finger positions up to the RESIZE step are
    // worked out from it.
    auto stage = std::make_shared<velmora::native::display::Stage>(160, 120);
    InputRecorder recorder(*stage);
    WindowInput input(stage);
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << (&step - steps));
        // The recorder outlives the step, so without this each step would also be compared with
        // the lines of earlier ones.
        recorder.lines.clear();
        input.deliver(step.event);
        // Comparing the whole list checks order and count too, so a doubled mouseDown or one ahead
        // of its touchBegin fails.
        EXPECT_EQ(recorder.lines, step.expected) << "event kind " << int(step.event.kind);
    }
}

TEST(WindowInputTest, ANullStageIsRefused) {
    EXPECT_THROW(WindowInput(nullptr), velmora::native::TypeError);
}

}  // namespace
