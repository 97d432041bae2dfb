// Instances belong to the thread that made them: another thread is refused
// with a clear error, and may make instances of its own once none is live.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "velmora/core/Velmora.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/display/Stage.h"

namespace {

using coretest::HeadlessStage;
using velmora::core::Velmora;

using VelmoraThreads = HeadlessStage;

// What `call` raised on a thread of its own, "" when nothing.
std::string errorOnAnotherThread(const std::function<void()>& call) {
    std::string error;
    std::thread([&] {
        try {
            call();
        } catch (const velmora::native::IllegalOperationError& e) {
            error = e.what();
        } catch (...) {
            error = "another error";
        }
    }).join();
    return error;
}

TEST_F(VelmoraThreads, AnotherThreadIsRefusedAndTheInstanceRunsOn) {
    auto velmora = make();
    settle();
    ASSERT_TRUE(velmora->contextValid());
    const std::string DRIVEN = "A Velmora instance is driven only on the thread that made it";
    const std::string MADE =
        "Velmora instances made on another thread are live: all instances belong to the thread "
        "that made them";
    const struct {
        const char* name;
        std::function<void()> call;
        std::string error;
    } cases[] = {
        {"nextFrame", [&] { velmora->nextFrame(); }, DRIVEN},
        {"advanceTime", [&] { velmora->advanceTime(0.1); }, DRIVEN},
        {"render", [&] { velmora->render(); }, DRIVEN},
        {"makeCurrent", [&] { velmora->makeCurrent(); }, DRIVEN},
        {"start", [&] { velmora->start(); }, DRIVEN},
        {"stop", [&] { velmora->stop(); }, DRIVEN},
        {"dispose", [&] { velmora->dispose(); }, DRIVEN},
        {"create",
         [&] { Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8)); },
         MADE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOnAnotherThread(c.call), c.error);
        EXPECT_EQ(Velmora::all().size(), 1u);
    }
    record(*velmora);
    velmora->start();
    velmora->nextFrame();
    EXPECT_EQ(events, std::vector<std::string>{"render"});
    velmora->dispose();

    // None is live: another thread makes, runs and disposes one of its own.
    const std::string onWorker = errorOnAnotherThread([this] {
        auto own =
            Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
        settle();
        if (!own->contextValid()) throw std::runtime_error("no context");
        own->nextFrame();
        own->dispose();
    });
    EXPECT_EQ(onWorker, "");
    // And this thread may make instances again.
    EXPECT_NE(make(), nullptr);
}

}  // namespace
