// Threads for tests of what depends on a thread's stack, waited for before
// the call returns.
//
//   testsupport::onThreadWithStack(std::size_t{64} << 10, [&] { depth = nested(3000); });
//   testsupport::onThread(attributes, work);   // a stack the attributes place
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace testsupport {

// Runs work on a new thread of the given attributes and waits for it.
inline void onThread(const pthread_attr_t& attributes, const std::function<void()>& work) {
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      (*static_cast<const std::function<void()>*>(argument))();
                      return nullptr;
                  },
                  const_cast<std::function<void()>*>(&work)),
              0);
    pthread_join(thread, nullptr);
}

// Runs work on a new thread with a stack of stackSize bytes and waits for it.
inline void onThreadWithStack(std::size_t stackSize, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const int sized = pthread_attr_setstacksize(&attributes, stackSize);
    if (sized == 0) onThread(attributes, work);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(sized, 0);
}

}  // namespace testsupport
