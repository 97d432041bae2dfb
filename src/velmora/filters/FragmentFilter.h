// The base of filters that redraw a display object through fragment-shader
// passes. The object is drawn into a pass texture; each pass then draws a
// textured quad through the subclass's program into the other pass texture,
// and the last one onto the target that was current (or into a cache
// texture). A container hands a child that carries a filter to the filter's
// render instead of drawing the child; flattening asks it for its output
// through compile; disposing the object disposes its filter.
//
// Subclasses supply createPrograms (their programs on the current context,
// again after a lost one) and activate (the program and constants of a pass),
// and usually deactivate. Filters are made through create, which runs
// createPrograms once the subclass is complete:
//
//   #include "velmora/native/display3D/Context3D.h"   // the context's calls in activate
//   #include "velmora/filters/FragmentFilter.h"
//
//   // Inverts the colours: with premultiplied alpha each channel becomes alpha - c.
//   class Invert : public velmora::filters::FragmentFilter {
//   protected:
//       void createPrograms() override {
//           mProgram = assembleProgram(
//               "tex ft0, v0, fs0 <2d, clamp, linear, mipnone>\n"
//               "sub ft0.xyz, ft0.www, ft0.xyz\n"
//               "mov oc, ft0\n");
//       }
//       void activate(std::int32_t, Context3D& context, velmora::textures::Texture&) override {
//           context.setProgram(mProgram);
//       }
//
//   private:
//       std::shared_ptr<Program3D> mProgram;
//   };
//   sprite->setFilter(velmora::filters::FragmentFilter::create<Invert>());
//   sprite->filter()->cache();   // from the next frame on: one quad of the kept output
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "velmora/geom/Rect2D.h"
#include "velmora/native/NullableString.h"
#include "velmora/native/Object.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/utils/VertexData.h"

namespace velmora::native::display {
class Stage3D;
}
namespace velmora::native::display3D {
class Context3D;
class IndexBuffer3D;
class Program3D;
class VertexBuffer3D;
}  // namespace velmora::native::display3D
namespace velmora::core {
class RenderSupport;
}
namespace velmora::display {
class DisplayObject;
class QuadBatch;
}  // namespace velmora::display
namespace velmora::textures {
class Texture;
}

namespace velmora::filters {

class FragmentFilter : public native::Object {
public:
    using Context3D = native::display3D::Context3D;
    using Program3D = native::display3D::Program3D;
    using Rect2D = velmora::geom::Rect2D;

    // The smallest side of a pass texture, in device pixels.
    static constexpr std::int32_t MIN_TEXTURE_SIZE = 64;
    // The most passes a filter may run: each is a draw over the whole pass
    // texture in every frame, and a count far beyond this would keep a
    // frame from ending.
    static constexpr std::int32_t MAX_PASSES = 1024;
    // Pass textures and the passes' blend factors use premultiplied alpha.
    static constexpr bool PMA = true;
    // Position va0 through the matrix in vc0..vc3; texture coordinates va1 into v0.
    static constexpr const char* STD_VERTEX_SHADER = "m44 op, va0, vc0 \nmov v0, va1      \n";
    // The input texture in fs0, sampled at v0.
    static constexpr const char* STD_FRAGMENT_SHADER =
        "tex oc, v0, fs0 <2d, clamp, linear, mipnone>";

    // Makes a filter of class F from the arguments, then, now that it is
    // complete, creates its programs (while the current instance's context is
    // valid) and listens for new contexts on the current instance's GPU layer.
    // The null-reference error without a current instance; an error of
    // createPrograms passes out. Either way no listener stays registered.
    template <class F, class... A>
    static std::shared_ptr<F> create(A&&... args) {
        static_assert(std::is_base_of_v<FragmentFilter, F>);
        auto filter = std::make_shared<F>(std::forward<A>(args)...);
        static_cast<FragmentFilter&>(*filter).setUp();
        return filter;
    }

    ~FragmentFilter() override;
    FragmentFilter(const FragmentFilter&) = delete;
    FragmentFilter& operator=(const FragmentFilter&) = delete;

    std::string qualifiedClassName() const override { return "velmora.filters::FragmentFilter"; }

    // Stops listening on the layer it registered on, disposes the buffers, the
    // pass textures and the cache, and clears their fields. Safe to call twice.
    virtual void dispose();
    // Draws the object through the filter where the object would have drawn
    // itself (the support's model-view places the object): its output alone
    // ("replace" and any unknown mode), over the object ("above") or under it
    // ("below"); a requested cache is filled first and then drawn.
    virtual void render(display::DisplayObject& object, core::RenderSupport& support,
                        double parentAlpha);
    // The output as a batch in the object's own space: the cache itself while
    // there is one (the filter keeps it), else a new batch the caller owns.
    virtual std::shared_ptr<display::QuadBatch> compile(display::DisplayObject& object);

    // The next render draws the output once into a texture and later frames
    // draw that texture as one quad; any earlier cache is disposed.
    virtual void cache();
    // Back to running the passes every frame; the cache is disposed.
    virtual void clearCache();
    // A cache exists or is requested.
    virtual bool isCached() const;

    // Device pixels per stage unit of the pass textures, relative to the
    // content scale factor. ArgumentError "Resolution must be > 0" for 0,
    // less or NaN, the old value kept.
    virtual double resolution() const { return mResolution; }
    virtual void setResolution(double value);
    // "replace" (the default), "above" or "below"; stored unchecked.
    virtual const std::string& mode() const { return mMode; }
    virtual void setMode(std::string value) { mMode = std::move(value); }
    // Where the output is drawn, moved from the object's bounds (stage units).
    virtual double offsetX() const { return mOffsetX; }
    virtual void setOffsetX(double value) { mOffsetX = value; }
    virtual double offsetY() const { return mOffsetY; }
    virtual void setOffsetY(double value) { mOffsetY = value; }

protected:
    // At least one pass (ArgumentError "At least one pass is required."), at
    // most MAX_PASSES (ArgumentError "At most 1024 passes are allowed.") and
    // a resolution above 0 (ArgumentError "Resolution must be > 0"). Nothing
    // reaches the GPU or the current instance here: create does that.
    explicit FragmentFilter(std::int32_t numPasses = 1, double resolution = 1.0);

