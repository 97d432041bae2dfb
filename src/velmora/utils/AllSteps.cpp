#include "velmora/utils/AllSteps.h"

#include <utility>

namespace velmora::utils {

void AllSteps::keep(std::exception_ptr error) noexcept {
    if (!mFirstError) mFirstError = std::move(error);
}

void AllSteps::finish() {
    if (!mFirstError) return;
    // Once: a second call has nothing left to raise.
    std::rethrow_exception(std::exchange(mFirstError, nullptr));
}

}  // namespace velmora::utils
