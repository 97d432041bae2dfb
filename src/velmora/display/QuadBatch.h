// Up to MAX_NUM_QUADS quads that share one texture (or none), one smoothing,
// one tint state and one blend mode, kept in one vertex and one index buffer
// on the GPU and drawn with one draw call. The render support collects the
// frame's quads into its batches (testing isStateChange before each one);
// a batch built once can also sit in the display tree and render itself,
// merged into the support's current batch when batchable, else with a draw
// call of its own. It needs a current Velmora instance when it is made.
//
//   auto batch = std::make_shared<QuadBatch>();
//   if (batch->isStateChange(quad->tinted(), 1.0, nullptr, std::nullopt, "normal"))
//       ...start another batch...
//   batch->addQuad(*quad, 1.0, nullptr, std::nullopt, &modelView);
//   batch->renderCustom(support.mvpMatrix3D());     // one draw call
//   batch->reset();                                 // empty again; memory and buffers stay
//
// After a loss of the GPU context the batch rebuilds its buffers from the
// vertex and index data it keeps; drawing allocates nothing once its
// capacity and buffers exist.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/display/DisplayObject.h"
#include "velmora/display/Quad.h"
#include "velmora/native/NullableString.h"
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
namespace velmora::textures {
class Texture;
}
namespace velmora::core {
class RenderSupport;
}

namespace velmora::display {

class Image;

class QuadBatch : public DisplayObject {
public:
    // Not 16384: the largest count whose indices the profiles' limits take.
    static constexpr std::int32_t MAX_NUM_QUADS = 16383;
    static constexpr const char* QUAD_PROGRAM_NAME = "QB_q";

    // Capacity 0, no GPU buffers; listens for new contexts on the current
    // instance's GPU layer. The null-reference error without a current
    // instance, with nothing registered.
    QuadBatch();
    // Stops listening on the layer it registered on; the buffers go with it.
    ~QuadBatch() override;

    std::string qualifiedClassName() const override { return "velmora.display::QuadBatch"; }

    // Stops listening (on the layer it registered on, whichever instance is
    // current), releases the GPU buffers and empties the data. The texture is
    // not disposed. Safe to call twice.
    void dispose() override;
    // The live vertices' bounds in targetSpace (the batch itself: no matrix).
    Rect2D boundsIn(DisplayObjectRef targetSpace) override;
    // Nothing for an empty batch; merged into the support's current batch when
    // batchable; otherwise the support's pending quads, then this batch with a
    // draw call of its own.
    void render(core::RenderSupport& support, double parentAlpha) override;

    // A new batch with a copy of the live quads (capacity = their count), the
    // same texture, smoothing, tint, blend mode and alpha; neither batchable
    // nor force-tinted; no GPU buffers yet.
    virtual std::shared_ptr<QuadBatch> clone();
    // Draws the live quads with one call: the recorded blend mode unless
    // blendMode is given, the colours multiplied by parentAlpha (all four
    // channels in premultiplied alpha, alpha only in straight alpha).
    // MissingContextError when the buffers must be made without a context.
    virtual void renderCustom(const Matrix3D& mvpMatrix, double parentAlpha = 1.0,
                              std::string_view blendMode = {});
    // Empty for reuse: capacity, data, buffers, tint and blend mode stay.
    virtual void reset();

