#pragma once

// Runs a cleanup when the scope ends, also when it ends by an exception:
//
//     auto restore = native::utils::ScopeGuard([&] { event.setTarget(previous); });
//
// `dismiss()` cancels the cleanup. The cleanup must not throw: it runs from a
// destructor, possibly while an exception is already on its way out.
#include <utility>

namespace velmora::native::utils {

template <typename Cleanup>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(Cleanup cleanup) noexcept : mCleanup(std::move(cleanup)) {}
    ~ScopeGuard() {
        if (mActive) mCleanup();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    void dismiss() noexcept { mActive = false; }

private:
    Cleanup mCleanup;
    bool mActive = true;
};

}  // namespace velmora::native::utils
