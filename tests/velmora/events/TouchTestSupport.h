// A small real tree for the touch tests and a log of touch deliveries, one
// list of entries per touch event (that is, per pass):
//
//   stage 800 × 600
//   ├─ group "g" at (100, 100)
//   │   ├─ quad "a" 50 × 50 at (0, 0)     stage area 100…150 × 100…150
//   │   └─ quad "b" 50 × 50 at (60, 0)    stage area 160…210 × 100…150
//   └─ quad "c" 100 × 100 at (400, 300)   stage area 400…500 × 300…400
//
// An entry reads "object<target id:phase ...": the object whose listener ran,
// the event's target at that moment, and the touches of the event that touch
// the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velmora/display/DisplayObject.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/native/Number.h"
#include "velmora/native/Value.h"

namespace touchtest {

using velmora::display::DisplayObject;
using velmora::events::TouchEvent;

inline std::string nameOf(const velmora::events::EventDispatcher* object) {
    auto* display = dynamic_cast<const DisplayObject*>(object);
    if (!display) return "null";
    return display->name().value_or("?");
}

struct TouchTree {
    std::shared_ptr<velmora::display::Stage> stage =
        std::make_shared<velmora::display::Stage>(800, 600);
    std::shared_ptr<velmora::display::Sprite> g = std::make_shared<velmora::display::Sprite>();
    std::shared_ptr<velmora::display::Quad> a = std::make_shared<velmora::display::Quad>(50, 50);
    std::shared_ptr<velmora::display::Quad> b = std::make_shared<velmora::display::Quad>(50, 50);
    std::shared_ptr<velmora::display::Quad> c = std::make_shared<velmora::display::Quad>(100, 100);

    TouchTree() {
        stage->setName("stage");
        g->setName("g");
        a->setName("a");
        b->setName("b");
        c->setName("c");
        g->setX(100);
        g->setY(100);
        b->setX(60);
        c->setX(400);
        c->setY(300);
        g->addChild(a);
        g->addChild(b);
        stage->addChild(g);
        stage->addChild(c);
    }

    std::vector<DisplayObject*> all() const {
        return {stage.get(), g.get(), a.get(), b.get(), c.get()};
    }

    // A key event as the main class forwards it to the stage.
    void key(const char* type, unsigned keyCode) const {
        stage->dispatchEvent(std::make_shared<velmora::events::KeyboardEvent>(type, 0, keyCode));
    }
};

struct Deliveries {
    std::vector<std::vector<std::string>> passes;
    // Held, so that a new event never shares the address of the last one.
    std::shared_ptr<TouchEvent> lastEvent;

    void listenTo(const std::vector<DisplayObject*>& objects) {
        for (DisplayObject* object : objects) {
            object->addEventListener(
                TouchEvent::TOUCH,
                velmora::native::Function::of(
                    [this, object](std::shared_ptr<TouchEvent> event) { record(*object, event); }));
        }
    }

    void record(const DisplayObject& object, const std::shared_ptr<TouchEvent>& event) {
        if (event != lastEvent) passes.emplace_back();
        lastEvent = event;
        std::string entry = nameOf(&object) + "<" + nameOf(event->target());
        for (const auto& touch : event->getTouches(&object)) {
            entry += " " + std::to_string(touch->id()) + ":" + touch->phase();
        }
        passes.back().push_back(entry);
    }

    std::vector<std::vector<std::string>> take() {
        auto result = std::move(passes);
        passes.clear();
        return result;
    }
};

}  // namespace touchtest
