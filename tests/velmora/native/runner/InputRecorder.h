// Writes down, one line each, the host's events that reach a native stage
// (mouse, touch, keys, "mouseLeave", "resize") and the native application
// ("activate", "deactivate"), for the runner's input tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velmora/native/Function.h"
#include "velmora/native/Number.h"
#include "velmora/native/desktop/NativeApplication.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/events/TouchEvent.h"

namespace runner_test {

// Shared by the mouse and touch lines, so both write a position in the same way: x, a comma, y,
// without spaces.
inline std::string point(double x, double y) {
    return velmora::native::numberToString(x) + "," + velmora::native::numberToString(y);
}

// Writes down each host event that reaches the stage or the application.
struct InputRecorder {
    // In order of arrival. The tests read it directly, and may clear it between steps since the
    // listeners just append.
    std::vector<std::string> lines;

    // Every listener keeps a pointer to this recorder and none is removed again, so the recorder
    // must outlive the events sent to the stage and the application. It must also stay where it
    // is: after a copy or move the listeners would still write to the first object's lines.
    explicit InputRecorder(velmora::native::display::Stage& stage) {
        // Gives lines such as "mouseDown 10,20", with the position in stage coordinates.
        for (const char* type : {"mouseDown", "mouseMove", "mouseUp"}) {
            stage.addEventListener(
                type, velmora::native::Function::of(
                          [this](const std::shared_ptr<velmora::native::events::MouseEvent>& e) {
                              lines.push_back(e->type() + " " + point(e->stageX(), e->stageY()));
                          }));
        }
        // Gives lines such as "touchBegin 1 primary 10,20 pressure 0.5"; for a touch that is not
        // the primary one the word is left out and one space remains.
        for (const char* type : {"touchBegin", "touchMove", "touchEnd"}) {
            stage.addEventListener(
                type, velmora::native::Function::of(
                          [this](const std::shared_ptr<velmora::native::events::TouchEvent>& e) {
                              lines.push_back(e->type() + " " + std::to_string(e->touchPointID()) +
                                              (e->isPrimaryTouchPoint() ? " primary " : " ") +
                                              point(e->stageX(), e->stageY()) + " pressure " +
                                              velmora::native::numberToString(e->pressure()));
                          }));
        }
        // Gives lines such as "keyDown 65 char 97 at 0 ctrl shift". Modifiers that are held follow
        // in the fixed order ctrl, alt, shift, whatever the order in which they were pressed.
        for (const char* type : {"keyDown", "keyUp"}) {
            stage.addEventListener(
                type, velmora::native::Function::of(
                          [this](const std::shared_ptr<velmora::native::events::KeyboardEvent>& e) {
                              lines.push_back(
                                  e->type() + " " + std::to_string(e->keyCode()) + " char " +
                                  std::to_string(e->charCode()) + " at " +
                                  std::to_string(e->keyLocation()) + (e->ctrlKey() ? " ctrl" : "") +
                                  (e->altKey() ? " alt" : "") + (e->shiftKey() ? " shift" : ""));
                          }));
        }
        stage.addEventListener(
            "mouseLeave", velmora::native::Function::of([this] { lines.push_back("mouseLeave"); }));
        // The stage is captured by reference and its size read when the event arrives, so the line
        // shows the size the listener sees at that moment, such as "resize 320x240". The stage
        // must therefore still exist then.
        stage.addEventListener("resize", velmora::native::Function::of([this, &stage] {
                                   lines.push_back("resize " + std::to_string(stage.stageWidth()) +
                                                   "x" + std::to_string(stage.stageHeight()));
                               }));
        // These two events are listened for on the application object and not on the stage, yet
        // they go into the same list, so their order among the input events can be checked as
        // well.
        const auto& app = velmora::native::desktop::NativeApplication::nativeApplication();
        app->addEventListener(
            "activate", velmora::native::Function::of([this] { lines.push_back("activate"); }));
        app->addEventListener(
            "deactivate", velmora::native::Function::of([this] { lines.push_back("deactivate"); }));
    }
};

}  // namespace runner_test
