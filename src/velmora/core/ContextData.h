// What every instance and every drawing class shares per GPU layer: the registry
// of shader programs by name, the current render target and the answer of
// the render textures' size probe, the text fields' bitmap fonts. Velmora keeps one
// per GPU layer and hands it out through contextData(); the classes that
// draw keep their per-layer state here too.
//
//   ContextData* data = Velmora::current()->contextData();
//   auto program = data->programs->find("quad");   // or Velmora::getProgram
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::native::display3D {
class Program3D;
}
namespace velmora::text {
class BitmapFont;
}
namespace velmora::textures {
class Texture;
}

namespace velmora::core {

// Hashes any text as a std::string_view, so the maps keyed by name below
// are looked up by a view without building a key.
struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};

// Bitmap fonts by lower-case name; the registry owns them.
using BitmapFontRegistry = std::unordered_map<std::string, std::shared_ptr<text::BitmapFont>,
                                              TransparentStringHash, std::equal_to<>>;

// Shader programs by name (Velmora::registerProgram, getProgram); the
// registry owns them.
using ProgramRegistry =
    std::unordered_map<std::string, std::shared_ptr<native::display3D::Program3D>,
                       TransparentStringHash, std::equal_to<>>;

struct ContextData {
    // Replaced, not emptied, when a context is set up: the programs of the
    // former context are not disposed through it.
    std::shared_ptr<ProgramRegistry> programs;
    // Null: drawing goes to the back buffer.
    std::shared_ptr<textures::Texture> renderTarget;
    // Whether render targets may have sides that are not powers of two:
    // probed once per layer by the first render texture; empty until then.
    std::optional<bool> supportsNonPotDimensions;
    // The text fields' bitmap fonts (see text::TextField::registerBitmapFont).
    BitmapFontRegistry bitmapFonts;
};

}  // namespace velmora::core
