/*
 * Creates events directly, without a dispatcher, and checks their class names, their default flags
 * as shown by the text form, and that preventDefault respects the cancelable flag.
 */
#include "velmora/native/events/Event.h"

#include <gtest/gtest.h>

#include "velmora/native/events/ErrorEvent.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/events/TouchEvent.h"

namespace {

using namespace velmora::native::events;

TEST(EventTest, ClassNamesAndTextForm) {
    struct Case {
        std::shared_ptr<Event> event;
        const char* qualifiedName;
        const char* text;
    };
    // The events made from a type alone show each class's defaults: a plain Event does not bubble,
    // the mouse, touch and keyboard events do, and of these the keyboard event alone is
    // cancelable. The message and number given to ErrorEvent do not appear in its text.
    const Case cases[] = {
        {std::make_shared<Event>("enterFrame"), "native.events::Event",
         "[Event type=\"enterFrame\" bubbles=false cancelable=false]"},
        {std::make_shared<ErrorEvent>("error", false, false, "lost", 3702),
         "native.events::ErrorEvent", "[ErrorEvent type=\"error\" bubbles=false cancelable=false]"},
        {std::make_shared<MouseEvent>("mouseDown"), "native.events::MouseEvent",
         "[MouseEvent type=\"mouseDown\" bubbles=true cancelable=false]"},
        {std::make_shared<TouchEvent>("touchBegin"), "native.events::TouchEvent",
         "[TouchEvent type=\"touchBegin\" bubbles=true cancelable=false]"},
        {std::make_shared<KeyboardEvent>("keyUp"), "native.events::KeyboardEvent",
         "[KeyboardEvent type=\"keyUp\" bubbles=true cancelable=true]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The call goes through a pointer to Event, so the name has to come from the object's real
        // class.
        EXPECT_EQ(c.event->qualifiedClassName(), c.qualifiedName);
        EXPECT_EQ(c.event->toString(), c.text);
    }
}

TEST(EventTest, PreventDefaultOnlyOnCancelableEvents) {
    // An Event made from its type alone is not cancelable, so the request is ignored without an
    // error.
    Event plain("x");
    plain.preventDefault();
    EXPECT_FALSE(plain.isDefaultPrevented());
    KeyboardEvent key(KeyboardEvent::KEY_DOWN);
    key.preventDefault();
    EXPECT_TRUE(key.isDefaultPrevented());
}

}  // namespace
