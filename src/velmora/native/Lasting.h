// Class-wide state that outlives every object: made on first use and never
// destroyed. Static objects are destroyed at exit in the reverse order of
// their making, so a pool made after the list of live instances would go
// first, and an instance destroyed later would hand its records back into
// freed memory. State that any destructor may reach (pools, registries, the
// lists of live instances, the event loop) is kept in one of these, so no
// destructor run at exit can meet it gone, whether or not the program
// disposed anything. The pointer stays in static storage, so the leak
// checker sees the object held; ClassState's reset hooks still clear it.
//
//   Pool& pool() {
//       static native::Lasting<Pool> pool;
//       static const bool registered = native::ClassState::addResetHook([] { pool->clear(); });
//       (void)registered;
//       return *pool;
//   }
#pragma once

#include <utility>

namespace velmora::native {

template <typename T>
class Lasting {
public:
    template <typename... Args>
    explicit Lasting(Args&&... args) : mObject(new T(std::forward<Args>(args)...)) {}
    // Nothing to do: the object is never destroyed, on purpose.
    ~Lasting() = default;
    Lasting(const Lasting&) = delete;
    Lasting& operator=(const Lasting&) = delete;

    T& operator*() const { return *mObject; }
    T* operator->() const { return mObject; }

private:
    T* const mObject;
};

}  // namespace velmora::native
