// A guard that disposes every framework instance when the test ends, before
// the runner or native stage that it stands on goes: the application keeps
// no reference to its instance, only Velmora::all() does.
//
//   velmora::native::runner::Runner runner(800, 600);
//   const auto cleanup = app_test::disposeInstancesAtEnd();
//   runner.start(app::Main::classObject());
#pragma once

#include "velmora/core/Velmora.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace app_test {

inline auto disposeInstancesAtEnd() {
    return velmora::native::utils::ScopeGuard([] {
        const auto instances = velmora::core::Velmora::all();
        for (const auto& instance : instances)
            instance->dispose();
    });
}

}  // namespace app_test
