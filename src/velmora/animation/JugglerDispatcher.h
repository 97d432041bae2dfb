// The event dispatcher of tweens and delayed calls. Jugglers register and drop
// their "removeFromJuggler" handlers on these objects every time one is added,
// finishes or is pooled; this class keeps the listeners of that one type in a
// vector that it empties and refills in place, so that a warm pooled object
// allocates nothing on those paths. Every other type, and the dispatch
// semantics, are the plain EventDispatcher's. Jugglers also count how often
// they list such an object, so that listing a fresh one takes no search.
//
//   class Tween : public JugglerDispatcher, public IAnimatable { ... };
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "velmora/events/EventDispatcher.h"
#include "velmora/native/Function.h"

namespace velmora::animation {

class JugglerDispatcher : public events::EventDispatcher {
public:
    void addEventListener(std::string_view type, const native::Function& listener) override;
    void removeEventListener(std::string_view type, const native::Function& listener) override;
    void removeEventListeners(const native::NullableString& type = std::nullopt) override;
    void dispatchEvent(const std::shared_ptr<events::Event>& event) override;
    bool invokeEvent(const std::shared_ptr<events::Event>& event) override;
    bool hasEventListener(std::string_view type) const override;

    // For jugglers: a pooled object that is added to a juggler leaves its pool,
    // so that the pool never hands out an object that is still listed.
    virtual void leavePool() {}

protected:
    JugglerDispatcher() = default;

private:
    template <class T>
    friend class Pool;
    friend class Juggler;

    static bool isRemoveType(std::string_view type);

    std::vector<native::Function> mRemoveListeners;
    // Held by its class's pool.
    bool mPooled = false;
    // The number of juggler entries that hold it, kept by the jugglers: adding
    // an object that no juggler lists needs no search of the list.
    int mListings = 0;
};

}  // namespace velmora::animation
