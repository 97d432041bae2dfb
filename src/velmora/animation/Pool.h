// The free list behind Tween and DelayedCall pooling. An object is held at
// most once, however often it is given back, and can be taken out again by
// identity (a pooled object that is added to a juggler leaves the pool); an
// object that a juggler lists is never handed out.
//
//   Pool<Tween> pool;
//   pool.give(tween);                  // kept for reuse
//   auto again = pool.take();          // the last one given, or null when empty
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "velmora/animation/JugglerDispatcher.h"

namespace velmora::animation {

template <class T>
class Pool {
public:
    // An object that a juggler lists (given back by hand while it ran) is
    // dropped from the pool instead of handed out.
    std::shared_ptr<T> take() {
        while (!mObjects.empty()) {
            std::shared_ptr<T> object = std::move(mObjects.back());
            mObjects.pop_back();
            object->mPooled = false;
            if (object->mListings == 0) return object;
        }
        return nullptr;
    }

    void give(const std::shared_ptr<T>& object) {
        if (object->mPooled) return;
        object->mPooled = true;
        mObjects.push_back(object);
    }

    void leave(T& object) {
        if (!object.mPooled) return;
        auto it = std::find_if(mObjects.begin(), mObjects.end(),
                               [&object](const auto& held) { return held.get() == &object; });
        if (it != mObjects.end()) mObjects.erase(it);
        object.mPooled = false;
    }

    void clear() {
        for (const auto& object : mObjects)
            object->mPooled = false;
        mObjects.clear();
    }

private:
    std::vector<std::shared_ptr<T>> mObjects;
};

}  // namespace velmora::animation
