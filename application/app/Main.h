// The application's main object, made by the host and put on its native
// stage: it starts one Velmora instance with GameScene as its root, without
// anti-aliasing, and keeps no reference to it (Velmora::all() does). Escape
// pressed on the stage ends the run (velmora::native::runner::RunEnd).
//
//   velmora::native::runner::runApplication(argc, argv, app::Main::classObject());
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/native/Class.h"
#include "velmora/native/Value.h"
#include "velmora/native/display/Sprite.h"

namespace app {

class Main : public velmora::native::display::Sprite {
public:
    static constexpr std::uint32_t ESCAPE_KEY_CODE = 27;

    // Starts at once when already on a stage, else at its first
    // "addedToStage".
    Main();

    std::string qualifiedClassName() const override { return "app::Main"; }

    // The class that the host makes the main object from, "app::Main".
    static std::shared_ptr<velmora::native::Class> classObject();

private:
    void init(const velmora::native::Value& e = velmora::native::Value());
};

}  // namespace app
