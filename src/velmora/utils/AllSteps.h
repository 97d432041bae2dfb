// Runs the steps of a clean-up or a set-up one after another, each also when
// a step before it raised (a dispose override, a listener), so that no step
// is skipped for good; the first error passes on once every step has run, and
// the later ones are dropped, as quietly drops them.
//
//   velmora::utils::AllSteps steps;
//   steps.run([&] { stage->dispose(); });      // may raise in user code
//   steps.run([&] { context->dispose(); });    // runs all the same
//   steps.finish();                            // raises the stage's error, if any
#pragma once

#include <exception>

namespace velmora::utils {

class AllSteps {
public:
    template <class Step>
    void run(Step&& step) noexcept {
        try {
            step();
        } catch (...) {
            keep(std::current_exception());
        }
    }
    // Raises the first error that a step raised; nothing when none did.
    void finish();

private:
    void keep(std::exception_ptr error) noexcept;

    std::exception_ptr mFirstError;
};

}  // namespace velmora::utils
