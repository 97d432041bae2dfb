// The world of api_sequence_fuzz: the objects, textures, jugglers and
// animatables that an input's calls make and its user code drops, in slots
// of shared_ptrs, and the framework instance they live on. The instance is
// the target's own (no other target shares it) and replaceable: user code
// may dispose it, and the next call then finds a new one on a new native
// stage, up to MAX_INSTANCES per input. An input may also make another
// instance on a stage of its own (up to MAX_OTHERS), whose frames nest in the
// instance's and the other way round; it goes when the input ends, as do
// the instances that user code makes (up to MAX_MADE).
//
// Bounds keep an input from running long for legitimate reasons: at most
// MAX_CALLS calls, small textures, up to MAX_PASSES filter passes (a larger
// count is a long but legitimate run), time steps up to half a second,
// delays no shorter than the framework's minimum, a few frames, turns and
// lost contexts begun by user code, chains of nested sprites of at most
// MAX_CHAIN_SPRITES sprites in all, panels of at most a dozen items, and
// small host fields and bitmaps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/Function.h"

namespace velmora::native {
class Class;
}
namespace velmora::native::display {
class BitmapData;
}
namespace velmora::native::text {
class TextField;
}
namespace velmora::native::utils {
class ByteArray;
}
namespace velmora::animation {
class IAnimatable;
class Juggler;
}  // namespace velmora::animation
namespace velmora::core {
class Velmora;
}
namespace velmora::display {
class DisplayObject;
}
namespace velmora::events {
class EventDispatcher;
}
namespace velmora::textures {
class Texture;
}

namespace api_sequence {

constexpr int MAX_CALLS = 64;
constexpr std::size_t OBJECTS = 8;
constexpr std::size_t TEXTURES = 3;
constexpr std::size_t JUGGLERS = 2;
constexpr std::size_t ANIMATABLES = 4;
constexpr std::int32_t MAX_PASSES = 4;
constexpr int MAX_ACTION_DEPTH = 4;
// Frames, advances and event-loop turns that user code begins, per input:
// each nested frame draws the tree again, whose code may begin another.
constexpr int MAX_USER_FRAMES = 16;
constexpr int MAX_LOST_CONTEXTS = 4;
// Instances made per input after the first one's disposal.
constexpr int MAX_INSTANCES = 2;
// Other instances made per input.
constexpr int MAX_OTHERS = 2;
// Instances that user code makes per input.
constexpr int MAX_MADE = 4;
constexpr std::size_t HOST_FIELDS = 2;
constexpr std::size_t BITMAPS = 2;
// Sprites in nested chains, per input: deep enough that a recursive walk
// shows, shallow enough that every frame stays quick.
constexpr int MAX_CHAIN_SPRITES = 3000;
constexpr std::uint32_t STAGE_COLOR = 0x203040;
constexpr std::uint32_t OTHER_STAGE_COLOR = 0x402010;
constexpr int STAGE_SIZE = 64;

[[noreturn]] void fault(const char* what);

// Set API_SEQUENCE_TRACE to see the calls of a reproducer and how each ended.
bool tracing();

struct World {
    std::array<std::shared_ptr<velmora::display::DisplayObject>, OBJECTS> objects;
    std::array<std::shared_ptr<velmora::textures::Texture>, TEXTURES> textures;
    std::array<std::shared_ptr<velmora::animation::Juggler>, JUGGLERS> jugglers;
    std::array<std::shared_ptr<velmora::animation::IAnimatable>, ANIMATABLES> animatables;
    // Listeners on what outlives the objects of an input (an instance, its
    // stage and root), removed when it ends; held, as user code may dispose
    // the instance and another replace it meanwhile.
    struct Listener {
        std::shared_ptr<velmora::events::EventDispatcher> dispatcher;
        std::string type;
        velmora::native::Function function;
    };
    std::vector<Listener> lastingListeners;
    // The objects that own their juggler, made in this input: their jugglers
    // hold tweens of them, a cycle that the end of the input breaks.
    std::vector<std::weak_ptr<velmora::animation::Juggler>> ownJugglers;
    // Instances that user code disposed, kept until the input ends.
    std::vector<std::shared_ptr<velmora::core::Velmora>> retired;
    // The instances that user code made in this input, disposed when it ends.
    std::vector<std::shared_ptr<velmora::core::Velmora>> made;
    // The other instance of this input, or null.
    std::shared_ptr<velmora::core::Velmora> other;
    int others = 0;
    // A root that a root class made for the other instance after its
    // constructor disposed that instance.
    std::weak_ptr<velmora::display::DisplayObject> rootOfDisposed;
    std::array<std::shared_ptr<velmora::native::text::TextField>, HOST_FIELDS> hostFields;
    std::array<std::shared_ptr<velmora::native::display::BitmapData>, BITMAPS> bitmaps;
    std::shared_ptr<velmora::native::utils::ByteArray> bytes;
    bool armed = false;
    int depth = 0;
    int userFrames = 0;
    int lostContexts = 0;
    int chainSprites = 0;
    // Bumped by user code that makes a frame's check meaningless (a nested
    // frame, a new stage colour, viewport or context, a disposed instance).
    std::uint64_t disturbances = 0;
};

World& world();

// The instance in use: made on first use, and again (within MAX_INSTANCES)
// after user code disposed it.
velmora::core::Velmora& instance();
std::shared_ptr<velmora::core::Velmora> sharedInstance();
// Whether user code disposed the instance in use.
bool instanceDisposed();
// Whether the instance was disposed (left Velmora::all()).
bool isDisposed(const std::shared_ptr<velmora::core::Velmora>& velmora);
// Makes an instance on a new STAGE_SIZE-square native stage into `into`
// and waits for its context ("baseline"); then makes it current and starts
// it with the colour, unless user code in those turns disposed it.
void makeInstance(const std::shared_ptr<velmora::native::Class>& rootClass,
                  std::shared_ptr<velmora::core::Velmora>& into, std::uint32_t color);
// User code makes an instance without a root on a new native stage (bit 2
// of `how`: on the instance's own, sharing its context), while the input may
// make one more: bit 0 disposes it at once, bit 1 raises afterwards.
void makeInstanceInUserCode(std::uint8_t how);
// A new instance in place of a disposed one, when the input may have one more.
void replaceDisposedInstance();
// A new other instance in place of the one before (which is disposed), with
// the root class (null: none), while the input may make one more; the
// instance stays current. The new one, or null.
std::shared_ptr<velmora::core::Velmora> makeOther(
    std::shared_ptr<velmora::native::Class> rootClass);
// At the start of an input: the counts of what user code began go back to 0.
void beginInput();
// Everything the input made out, the instance back to its settings, disarmed.
void clearWorld();

template <class T, std::size_t N>
std::shared_ptr<T>& slotOf(std::array<std::shared_ptr<T>, N>& slots, std::uint8_t index) {
    return slots[index % N];
}

}  // namespace api_sequence
