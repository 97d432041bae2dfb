// A container that shows its children only where a mask object has opaque
// pixels (or, inverted, only where it has none). Each frame it draws the
// mask into one render texture and its children into a second, multiplies
// the second by the first's alpha with a blend mode of its own, and shows
// the result as one image in its place. The mask is any display object,
// placed by its own position and scale; it is not a child, only its alpha
// matters, and it is never disposed by this object.
//
//   auto masked = std::make_shared<PixelMaskDisplayObject>();
//   masked->addChild(picture);
//   masked->setMask(std::make_shared<Quad>(150, 80, 0x000000));   // top-left 150 × 80
//   stage->addChild(masked);
//
// The render textures are sized when a mask is set, when inverted is set and
// when the GPU layer makes a new context. It needs a current Velmora instance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/native/Function.h"

namespace velmora::native::display {
class Stage3D;
}
namespace velmora::display {
class Image;
}
namespace velmora::textures {
class RenderTexture;
}

namespace velmora::extensions {

class PixelMaskDisplayObject : public display::DisplayObjectContainer {
public:
    // The names of the two blend modes that the constructor registers.
    static constexpr const char* MASK_MODE_NORMAL = "mask";
    static constexpr const char* MASK_MODE_INVERTED = "maskinverted";

    // scaleFactor of both render textures; -1: the content scale factor.
    // Registers the blend modes and listens for new contexts on the current
    // instance's GPU layer; the null-reference error without one.
    explicit PixelMaskDisplayObject(double scaleFactor = -1);
    ~PixelMaskDisplayObject() override;

    std::string qualifiedClassName() const override {
        return "velmora.extensions::PixelMaskDisplayObject";
    }

    // The render textures and images, the listener on the layer it was made
    // on, then the children. The null-reference error, with nothing changed,
    // without a current instance.
    void dispose() override;
    // The children drawn into a texture, masked and shown as one image; the
    // plain container without a mask.
    void render(core::RenderSupport& support, double parentAlpha) override;
    // Takes the mask and builds render textures of its whole-number size;
    // null drops it. A mask less than 1 wide or high (or of a size that is
    // not a number) raises Error "Mask must have dimensions. Current
    // dimensions are WxH." and leaves the object without a mask or textures.
    // The display object's own mask stays null, so no stencil applies. A
    // mask that leads back to this object (itself, an ancestor, an object
    // masked by it) raises ArgumentError "An object cannot be masked by
    // itself, by an object that contains it or by an object that it masks"
    // with nothing changed.
    void setMask(display::DisplayObjectRef value) override;

    virtual bool inverted() const { return mInverted; }
    // Rebuilds the render textures (also for the same value).
    virtual void setInverted(bool value);

    // The pixel mask in use, or null (the display object's mask() stays null).
    const std::shared_ptr<DisplayObject>& pixelMask() const { return mMask; }
    // The content and mask render textures, null without a mask (for tests).
    const std::shared_ptr<textures::RenderTexture>& renderTexture() const { return mRenderTexture; }
    const std::shared_ptr<textures::RenderTexture>& maskRenderTexture() const {
        return mMaskRenderTexture;
    }

protected:
    DisplayObject* drawnMask() const override { return mMask.get(); }

private:
    // Held by the layer weakly, so the registration lapses with the object.
    struct ContextListener {
        PixelMaskDisplayObject* owner;
        void onContextCreated();
    };

    void refreshRenderTextures();
    void clearRenderTextures();
    void disposeRetiredTextures() noexcept;
    // The content pass: the children at a neutral place, then the mask image.
    void drawRenderTextures();
    void stopListening();

    std::shared_ptr<DisplayObject> mMask;
    std::shared_ptr<textures::RenderTexture> mRenderTexture;
    std::shared_ptr<textures::RenderTexture> mMaskRenderTexture;
    std::shared_ptr<display::Image> mImage;
    std::shared_ptr<display::Image> mMaskImage;
    bool mSuperRenderFlag = false;
    // Set while render runs the passes; textures let go meanwhile wait in
    // mRetiredTextures until the passes are over.
    bool mDrawingPasses = false;
    std::vector<std::shared_ptr<textures::RenderTexture>> mRetiredTextures;
    bool mInverted = false;
    double mScaleFactor;
    native::Function mDrawBlock;
    std::shared_ptr<ContextListener> mContextListener;
    native::Function mContextFunction;
    std::weak_ptr<native::display::Stage3D> mLayer;
};

}  // namespace velmora::extensions