    // Appends one quad, its positions transformed by modelViewMatrix (null: the
    // quad's own transformation) and its alphas multiplied by parentAlpha ×
    // its own alpha. The first content of an empty batch fixes the batch's
    // texture, smoothing, tint, alpha mode and blend mode (blendMode, or the
    // quad's when empty). Error "Exceeded maximum number of quads!", with
    // nothing changed, beyond MAX_NUM_QUADS.
    virtual void addQuad(Quad& quad, double parentAlpha = 1.0,
                         const std::shared_ptr<textures::Texture>& texture = nullptr,
                         const native::NullableString& smoothing = std::nullopt,
                         const Matrix* modelViewMatrix = nullptr, std::string_view blendMode = {});
    // addQuad with the image's texture and smoothing: the image's vertices
    // are copied, so changing it afterwards leaves the batch as it is.
    virtual void addImage(Image& image, double parentAlpha = 1.0,
                          const Matrix* modelViewMatrix = nullptr, std::string_view blendMode = {});
    // Appends every live quad of another batch (null matrix: its own
    // transformation). The combined count is checked first: beyond
    // MAX_NUM_QUADS it raises "Exceeded maximum number of quads!" with
    // nothing changed. A batch may add itself (its quads then appear twice).
    virtual void addQuadBatch(QuadBatch& quadBatch, double parentAlpha = 1.0,
                              const Matrix* modelViewMatrix = nullptr,
                              std::string_view blendMode = {});
    // Whether numQuads quads of the given state cannot join this batch. An
    // empty batch takes anything; coloured quads differ only by blend mode.
    virtual bool isStateChange(bool tinted, double parentAlpha, const textures::Texture* texture,
                               const native::NullableString& smoothing, std::string_view blendMode,
                               std::int32_t numQuads = 1) const;

    // The drawing path's forms of the three above: the matrix as a value,
    // the blend mode with its id (BlendMode::idOf), no lookups.
    void addQuadPlaced(Quad& quad, double parentAlpha,
                       const std::shared_ptr<textures::Texture>& texture,
                       const native::NullableString& smoothing, const Matrix2D& modelViewMatrix,
                       std::string_view blendMode, BlendMode::Id blendModeId) {
        const double alpha = parentAlpha * quad.alpha();
        // The drawing path's usual quad, inline: one more opaque quad for a
        // draw-only batch that holds some and has room.
        if (mNumQuads != 0 && mNumQuads < mVertexData.numVertices() / 4 && floatsOnly(alpha)) {
            appendQuadFloats(quad.batchVertexData(), modelViewMatrix);
            return;
        }
        addQuadWithAlpha(quad, parentAlpha, alpha, texture, smoothing, modelViewMatrix, blendMode,
                         blendModeId);
    }
    void addQuadBatchPlaced(QuadBatch& quadBatch, double parentAlpha,
                            const Matrix2D& modelViewMatrix, std::string_view blendMode,
                            BlendMode::Id blendModeId);
    bool isStateChangeFor(bool tinted, double parentAlpha, const textures::Texture* texture,
                          const native::NullableString& smoothing, std::string_view blendMode,
                          BlendMode::Id blendModeId, std::int32_t numQuads) const {
        if (mNumQuads == 0) return false;
        if (std::int64_t{mNumQuads} + numQuads > MAX_NUM_QUADS) return true;
        // Names are compared only for modes that share the id OTHER.
        const BlendMode::Id ownId = this->blendModeId();
        const bool sameMode =
            ownId == blendModeId && (ownId != BlendMode::OTHER || this->blendMode() == blendMode);
        if (!mTexture && !texture) return !sameMode;
        return !sameMode || isTextureStateChange(tinted, parentAlpha, texture, smoothing);
    }

    // Per quad and vertex: vertex 4 × quadID + vertexID of the data, which
    // checks the index (RangeError). The setters mark the data for upload.
    virtual void transformQuad(std::int32_t quadID, const Matrix& matrix);
    virtual std::uint32_t getVertexColor(std::int32_t quadID, std::int32_t vertexID) const;
    virtual void setVertexColor(std::int32_t quadID, std::int32_t vertexID, std::uint32_t color);
    virtual double getVertexAlpha(std::int32_t quadID, std::int32_t vertexID) const;
    virtual void setVertexAlpha(std::int32_t quadID, std::int32_t vertexID, double alpha);
    virtual std::uint32_t getQuadColor(std::int32_t quadID) const;
    virtual void setQuadColor(std::int32_t quadID, std::uint32_t color);
    virtual double getQuadAlpha(std::int32_t quadID) const;
    virtual void setQuadAlpha(std::int32_t quadID, double alpha);
    // Overwrites quad int(quadID × 4) / 4 with the quad as placed in its
    // parent; the batch's texture, tint and blend mode stay. RangeError, with
    // nothing written, unless the data holds all four vertices (NaN included).
    virtual void setQuad(double quadID, Quad& quad);
    virtual std::shared_ptr<Rectangle> getQuadBounds(
        std::int32_t quadID, const Matrix* transformationMatrix = nullptr,
        const std::shared_ptr<Rectangle>& resultRect = nullptr) const;

