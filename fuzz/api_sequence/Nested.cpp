#include "api_sequence/Nested.h"

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "api_sequence/Checks.h"
#include "api_sequence/UserCode.h"
#include "api_sequence/World.h"
#include "velmora/animation/Juggler.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/Class.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/utils/EventLoop.h"

namespace api_sequence {

namespace {

using velmora::core::Velmora;

enum Route : std::uint8_t {
    ADVANCE,
    KEY,
    RESIZE,
    NEW_CONTEXT,
    LOST_CONTEXT,
    NEW_INSTANCE,
    TURN,
    // A native frame of the instance (nextFrame): two delayed calls.
    FRAME,
    // A touch on its stage, which its advance delivers.
    TOUCH,
    ROUTES
};

constexpr std::uint32_t NESTED_STAGE_COLOR = 0x104020;

struct Nested {
    std::array<std::shared_ptr<Velmora>, NESTED_INSTANCES> instances;
    // Each instance's two pieces of user code, for this input.
    std::array<std::array<Action, 2>, NESTED_INSTANCES> pieces{};
    // Those made in place of others, disposed, kept until the input ends.
    std::vector<std::shared_ptr<Velmora>> retired;
    int made = 0;
    // Inside a frame begun by the calls (Framing).
    int framing = 0;
    // Pieces of nested instances' code under way.
    int running = 0;
};

Nested& nested() {
    // Never destroyed, as the instance of World.cpp.
    static auto* const state = new Nested();
    return *state;
}

bool listed(const std::shared_ptr<Velmora>& velmora) {
    return velmora && !isDisposed(velmora);
}

// A piece of the code of `owner` (the index-th nested instance): inside a
// frame, its own instance is current.
void piece(const std::weak_ptr<Velmora>& owner, std::size_t index, int which) {
    Nested& n = nested();
    if (!world().armed) return;
    if (tracing()) std::fprintf(stderr, " [piece %zu.%d]", index, which);
    const auto self = owner.lock();
    if ((n.framing > 0 || n.running > 0) && listed(self) && Velmora::current() != self)
        fault("an instance's code ran inside other code with another instance current");
    ++n.running;
    struct Leave {
        Nested& n;
        ~Leave() { --n.running; }
    } leave{n};
    act(n.pieces[index][which]);
}

velmora::native::Function pieceOf(std::weak_ptr<Velmora> owner, std::size_t index, int which) {
    return velmora::native::Function::of(
        [owner = std::move(owner), index, which] { piece(owner, index, which); });
}

// The listeners through which a nested instance's code runs: a key and a
// resize on its stage, its new context.
void listenTo(const std::shared_ptr<Velmora>& velmora, std::size_t index) {
    const std::weak_ptr<Velmora> owner = velmora;
    velmora->addEventListener(velmora::events::Event::CONTEXT3D_CREATE, pieceOf(owner, index, 0));
    if (const auto& stage = velmora->stage()) {
        stage->addEventListener("keyDown", pieceOf(owner, index, 0));
        stage->addEventListener(velmora::events::Event::RESIZE, pieceOf(owner, index, 1));
        stage->addEventListener(velmora::events::TouchEvent::TOUCH, pieceOf(owner, index, 0));
    }
}

// A root class whose constructor is the instance's second piece; the
// instance is named once it is made.
std::shared_ptr<velmora::native::Class> rootClass(
    const std::shared_ptr<std::weak_ptr<Velmora>>& owner, std::size_t index) {
    return std::make_shared<velmora::native::Class>("fuzz::NestedRoot", [owner, index] {
        piece(*owner, index, 1);
        return std::make_shared<velmora::display::Sprite>();
    });
}

// In place of the index-th instance (disposed, kept until the input ends), a
// new one on a new stage; the turn brings its context, its root and their code.
void replace(std::size_t index) {
    Nested& n = nested();
    if (n.made >= MAX_NESTED_MADE) return;
    ++n.made;
    if (auto old = n.instances[index]) {
        n.instances[index].reset();
        n.retired.push_back(old);
        old->dispose();
    }
    const auto owner = std::make_shared<std::weak_ptr<Velmora>>();
    auto made =
        Velmora::create(rootClass(owner, index),
                        std::make_shared<velmora::native::display::Stage>(STAGE_SIZE, STAGE_SIZE),
                        nullptr, nullptr, "auto", "baseline");
    *owner = made;
    n.instances[index] = made;
    listenTo(made, index);
    velmora::native::utils::EventLoop::advance(1);
}

void run(const std::shared_ptr<Velmora>& velmora, std::size_t index, Route route) {
    switch (route) {
        case ADVANCE: {
            // The first piece may begin another instance's code; the second is
            // this instance's own again.
            const std::weak_ptr<Velmora> owner = velmora;
            velmora->juggler()->delayCall(pieceOf(owner, index, 0), 0.01);
            velmora->juggler()->delayCall(pieceOf(owner, index, 1), 0.02);
            velmora->advanceTime(0.1);
            return;
        }
        case KEY: {
            velmora->start();
            const auto stage = velmora->nativeStage();  // held: a listener may dispose it
            stage->dispatchEvent(
                std::make_shared<velmora::native::events::KeyboardEvent>("keyDown"));
            return;
        }
        case RESIZE: {
            const auto stage = velmora->nativeStage();
            stage->dispatchEvent(std::make_shared<velmora::native::events::Event>("resize"));
            return;
        }
        case NEW_CONTEXT:
            velmora->stage3D()->simulateDeviceLoss();
            velmora::native::utils::EventLoop::advance(1);
            return;
        case LOST_CONTEXT:
            velmora->stage3D()->simulateDeviceLoss();
            return;
        case NEW_INSTANCE:
            replace(index);
            return;
        case TURN:
            velmora::native::utils::EventLoop::advance(1);
            return;
        case FRAME: {
            const std::weak_ptr<Velmora> owner = velmora;
            velmora->juggler()->delayCall(pieceOf(owner, index, 0), 0);
            velmora->juggler()->delayCall(pieceOf(owner, index, 1), 0);
            velmora->start();
            const auto stage = velmora->nativeStage();
            stage->dispatchEvent(std::make_shared<velmora::native::events::Event>("enterFrame"));
            return;
        }
        default: {
            // Every touch ends, so none is left for the next input.
            const auto processor = velmora->touchProcessor();
            processor->enqueue(0, velmora::events::TouchPhase::BEGAN, 1, 1);
            processor->enqueue(0, velmora::events::TouchPhase::ENDED, 1, 1);
            velmora->advanceTime(0.1);
            return;
        }
    }
}

}  // namespace

Framing::Framing() {
    ++nested().framing;
}

Framing::~Framing() {
    --nested().framing;
}

void readyNestedInstances() {
    Nested& n = nested();
    for (std::size_t i = 0; i < NESTED_INSTANCES; ++i) {
        if (listed(n.instances[i])) continue;
        const auto owner = std::make_shared<std::weak_ptr<Velmora>>();
        std::shared_ptr<Velmora> made;
        makeInstance(rootClass(owner, i), made, NESTED_STAGE_COLOR);
        *owner = made;
        n.instances[i] = made;
        listenTo(made, i);
    }
}

void nestedRoute(std::uint8_t slot) {
    Nested& n = nested();
    const std::size_t index = slot % NESTED_INSTANCES;
    const auto route = static_cast<Route>(slot / NESTED_INSTANCES % ROUTES);
    // Held for the route, as a user holds an instance it made.
    const auto velmora = n.instances[index];
    if (!listed(velmora)) return;
    if (tracing()) std::fprintf(stderr, " [nested %zu route %d]", index, route);
    const auto before = Velmora::current();
    const bool enclosed = n.framing > 0 || n.running > 0;
    const bool raised = fuzz::refused([&] { run(velmora, index, route); });
    if (tracing() && raised) std::fprintf(stderr, " [nested route raised]");
    if (enclosed && listed(before) && Velmora::current() != before)
        fault(
            "after another instance's code inside an instance's code or a frame, the instance "
            "before it is not current");
}

namespace {

void readPieces(FuzzedDataProvider& input) {
    for (auto& pieces : nested().pieces) {
        for (auto& p : pieces)
            p = action(input);
    }
}

}  // namespace

void nestedRun(FuzzedDataProvider& input) {
    readPieces(input);
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    nestedRoute(slot);
}

void nestedFrame(FuzzedDataProvider& input) {
    readPieces(input);
    const Action onRender = action(input);
    const auto velmora = sharedInstance();
    const std::weak_ptr<Velmora> frameOf = velmora;
    const auto listener = velmora::native::Function::of([onRender, frameOf] {
        // Checked however the listener ends.
        struct Frame {
            const std::weak_ptr<Velmora>& of;
            ~Frame() {
                if (const auto velmora = of.lock();
                    listed(velmora) && Velmora::current() != velmora)
                    fault("another instance is current in a frame after nested code of others");
            }
        } frame{frameOf};
        act(onRender);
    });
    velmora->addEventListener(velmora::events::Event::RENDER, listener);
    fuzz::refused([&] { render(velmora); });
    velmora->removeEventListener(velmora::events::Event::RENDER, listener);
}

void clearNested() {
    Nested& n = nested();
    for (auto& pieces : n.pieces)
        pieces.fill(Action{});
    for (const auto& velmora : n.instances) {
        if (!listed(velmora)) continue;
        velmora->juggler()->purge();
        for (int turn = 0; turn < 8 && !velmora->contextValid(); ++turn)
            fuzz::refused([] { velmora::native::utils::EventLoop::advance(1); });
    }
    n.retired.clear();
    n.made = 0;
    n.framing = 0;
}

}  // namespace api_sequence