    // Creates the subclass's programs on the current context; run by create
    // while the context is valid and on every new context. Here: Error
    // "Method has to be implemented in subclass!".
    virtual void createPrograms();
    // Sets the program and any further state of pass `pass`, after the quad,
    // the matrix (vc at mvpConstantID) and the input texture (fs at
    // baseTextureID) are bound and before the draw. Here: the same Error.
    virtual void activate(std::int32_t pass, Context3D& context, textures::Texture& texture);
    // Undoes what activate bound, right after the draw. Here: nothing.
    virtual void deactivate(std::int32_t pass, Context3D& context, textures::Texture& texture);
    // A new program of the current context from the two texts (nullopt: the
    // standard ones), not entered in the program cache; the caller owns it.
    // MissingContextError without a context.
    std::shared_ptr<Program3D> assembleProgram(
        const native::NullableString& fragmentShader = std::nullopt,
        const native::NullableString& vertexShader = std::nullopt);

    // Extra space around the object's bounds (stage units), left and right / above and below.
    virtual double marginX() const { return mMarginX; }
    virtual void setMarginX(double value) { mMarginX = value; }
    virtual double marginY() const { return mMarginY; }
    virtual void setMarginY(double value) { mMarginY = value; }
    // ArgumentError "At least one pass is required." below 1 and "At most 1024
    // passes are allowed." above MAX_PASSES, the old value kept.
    virtual std::int32_t numPasses() const { return mNumPasses; }
    virtual void setNumPasses(std::int32_t value);
    // The registers that every pass uses: the quad's positions and texture
    // coordinates, the input texture's sampler and the first of the matrix's
    // four vertex constants.
    virtual std::int32_t vertexPosAtID() const { return mVertexPosAtID; }
    virtual void setVertexPosAtID(std::int32_t value) { mVertexPosAtID = value; }
    virtual std::int32_t texCoordsAtID() const { return mTexCoordsAtID; }
    virtual void setTexCoordsAtID(std::int32_t value) { mTexCoordsAtID = value; }
    virtual std::int32_t baseTextureID() const { return mBaseTextureID; }
    virtual void setBaseTextureID(std::int32_t value) { mBaseTextureID = value; }
    virtual std::int32_t mvpConstantID() const { return mMvpConstantID; }
    virtual void setMvpConstantID(std::int32_t value) { mMvpConstantID = value; }

    // The pass texture that pass `pass` reads (texture pass mod 2); null
    // before the first render and after they were released.
    std::shared_ptr<textures::Texture> getPassTexture(std::int32_t pass) const;

private:
    // What the layer calls; it outlives the filter only inside a dispatch that
    // began before the filter went, which then skips it.
    struct ContextListener {
        FragmentFilter* filter;
        void onContextCreated();
    };

    void setUp();
    void stopListening();
    void onContextCreated();
    // Draws the object into pass texture 0 and runs the passes: onto the
    // target that was current, or (intoCache) into a new texture that the
    // returned batch owns (an empty batch for empty bounds; null otherwise).
    std::shared_ptr<display::QuadBatch> renderPasses(display::DisplayObject& object,
                                                     core::RenderSupport& support,
                                                     double parentAlpha, bool intoCache);
    void updateBuffers(Context3D& context, const Rect2D& bounds);
    void updatePassTextures(double width, double height, double scale);
    // The object's bounds in targetSpace, with the margins, into mBounds (the
    // whole stage for the stage and its root); the same corner widened to
    // power-of-two device pixels, at least MIN_TEXTURE_SIZE, into mPotBounds.
    void calculateBounds(display::DisplayObject& object, display::DisplayObject* targetSpace,
                         double scale, bool intersectWithStage);
    void disposePassTextures();
    void disposeBuffers();
    void disposeCache();

    std::int32_t mVertexPosAtID = 0;
    std::int32_t mTexCoordsAtID = 1;
    std::int32_t mBaseTextureID = 0;
    std::int32_t mMvpConstantID = 0;
    std::int32_t mNumPasses;
    std::vector<std::shared_ptr<textures::Texture>> mPassTextures;
    std::string mMode;
    double mResolution;
    double mMarginX = 0;
    double mMarginY = 0;
    double mOffsetX = 0;
    double mOffsetY = 0;
    utils::VertexData mVertexData;
    std::shared_ptr<native::display3D::VertexBuffer3D> mVertexBuffer;
    std::vector<std::uint32_t> mIndexData;
    std::shared_ptr<native::display3D::IndexBuffer3D> mIndexBuffer;
    bool mCacheRequested = false;
    std::shared_ptr<display::QuadBatch> mCache;
    // The pass's matrix as the context takes it.
    std::shared_ptr<native::geom::Matrix3D> mMvpMatrix;
    Rect2D mBounds;
    Rect2D mPotBounds;
    // Set up by create: programs made, listening on mLayer.
    bool mSetUp = false;
    std::weak_ptr<native::display::Stage3D> mLayer;
    // The context that the programs were made on. A listener of the
    // instance's "context3DCreate" may draw before the layer tells the
    // filter of the new context; the render then catches up first.
    std::weak_ptr<Context3D> mProgramsContext;
    std::shared_ptr<ContextListener> mContextListener;
};

}  // namespace velmora::filters