    virtual std::int32_t numQuads() const { return mNumQuads; }
    virtual bool tinted() const { return mTinted || mForceTinted; }
    virtual const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }
    virtual const native::NullableString& smoothing() const { return mSmoothing; }
    virtual bool premultipliedAlpha() const { return mVertexData.premultipliedAlpha(); }
    virtual bool batchable() const { return mBatchable; }
    virtual void setBatchable(bool value) { mBatchable = value; }
    virtual bool forceTinted() const { return mForceTinted; }
    virtual void setForceTinted(bool value) { mForceTinted = value; }
    virtual std::int32_t capacity() const { return mVertexData.numVertices() / 4; }
    // Clamped to MAX_NUM_QUADS; quads beyond the new capacity are dropped and
    // the GPU buffers released. Error "Capacity must be > 0" below 1 (a
    // value equal to the capacity does nothing).
    virtual void setCapacity(std::int32_t value);

    // Flattening: the object and its whole subtree as batches, in the
    // object's own space (its own transformation, alpha and filter left out;
    // its blend mode handed down to children whose mode is "auto"). The
    // batches already in the vector are reset and reused, new ones appended,
    // surplus ones disposed and removed; batch 0 always stays. Masks and clip
    // rectangles below the object are logged and ignored; an object that is
    // neither container, quad nor batch raises Error "Unsupported display
    // object: " and its class name, the batches filled so far kept.
    static void compile(DisplayObject& object,
                        std::vector<std::shared_ptr<QuadBatch>>& quadBatches);
    // Merges every later batch of equal state into an earlier one, disposing
    // and removing it (the drawing order may change); a pair whose quads
    // together exceed MAX_NUM_QUADS stays apart.
    static void optimize(std::vector<std::shared_ptr<QuadBatch>>& quadBatches);

    // The program's cache name for a textured batch ("QB_i." and the
    // settings' bits in hexadecimal); the same string object per settings.
    static const std::string& getImageProgramName(
        bool tinted, bool mipMap = true, bool repeat = false, std::string_view format = "bgra",
        const native::NullableString& smoothing = std::string("bilinear"));

protected:
    // Marks the data for upload.
    virtual void onVertexDataChanged() {
        if (!mDoublesCurrent) fillDoubles();  // the floats are about to go stale
        mSyncRequired = true;
        mGpuDataCurrent = false;
    }

private:
    // The flattening walk reads the state of the batches it meets.
    friend class QuadBatchCompiler;
    // The support's own batches are filled and drawn every frame, and nothing
    // else reads them: they keep their quads in the GPU's layout alone.
    friend class core::RenderSupport;
    void setDrawOnly() { mDrawOnly = true; }

    // The live quads' doubles, filled from the float copy first when only
    // that was written (a draw-only batch).
    const utils::VertexData& doubles() const {
        if (!mDoublesCurrent) fillDoubles();
        return mVertexData;
    }
    utils::VertexData& doubles() {
        if (!mDoublesCurrent) fillDoubles();
        return mVertexData;
    }
    void fillDoubles() const;
    // Whether the quad about to be added can go to the float copy alone.
    bool floatsOnly(double alpha) const { return mDrawOnly && mGpuDataCurrent && alpha == 1.0; }
    // Adds a quad's four vertices, placed, to the float copy alone (when
    // floatsOnly holds and there is room).
    void appendQuadFloats(const utils::VertexData& vertices, const Matrix2D& modelViewMatrix) {
        vertices.copyQuadTransformedToFloats(mGpuData, mNumQuads * 4, modelViewMatrix);
        mDoublesCurrent = false;
        ++mNumQuads;
        mSyncRequired = true;
    }

