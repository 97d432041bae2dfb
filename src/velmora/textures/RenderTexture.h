// A texture that display objects are drawn into. It shows a region of an
// empty GPU texture of its own and draws through a render support of its
// own (matrices, clip rectangles, stencil masks, batches), so that objects
// land in the texture instead of on the screen. Images show it like any
// texture; its base and root follow the GPU texture drawn into last.
//
//   using namespace velmora;
//   auto canvas = std::make_shared<RenderTexture>(256, 128, true);
//   canvas->draw(brush);                                        // one pass
//   canvas->drawBundled(native::Function::of([&] {               // one pass for many
//       for (auto& stamp : stamps) canvas->draw(stamp);
//   }));
//   auto shown = std::make_shared<velmora::display::Image>(canvas);
//
// A persistent texture keeps its content from pass to pass; a non-persistent
// one starts each pass from transparent black. Where the GPU wants a target
// cleared before each pass, a persistent texture keeps two GPU textures and
// copies the previous content into the new one first (double buffering);
// with optimizePersistentBuffers on, a host with the relaxed clear
// requirement keeps one. It needs a current Velmora instance with a context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/display/DisplayObjectRef.h"
#include "velmora/native/Function.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/textures/SubTexture.h"

namespace velmora::core {
class RenderSupport;
}
namespace velmora::display {
class DisplayObject;
class Image;
}  // namespace velmora::display

namespace velmora::textures {

class RenderTexture : public SubTexture {
public:
    // The context-data entry of the size probe's answer.
    static constexpr const char* CONTEXT_POT_SUPPORT_KEY = "RenderTexture.supportsNonPotDimensions";
    // The GPU textures hold premultiplied colour.
    static constexpr bool PMA = true;

    // width × height points at scale (0 or less: the content scale factor);
    // where targets must be powers of two, the GPU texture is the next power
    // of two in pixels and this texture a region of it. MissingContextError
    // without a context.
    RenderTexture(std::int32_t width, std::int32_t height, bool persistent = true,
                  double scale = -1, const std::string& format = "bgra", bool repeat = false);
    ~RenderTexture() override;

    std::string qualifiedClassName() const override { return "velmora.textures::RenderTexture"; }

    // The render support, the textures and the helper image, each once. Safe
    // to call twice.
    void dispose() override;
    const std::shared_ptr<TextureBase>& base() const override { return mActiveTexture->base(); }
    std::shared_ptr<ConcreteTexture> root() const override { return mActiveTexture->root(); }

    // Draws one object: at its place in its parent, or placed by matrix
    // instead; blend mode "auto" as "normal"; through its stencil mask and
    // its filter. Inside a drawBundled block it joins that pass, otherwise it
    // runs a pass of its own. A null object draws nothing.
    // MissingContextError without a context; nothing while the context is lost.
    virtual void draw(display::DisplayObjectRef object,
                      const native::geom::Matrix* matrix = nullptr, double alpha = 1.0,
                      std::int32_t antiAliasing = 0);
    // One pass around the block (called through execute with a null object,
    // a null matrix and alpha 1): every draw it makes joins the pass. Whether
    // the block returns or raises, the pass ends with the render target, the
    // clip and the stencil reference that were in force before it. Inside a
    // block of this texture the block runs within that pass.
    virtual void drawBundled(const native::Function& drawingBlock, std::int32_t antiAliasing = 0);
    // Fills the active GPU texture with the colour, premultiplied as the
    // texture holds it (each channel times alpha, truncated, below alpha 1).
    // Nothing while the context is lost.
    virtual void clear(std::uint32_t rgb = 0, double alpha = 0.0);

    virtual bool isPersistent() const { return mIsPersistent; }
    bool isDoubleBuffered() const { return mBufferTexture != nullptr; }
    // The render support that draws into this texture (for tests and subclasses).
    core::RenderSupport& support() { return *mSupport; }

    // Read by the constructor: persistent textures made afterwards keep a
    // single GPU texture where the relaxed clear requirement holds.
    static bool optimizePersistentBuffers();
    static void setOptimizePersistentBuffers(bool value);

private:
    // The object rendered into the pass: the block that draw runs.
    void render(display::DisplayObject& object, const native::geom::Matrix* matrix, double alpha);
    // A pass around the block, or around render(object, ...) when the block is null.
    void renderBundled(const native::Function* block, display::DisplayObjectRef object,
                       const native::geom::Matrix* matrix, double alpha, std::int32_t antiAliasing);
    // Whether render targets may have sides that are not powers of two,
    // probed once per GPU layer.
    static bool supportsNonPotDimensions();
    // The first GPU texture, of the legal size for the current context.
    static std::shared_ptr<Texture> makeActiveTexture(std::int32_t width, std::int32_t height,
                                                      double scale, const std::string& format,
                                                      bool repeat);
    static std::shared_ptr<Texture> makeTexture(double width, double height, double scale,
                                                const std::string& format, bool repeat);

    std::shared_ptr<Texture> mActiveTexture;
    std::shared_ptr<Texture> mBufferTexture;
    std::shared_ptr<display::Image> mHelperImage;
    bool mDrawing = false;
    bool mBufferReady = false;
    bool mIsPersistent = false;
    bool mDisposed = false;
    std::unique_ptr<core::RenderSupport> mSupport;
};

}  // namespace velmora::textures
