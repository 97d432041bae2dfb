/*
 * Nests sprites around one quad and lets up to three of them disturb the calling thread as they
 * are destroyed. Their destructors note in one shared record what they did; checkThreadState
 * compares that record with the thread, then resets both. So the check has to run on the thread
 * that released the tree, and what several releases did before it is judged together.
 */
#include "api_sequence/DeepTree.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "api_sequence/World.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"

namespace api_sequence {

namespace {

using velmora::display::DisplayObject;
using velmora::display::Sprite;

// FE_TONEAREST is left out because checkThreadState puts it back: each mode here differs from the
// resting one, so a lost change shows.
constexpr std::array ROUNDINGS = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
constexpr std::array SIGNALS = {SIGUSR1, SIGUSR2};

// What the destructors set, in the order they ran: the last rounding mode
// and every signal blocked since the last check.
struct Expected {
    bool rounding = false;
    int mode = FE_TONEAREST;
    std::array<bool, SIGNALS.size()> blocked{};
};

Expected& expected() {
    static Expected e;
    return e;
}

// Touches `bytes` of stack, page by page, as a destructor with large locals does.
[[gnu::noinline]] void useStack(std::size_t bytes) {
    // The size must not be zero, since the last byte is written too. Volatile keeps the writes,
    // and as the function is never inlined, the area is given back on return, before the
    // destructor goes on.
    auto* const area = static_cast<volatile char*>(__builtin_alloca(bytes));
    for (std::size_t i = 0; i < bytes; i += 4096)
        area[i] = static_cast<char>(i);
    area[bytes - 1] = 1;
}

class ThreadStateSprite : public Sprite {
public:
    explicit ThreadStateSprite(std::uint8_t how) : mHow(how) {}
    ~ThreadStateSprite() override {
        // Between 64 and 448 KB. For mHow = 72: 72 % 7 = 2 gives 192 KB, bit 8 is set and 4 % 3 =
        // 1 picks FE_DOWNWARD, bit 64 is set and 72 >> 7 = 0 picks SIGUSR1.
        useStack(std::size_t(64) * 1024 * (1 + mHow % 7));
        Expected& e = expected();
        if (mHow & 8) {
            e.mode = ROUNDINGS[(mHow >> 4) % ROUNDINGS.size()];
            e.rounding = true;
            std::fesetround(e.mode);
        }
        if (mHow & 64) {
            const std::size_t which = (mHow >> 7) % SIGNALS.size();
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGNALS[which]);
            pthread_sigmask(SIG_BLOCK, &set, nullptr);
            // Blocked signals add up over several destructors, whereas a later rounding mode
            // replaces an earlier one.
            e.blocked[which] = true;
        }
    }
    ThreadStateSprite(const ThreadStateSprite&) = delete;
    ThreadStateSprite& operator=(const ThreadStateSprite&) = delete;

private:
    std::uint8_t mHow;
};

}  // namespace

std::shared_ptr<DisplayObject> deepTree(FuzzedDataProvider& input) {
    World& w = world();
    const int wanted = input.ConsumeIntegralInRange<int>(1, MAX_DEEP_LEVELS);
    // With the share used up this still gives one level, so a tree is never empty and the modulo
    // below never divides by zero.
    const int depth = std::max(1, std::min(wanted, MAX_CHAIN_SPRITES - w.chainSprites));
    w.chainSprites += depth;
    std::array<int, 3> levels{};
    std::array<std::uint8_t, 3> hows{};
    const int changers = input.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < changers; ++i) {
        // Folded into the chain: with depth 100, a drawn 250 means level 50. Two entries may name
        // the same level; the first one then makes the sprite.
        levels[i] = input.ConsumeIntegralInRange<int>(0, MAX_DEEP_LEVELS - 1) % depth;
        hows[i] = input.ConsumeIntegral<std::uint8_t>();
    }
    // Bottom up: each addition walks only the part below, at most a few
    // hundred thousand steps for the deepest tree.
    std::shared_ptr<DisplayObject> below =
        std::make_shared<velmora::display::Quad>(4, 4, 0xFF00FF00);
    for (int level = depth - 1; level >= 0; --level) {
        std::shared_ptr<Sprite> sprite;
        for (int i = 0; i < changers && !sprite; ++i) {
            if (levels[i] != level) continue;
            sprite = std::make_shared<ThreadStateSprite>(hows[i]);
            sprite->addChild(std::make_shared<velmora::display::Quad>(2, 2, 0xFFFFFF00));
        }
        if (!sprite) sprite = std::make_shared<Sprite>();
        sprite->addChild(below);
        below = std::move(sprite);
    }
    return below;
}

void checkThreadState() {
    Expected& e = expected();
    if (e.rounding && std::fegetround() != e.mode)
        fault("a release left another rounding mode than its last destructor set");
    sigset_t now;
    // With a null new set the call only reads the mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    sigset_t unblock;
    sigemptyset(&unblock);
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        if (!e.blocked[i]) continue;
        if (!sigismember(&now, SIGNALS[i]))
            fault("a release unblocked a signal that a destructor in it blocked");
        // Only signals that a destructor blocked are unblocked, so the rest of the thread's mask
        // stays untouched.
        sigaddset(&unblock, SIGNALS[i]);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    std::fesetround(FE_TONEAREST);
    e = Expected();
}

}  // namespace api_sequence