    // isStateChangeFor's part for textured quads, the blend mode aside.
    bool isTextureStateChange(bool tinted, double parentAlpha, const textures::Texture* texture,
                              const native::NullableString& smoothing) const;
    // addQuadPlaced with the quad's alpha product known, for every case.
    void addQuadWithAlpha(Quad& quad, double parentAlpha, double alpha,
                          const std::shared_ptr<textures::Texture>& texture,
                          const native::NullableString& smoothing, const Matrix2D& modelViewMatrix,
                          std::string_view blendMode, BlendMode::Id blendModeId);
    // The first content of an empty batch fixes its state.
    void takeState(std::string_view blendMode, BlendMode::Id blendModeId,
                   const std::shared_ptr<textures::Texture>& texture,
                   const native::NullableString& smoothing, bool tinted);
    // renderCustom with the blend mode's id known.
    void draw(const Matrix3D& mvpMatrix, double parentAlpha, BlendMode::Id blendModeId,
              std::string_view blendMode);
    // What the layer calls; it outlives the batch only inside a dispatch
    // that began before the batch went, which then skips it.
    struct ContextListener {
        QuadBatch* batch;
        void onContextCreated();
    };
    native::Function contextListener() const;
    void stopListening();
    void expand();
    void createBuffers();
    void destroyBuffers();
    void syncBuffers();
    // The float copy to write along while it mirrors the live quads; else none.
    std::span<float> floatsIfCurrent() {
        return mGpuDataCurrent ? std::span<float>(mGpuData) : std::span<float>();
    }
    // Scales the alphas of a range just written in both forms, its floats
    // following.
    void scaleAlpha(std::int32_t vertexID, double factor, std::int32_t numVertices) {
        mVertexData.scaleAlpha(vertexID, factor, numVertices);
        if (mGpuDataCurrent) mVertexData.toFloats(mGpuData, vertexID, numVertices);
    }
    // The program for this batch's texture state, assembled and registered in
    // the current instance's cache when missing.
    std::shared_ptr<native::display3D::Program3D> getProgram(bool tinted);

    std::int32_t mNumQuads = 0;
    bool mSyncRequired = false;
    bool mBatchable = false;
    bool mForceTinted = false;
    bool mTinted = false;
    std::shared_ptr<textures::Texture> mTexture;
    native::NullableString mSmoothing;
    std::shared_ptr<native::display3D::VertexBuffer3D> mVertexBuffer;
    std::vector<std::uint32_t> mIndexData;
    std::shared_ptr<native::display3D::IndexBuffer3D> mIndexBuffer;
    // The context the buffers were made on. A listener of the instance's
    // "context3DCreate" may draw before the layer tells the batch of the new
    // context; draw then makes the buffers anew on the current one.
    std::weak_ptr<native::display3D::Context3D> mBuffersContext;
    // Read through doubles(): mDoublesCurrent is false while a draw-only
    // batch holds quads written to the float copy alone.
    mutable utils::VertexData mVertexData;
    mutable bool mDoublesCurrent = true;
    bool mDrawOnly = false;
    // The live quads' values in the vertex buffer's float layout, written as
    // they are added; mGpuDataCurrent is false once any other change makes
    // them stale, until the next upload converts them all. One of the two
    // copies is always current.
    std::vector<float> mGpuData;
    bool mGpuDataCurrent = true;
    // The layer whose "context3DCreate" this batch hears, and the listener
    // held weakly there.
    std::weak_ptr<native::display::Stage3D> mLayer;
    std::shared_ptr<ContextListener> mContextListener;
};

}  // namespace velmora::display
