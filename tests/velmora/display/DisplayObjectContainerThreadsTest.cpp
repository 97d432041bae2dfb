// Distinct trees made, walked, sent events and released on distinct threads
// at once: each thread builds its own tree of sprites and quads, over and over,
// and checks what its events reached.
#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/events/Event.h"
#include "velmora/native/Function.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"

namespace {

using velmora::display::DisplayObject;
using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::events::Event;
using velmora::native::Function;

constexpr int THREADS = 8;
constexpr int ROUNDS = 150;
constexpr int BRANCHES = 4;
constexpr int LEAVES = 5;

// One round on one thread: "" when every count came out as worked out, else
// what differed. A root holds BRANCHES sprites (the nth at y = 20·n), each
// holding LEAVES 10×10 quads (the nth at x = 10·n).
std::string buildWalkAndRelease() {
    auto root = std::make_shared<Sprite>();
    int addedAtRoot = 0;
    int pingsAtRoot = 0;
    int pingsAtBranches = 0;
    int ticks = 0;
    root->addEventListener(Event::ADDED, Function::of([&addedAtRoot] { ++addedAtRoot; }));
    const auto rootPing = Function::of([&pingsAtRoot] { ++pingsAtRoot; });
    root->addEventListener("ping", rootPing);

    std::vector<std::shared_ptr<Sprite>> branches;
    std::vector<std::shared_ptr<Quad>> leaves;
    for (int b = 0; b < BRANCHES; ++b) {
        auto branch = std::make_shared<Sprite>();
        branch->setY(20.0 * b);
        branch->addEventListener("ping", Function::of([&pingsAtBranches] { ++pingsAtBranches; }));
        root->addChild(branch);
        branches.push_back(branch);
    }
    for (const auto& branch : branches) {
        // Added in reverse, so that sorting has work to do.
        for (int n = LEAVES - 1; n >= 0; --n) {
            auto quad = std::make_shared<Quad>(10, 10, 0xff0000);
            quad->setX(10.0 * n);
            // Each tick removes this listener, so a second broadcast reaches none.
            quad->addEventListener("tick", Function::of([&ticks, raw = quad.get()] {
                                       ++ticks;
                                       raw->removeEventListeners("tick");
                                   }));
            branch->addChild(quad);
            leaves.push_back(quad);
        }
        branch->sortChildren(
            Function::of([](std::shared_ptr<DisplayObject> a, std::shared_ptr<DisplayObject> b) {
                return a->x() - b->x();
            }));
    }
    // Four branches, then twenty quads into branches already on the root.
    if (addedAtRoot != 24) return "added heard at the root: " + std::to_string(addedAtRoot);
    for (int b = 0; b < BRANCHES; ++b) {
        for (int n = 0; n < LEAVES; ++n) {
            if (branches[b]->getChildAt(n)->x() != 10.0 * n) return "not sorted by x";
        }
    }
    // A mask on the first branch as large as its quads leaves its bounds.
    auto mask = std::make_shared<Quad>(50, 10);
    branches[0]->setMask(mask);

    const auto bounds = root->getBounds(root);
    if (bounds->x != 0 || bounds->y != 0 || bounds->width != 50 || bounds->height != 70) {
        return "bounds " + bounds->toString();
    }

    // (15, 25) lies in the second branch's second quad, at x 10 to 20 and y 20 to 30.
    if (root->hitTest(velmora::native::geom::Point(15, 25)) != branches[1]->getChildAt(1).get()) {
        return "hit test";
    }
    const auto global =
        branches[2]->getChildAt(3)->localToGlobal(velmora::native::geom::Point(5, 5));
    if (global->x != 35 || global->y != 45) return "local to global " + global->toString();

    // Each quad's bubbling ping reaches its branch and the root.
    for (const auto& quad : leaves)
        quad->dispatchEventWith("ping", true);
    if (pingsAtBranches != 20 || pingsAtRoot != 20) {
        return "pings " + std::to_string(pingsAtBranches) + "/" + std::to_string(pingsAtRoot);
    }
    root->removeEventListener("ping", rootPing);
    leaves.front()->dispatchEventWith("ping", true);
    if (pingsAtBranches != 21 || pingsAtRoot != 20) return "ping after removal";

    root->broadcastEventWith("tick");
    root->broadcastEventWith("tick");
    if (ticks != 20) return "ticks " + std::to_string(ticks);

    branches[1]->removeChildren();
    if (root->numChildren() != BRANCHES || branches[1]->numChildren() != 0) return "removal";

    const std::weak_ptr<Quad> last = leaves.back();
    branches.clear();
    leaves.clear();
    mask.reset();
    root.reset();
    if (!last.expired()) return "a quad outlived its tree";
    return "";
}

TEST(DisplayObjectContainerThreads, DistinctTreesOnDistinctThreadsAtOnce) {
    std::vector<std::string> failures(THREADS);
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&failures, &start, t] {
            start.arrive_and_wait();
            for (int round = 0; round < ROUNDS && failures[t].empty(); ++round)
                failures[t] = buildWalkAndRelease();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;
    // The calling thread's own trees still work after the others ended.
    EXPECT_EQ(buildWalkAndRelease(), "");
}

}  // namespace
