#include "velmora/animation/JugglerDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "velmora/events/Event.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/native/Value.h"

namespace {

using velmora::animation::JugglerDispatcher;
using velmora::events::Event;
using velmora::events::EventDispatcher;
using velmora::native::Function;
using velmora::native::Value;

using Log = std::vector<std::string>;

class Dispatcher : public JugglerDispatcher {};

TEST(JugglerDispatcherTest, RemoveFromJugglerListenersBehaveAsAnyOthers) {
    auto d = std::make_shared<Dispatcher>();
    Log log;
    const char* type = Event::REMOVE_FROM_JUGGLER;
    // The first listener drops every listener: the others present still run.
    d->addEventListener(type, Function::of([&] {
                            log.push_back("clears");
                            d->removeEventListeners();
                        }));
    auto withEvent = Function::of([&](std::shared_ptr<Event> e) {
        log.push_back(std::string("event ") + (e->target() == d.get() ? "on d" : "elsewhere"));
    });
    d->addEventListener(type, withEvent);
    d->addEventListener(type, withEvent);  // once only
    d->addEventListener(type, Function::of([&](std::shared_ptr<Event>, const Value& data) {
                            log.push_back("data " + data.toString());
                        }));
    d->addEventListener("other", Function::of([&] { log.push_back("other"); }));
    EXPECT_TRUE(d->hasEventListener(type));
    d->dispatchEventWith(type, false, 7);
    EXPECT_EQ(log, (Log{"clears", "event on d", "data 7"}));
    EXPECT_FALSE(d->hasEventListener(type));
    EXPECT_FALSE(d->hasEventListener("other"));

    // Removing one type leaves the other; an immediate stop skips the rest.
    log.clear();
    d->addEventListener(type, Function::of([&](std::shared_ptr<Event> e) {
                            log.push_back("stops");
                            e->stopImmediatePropagation();
                        }));
    d->addEventListener(type, withEvent);
    d->addEventListener("other", Function::of([&] { log.push_back("other"); }));
    d->dispatchEvent(std::make_shared<Event>(type));
    d->removeEventListener(type, withEvent);
    d->removeEventListeners(std::string(type));
    EXPECT_FALSE(d->hasEventListener(type));
    d->dispatchEventWith(type);
    d->dispatchEventWith("other");
    EXPECT_EQ(log, (Log{"stops", "other"}));
}

TEST(JugglerDispatcherTest, TheEventGetsBackWhatItNamedBeforeWhateverListenersDo) {
    const char* type = Event::REMOVE_FROM_JUGGLER;
    // An event that another dispatcher sent first: it names that one.
    auto sentBy = [type](const std::shared_ptr<EventDispatcher>& sender) {
        sender->addEventListener(type, Function::of([] {}));
        auto event = std::make_shared<Event>(type);
        sender->dispatchEvent(event);
        return event;
    };
    auto d = std::make_shared<Dispatcher>();

    // A listener raises: both targets are as they were, as the base dispatch leaves them.
    auto other = std::make_shared<EventDispatcher>();
    auto event = sentBy(other);
    d->addEventListener(type, Function::of([] { throw std::runtime_error("listener"); }));
    EXPECT_THROW(d->dispatchEvent(event), std::runtime_error);
    EXPECT_EQ(event->target(), other.get());
    EXPECT_EQ(event->currentTarget(), other.get());

    // A listener drops the last reference to the dispatcher named before: it
    // is put back, and reads as gone once the dispatch has let it go.
    d->removeEventListeners();
    // Allocated apart from its count, which the event's weak reference keeps.
    std::shared_ptr<EventDispatcher> dropped(new EventDispatcher());
    const std::weak_ptr<EventDispatcher> weakDropped = dropped;
    event = sentBy(dropped);
    d->addEventListener(type, Function::of([&dropped] { dropped.reset(); }));
    d->dispatchEvent(event);
    EXPECT_TRUE(weakDropped.expired());
    EXPECT_EQ(event->target(), nullptr);
}

}  // namespace
