// Runs one step of a clean-up whose failure must neither keep the steps
// after it from running nor leave a destructor: the error is dropped, since
// the one already on its way out (or the normal path's own) is the one to
// report.
//
//   // in a destructor:
//   quietly([&] { support.popClipRect(); });
//   quietly([&] { texture->dispose(); });
#pragma once

namespace velmora::utils {

template <class Step>
void quietly(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace velmora::utils
