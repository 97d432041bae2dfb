// Class-wide state that each thread keeps for itself: pools and scratch lists
// that any thread working on its own objects uses, so that threads never share
// them and never wait for one another. T names the state: each user has a type
// of its own. A thread's object is made on its first use; when the thread
// ends it is kept for the next thread that needs one, never destroyed (as
// with Lasting: a destructor run at exit, or later on that thread, may reach
// it, and then takes another). A reset (ClassState::resetAll) empties the
// calling thread's object and the kept ones; another thread's own it cannot
// reach, so a reset runs only while no other thread uses the framework.
//
// The thread's end is heard through a thread-specific key, not a thread-local
// object with a destructor: the loader never unloads a shared library while a
// thread holds such an object of it, and a plugin that links Velmora unloads.
// Unloaded (or at exit), the key goes; what threads then hold stays.
//
//   struct Pool { std::vector<int> free; };
//   Pool& pool = velmora::native::PerThread<Pool>::get();    // one load once made
#pragma once

#include <pthread.h>

#include <mutex>
#include <utility>
#include <vector>

#include "velmora/native/ClassState.h"

namespace velmora::native {

template <typename T>
class PerThread {
public:
    PerThread() = delete;

    // The calling thread's object.
    static T& get() {
        if (T* object = tObject) [[likely]]
            return *object;
        return take();
    }

private:
    struct Kept {
        std::mutex mutex;
        std::vector<T*> objects;
    };

    // Never destroyed, like the objects it holds.
    static Kept& kept() {
        static Kept* const k = new Kept;
        return *k;
    }

    // Called by the thread's end with its object: kept for the next thread.
    static void giveBack(void* value) {
        tObject = nullptr;
        const std::lock_guard lock(kept().mutex);
        kept().objects.push_back(static_cast<T*>(value));
    }

    // The key whose value each thread's end hands to giveBack.
    struct Key {
        pthread_key_t key{};
        bool made = pthread_key_create(&key, &giveBack) == 0;
        Key() = default;
        Key(const Key&) = delete;
        Key& operator=(const Key&) = delete;
        ~Key() {
            if (made) pthread_key_delete(key);
            sKeyGone = true;
        }
    };

    static T& take() {
        static const bool registered = ClassState::addResetHook(&reset);
        (void)registered;
        static Key key;
        T* object = nullptr;
        {
            const std::lock_guard lock(kept().mutex);
            auto& objects = kept().objects;
            if (!objects.empty()) {
                object = objects.back();
                objects.pop_back();
            }
        }
        if (!object) object = new T();
        tObject = object;
        // Without a key (none to be had, or gone with the library at its
        // unload or exit) the object stays with the thread.
        if (!sKeyGone && key.made) pthread_setspecific(key.key, object);
        return *object;
    }

    static void clear(T& object) {
        // Released after the object is fresh, so that what the old state held
        // finds it whole.
        T old = std::move(object);
        object = T();
    }

    static void reset() {
        if (T* object = tObject) clear(*object);
        std::vector<T*> objects;
        {
            const std::lock_guard lock(kept().mutex);
            objects = kept().objects;
        }
        // Kept objects belong to no thread, and only the resetting one runs.
        for (T* object : objects)
            clear(*object);
    }

    static inline thread_local constinit T* tObject = nullptr;
    static inline constinit bool sKeyGone = false;
};

}  // namespace velmora::native
