#include "api_sequence/World.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "api_sequence/Host.h"
#include "api_sequence/Nested.h"
#include "velmora/animation/IAnimatable.h"
#include "velmora/animation/Juggler.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/textures/Texture.h"

namespace api_sequence {

using velmora::core::Velmora;
using velmora::display::DisplayObjectContainer;

namespace {

std::shared_ptr<Velmora>& held() {
    // Never destroyed: libFuzzer ends the process with exit(), and the order
    // of teardown at exit is not what this target examines.
    static auto* const instance = new std::shared_ptr<Velmora>();
    return *instance;
}

}  // namespace

void makeInstance(const std::shared_ptr<velmora::native::Class>& rootClass,
                  std::shared_ptr<Velmora>& into, std::uint32_t color) {
    if (!velmora::native::utils::EventLoop::isManualClock())
        velmora::native::utils::EventLoop::useManualClock();
    auto stage = std::make_shared<velmora::native::display::Stage>(STAGE_SIZE, STAGE_SIZE);
    const auto made = Velmora::create(rootClass, stage, nullptr, nullptr, "auto", "baseline");
    // Held before the turns below, whose user code may reach for the instance.
    into = made;
    // The layer answers the context request on a later turn. The same turns
    // bring what other layers owe (a retired instance's lost context coming
    // back), whose listeners run user code that may raise: a filter of the
    // old instance, set up again, finds no context on this one yet. Such an
    // error is that turn's, as the runner reports it, so the turns go on;
    // so does one of a root's constructor.
    for (int turn = 0; turn < 8 && !made->contextValid(); ++turn) {
        const bool raised = fuzz::refused([] { velmora::native::utils::EventLoop::advance(1); });
        if (raised && tracing()) std::fprintf(stderr, "a turn of a new instance raised\n");
    }
    if (isDisposed(made)) return;  // by user code
    made->makeCurrent();
    made->start();
    made->stage()->setColor(color);
}

namespace {

// Holds a started instance whose root is a plain sprite.
void holdNewInstance() {
    static const auto rootClass = std::make_shared<velmora::native::Class>(
        "fuzz::Root", [] { return std::make_shared<velmora::display::Sprite>(); });
    makeInstance(rootClass, held(), STAGE_COLOR);
}

void retireAndReplace() {
    world().retired.push_back(std::move(held()));
    holdNewInstance();
}

}  // namespace

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "api_sequence_fuzz: %s\n", what);
    std::abort();
}

bool tracing() {
    static const bool on = std::getenv("API_SEQUENCE_TRACE") != nullptr;
    return on;
}

World& world() {
    static World w;
    return w;
}

Velmora& instance() {
    return *sharedInstance();
}

std::shared_ptr<Velmora> sharedInstance() {
    if (!held()) holdNewInstance();
    return held();
}

bool instanceDisposed() {
    return held() && isDisposed(held());
}

bool isDisposed(const std::shared_ptr<Velmora>& velmora) {
    const auto& all = Velmora::all();
    return std::find(all.begin(), all.end(), velmora) == all.end();
}

void makeInstanceInUserCode(std::uint8_t how) {
    World& w = world();
    if (static_cast<int>(w.made.size()) >= MAX_MADE) return;
    // On the instance's native stage it shares the instance's GPU layer and
    // context, as an instance made with the defaults there does.
    const auto stage =
        how & 4 ? instance().nativeStage()
                : std::make_shared<velmora::native::display::Stage>(STAGE_SIZE, STAGE_SIZE);
    auto made = Velmora::create(nullptr, stage, nullptr, nullptr, "auto", "baseline");
    w.made.push_back(made);
    if (how & 1) made->dispose();
    if (how & 2) throw velmora::native::Error("user code failed after making an instance");
}

void replaceDisposedInstance() {
    if (!instanceDisposed() || world().retired.size() >= MAX_INSTANCES) return;
    retireAndReplace();
}

