#include "velmora/native/PerThread.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "velmora/native/ClassState.h"

namespace {

struct Counts {
    std::vector<int> values;
};

using velmora::native::PerThread;

// Two threads at once each have an object of their own; a thread that ends
// leaves it for the next, and a reset empties both the caller's and the left one.
TEST(PerThreadTest, OwnWhileRunningKeptAfterAndEmptiedByAReset) {
    Counts* seen[2] = {};
    std::latch bothMade(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            Counts& own = PerThread<Counts>::get();
            own.values.push_back(t);
            seen[t] = &own;
            bothMade.arrive_and_wait();
            // The other thread's push went to its own object.
            EXPECT_EQ(own.values, std::vector<int>{t});
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_NE(seen[0], seen[1]);

    Counts* reused = nullptr;
    std::thread([&] { reused = &PerThread<Counts>::get(); }).join();
    EXPECT_TRUE(reused == seen[0] || reused == seen[1]);
    EXPECT_EQ(reused->values.size(), 1u);

    PerThread<Counts>::get().values.push_back(7);
    velmora::native::ClassState::resetAll();
    EXPECT_TRUE(PerThread<Counts>::get().values.empty());
    EXPECT_TRUE(seen[0]->values.empty());
    EXPECT_TRUE(seen[1]->values.empty());
}

}  // namespace
