// The functions of one kind that the layers above the host register with
// the runner (OptionHooks, RunEndChecks): kept for every later run in the
// order they were added, and handed out as a copy, since one may add
// another. One list per kind of function, constant once the layers have
// registered and reached by nothing at exit: an ordinary static.
//
//   using Hooks = HookList<std::function<void(int)>>;
//   Hooks::add(hook);                        // a null one: the null-reference error
//   for (const auto& hook : Hooks::now()) hook(3);
#pragma once

#include <utility>
#include <vector>

#include "velmora/native/TypeError.h"

namespace velmora::native::runner {

template <class Hook>
class HookList {
public:
    HookList() = delete;

    // Answers true, for a static's initialiser.
    static bool add(Hook hook) {
        if (!hook) throw TypeError::nullReference();
        hooks().push_back(std::move(hook));
        return true;
    }
    static std::vector<Hook> now() { return hooks(); }

private:
    static std::vector<Hook>& hooks() {
        static std::vector<Hook> list;
        return list;
    }
};

}  // namespace velmora::native::runner