std::shared_ptr<Velmora> makeOther(std::shared_ptr<velmora::native::Class> rootClass) {
    World& w = world();
    if (w.others >= MAX_OTHERS) return nullptr;
    ++w.others;
    if (w.other) {
        fuzz::refused([&] { w.other->dispose(); });
        w.retired.push_back(std::move(w.other));
    }
    const auto current = Velmora::current();
    makeInstance(rootClass, w.other, OTHER_STAGE_COLOR);
    // The one the calls work on stays current.
    if (current) current->makeCurrent();
    return w.other;
}

void beginInput() {
    World& w = world();
    w.depth = 0;
    w.userFrames = 0;
    w.lostContexts = 0;
    w.chainSprites = 0;
    w.others = 0;
    w.rootOfDisposed.reset();
    readyNestedInstances();
    w.armed = true;
    instance().makeCurrent();
}

void clearWorld() {
    World& w = world();
    w.armed = false;
    // The next input starts on a working instance, however many this one used.
    if (instanceDisposed()) retireAndReplace();
    Velmora& velmora = instance();
    velmora.makeCurrent();
    for (const auto& listener : w.lastingListeners)
        listener.dispatcher->removeEventListener(listener.type, listener.function);
    w.lastingListeners.clear();
    const auto& stage = velmora.stage();
    fuzz::refused([&] {
        for (int i = stage->numChildren() - 1; i >= 0; --i) {
            if (stage->getChildAt(i) != velmora.root()) stage->removeChildAt(i);
        }
    });
    if (auto* root = dynamic_cast<DisplayObjectContainer*>(velmora.root().get())) {
        fuzz::refused([&] { root->removeChildren(); });
    }
    // The objects that tween themselves are held by their own jugglers.
    for (const auto& own : w.ownJugglers) {
        if (const auto juggler = own.lock()) juggler->purge();
    }
    w.ownJugglers.clear();
    if (w.other && w.other->stage()) {
        const auto otherStage = w.other->stage();
        fuzz::refused([&] { otherStage->removeChildren(); });
    }
    for (auto& object : w.objects) {
        if (object) fuzz::refused([&] { object->dispose(); });
        object.reset();
    }
    for (auto& texture : w.textures) {
        if (texture) fuzz::refused([&] { texture->dispose(); });
        texture.reset();
    }
    for (auto& juggler : w.jugglers) {
        if (juggler) juggler->purge();
        juggler.reset();
    }
    for (auto& animatable : w.animatables)
        animatable.reset();
    velmora.juggler()->purge();
    clearHost();
    // Its listeners are gone, its tree empty: nothing runs user code as it goes.
    if (w.other) {
        fuzz::refused([&] { w.other->dispose(); });
        w.retired.push_back(std::move(w.other));
    }
    // They have no root and nothing listens to them.
    for (const auto& made : w.made)
        fuzz::refused([&] { made->dispose(); });
    w.made.clear();
    clearNested();
    velmora.makeCurrent();
    // A button left down would turn the next input's first move into a drag.
    fuzz::refused([&] {
        velmora.nativeStage()->dispatchEvent(std::make_shared<velmora::native::events::MouseEvent>(
            velmora::native::events::MouseEvent::MOUSE_UP, true, false, -1.0, -1.0));
    });
    fuzz::refused([&] { velmora.setSimulateMultitouch(false); });
    velmora.setTouchProcessor(std::make_shared<velmora::events::TouchProcessor>(stage));
    velmora.setViewPort(
        std::make_shared<velmora::native::geom::Rectangle>(0, 0, STAGE_SIZE, STAGE_SIZE));
    fuzz::refused([&] { velmora.setAntiAliasing(0); });
    fuzz::refused([&] { velmora.setSupportHighResolutions(false); });
    velmora.setEnableErrorChecking(false);
    stage->setColor(STAGE_COLOR);
    // A lost context comes back on a later turn.
    for (int turn = 0; turn < 8 && !velmora.contextValid(); ++turn)
        fuzz::refused([] { velmora::native::utils::EventLoop::advance(1); });
    w.retired.clear();
}

}  // namespace api_sequence
