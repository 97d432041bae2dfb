// A Velmora::showStatsAt made before the context existed: it runs once,
// when the instance announces its root (or, on an instance without a root
// class, whose root never comes, when it announces its context), and then
// leaves the instance's listeners.
//
//   using namespace velmora;
//   auto request = std::make_shared<StatsRequest>(instance, "right", "bottom", 1);
//   instance->addEventListener(velmora::events::Event::ROOT_CREATED,
//                              native::Function::bind(request, &StatsRequest::run));
//   instance->addEventListener(velmora::events::Event::CONTEXT3D_CREATE,
//                              native::Function::bind(request, &StatsRequest::runWithoutRoot));
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmora::core {

class Velmora;

class StatsRequest {
public:
    StatsRequest(std::weak_ptr<Velmora> owner, std::string_view hAlign, std::string_view vAlign,
                 double scale);

    // Places the display and leaves, also when the placement raises; nothing
    // once the instance is gone.
    void run();
    // run(), on an instance without a root class.
    void runWithoutRoot();

private:
    std::weak_ptr<Velmora> mOwner;
    std::string mHAlign;
    std::string mVAlign;
    double mScale;
};

}  // namespace velmora::core
