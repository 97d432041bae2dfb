// The drawing state of one render pass: the 2D and 3D model-view matrices
// with their stacks, the 2D and perspective projections, the clip-rectangle
// stack, the stencil masks, the render target, the current blend mode, the
// draw count, and the quad batches that collect the pass's quads by render
// state. Display objects receive it in render(support, parentAlpha); leaves
// add their quads with batchQuad, and each change of state that the batches
// cannot carry draws the pending quads first. It needs a current Velmora
// instance when it is made.
//
//   RenderSupport support;
//   support.setProjectionMatrix(0, 0, 400, 300);   // stage units to clip space
//   support.pushMatrix();
//   support.transformMatrix(child);                 // child's space to stage units
//   ... child.render(support, alpha) ...
//   support.popMatrix();
//   support.finishQuadBatch();
//
// Per frame it allocates nothing: the results of mvpMatrix and mvpMatrix3D
// live in the instance, stack entries and batches are reused from frame to
// frame, and the scissor is computed in scratch rectangles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/display/BlendMode.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/geom/Matrix4x4.h"
#include "velmora/geom/Rect2D.h"
#include "velmora/native/NullableString.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/geom/Vector3D.h"

namespace velmora::native::display3D {
class Context3D;
class Program3D;
}  // namespace velmora::native::display3D
namespace velmora::display {
class DisplayObject;
class Quad;
class QuadBatch;
}  // namespace velmora::display
namespace velmora::textures {
class Texture;
}

namespace velmora::core {

class RenderSupport {
public:
    using Matrix = native::geom::Matrix;
    using Matrix3D = native::geom::Matrix3D;
    using Vector3D = native::geom::Vector3D;
    using Rectangle = native::geom::Rectangle;
    using Rect2D = velmora::geom::Rect2D;
    using Matrix2D = velmora::geom::Matrix2D;
    using Matrix4x4 = velmora::geom::Matrix4x4;

    // The context-data entry that holds the render target.
    static constexpr const char* RENDER_TARGET_NAME = "Velmora.renderTarget";

    // Identity model-views, empty stacks, blend mode "normal", and the
    // projection of a 400 × 300 stage. Without a current Velmora instance (or
    // one without a GPU layer) it raises the null-reference error.
    RenderSupport();
    virtual ~RenderSupport();
    RenderSupport(const RenderSupport&) = delete;
    RenderSupport& operator=(const RenderSupport&) = delete;

    // Disposes the quad batches; quads still pending are dropped with their
    // textures. Safe to call twice.
    virtual void dispose();

    // --- Projection -------------------------------------------------------------------
    // Both projections for the viewing rectangle (x, y, width, height) in stage
    // units, on a stage of stageWidth × stageHeight (0 or less: the
    // rectangle's size) seen from cameraPos (null: centred on the stage, at
    // the distance that gives a horizontal field of view of 1 radian). Every
    // point of the plane z = 0 projects in 3D exactly as in 2D.
    virtual void setProjectionMatrix(double x, double y, double width, double height,
                                     double stageWidth = 0, double stageHeight = 0,
                                     const std::shared_ptr<Vector3D>& cameraPos = nullptr);
    // setProjectionMatrix with the current instance's stage size and camera;
    // the null-reference error without a current instance.
    virtual void setOrthographicProjection(double x, double y, double width, double height);
    virtual const Matrix& projectionMatrix() const { return mProjectionMatrix; }
    // Copies the entries, then re-applies the clip state.
    virtual void setProjectionMatrix(const Matrix& matrix);
    virtual const Matrix3D& projectionMatrix3D() const { return mProjectionMatrix3D; }
    // Copies the entries; nothing else.
    virtual void setProjectionMatrix3D(const Matrix3D& matrix);

    // --- 2D model-view ------------------------------------------------------------------
    // Each transformation applies before the current model-view, in the
    // drawn object's own space.
    virtual void loadIdentity();
    virtual void translateMatrix(double dx, double dy);
    // Radians.
    virtual void rotateMatrix(double angle);
    virtual void scaleMatrix(double sx, double sy);
    virtual void prependMatrix(const Matrix& matrix);
    void prependMatrix(const Matrix2D& matrix);
    // Prepends the object's transformation relative to its parent.
    virtual void transformMatrix(display::DisplayObject& object);
    virtual void pushMatrix();
    // IllegalOperationError, with nothing changed, on an empty stack.
    virtual void popMatrix();
    // Empties both stacks (their entries stay for reuse) and loads identity.
    virtual void resetMatrix();
    // The model-view in the host's type: a matrix that the support keeps in
    // step with its own (value) model-view from this call on, both ways, until
    // the next nextFrame, resetMatrix or loadIdentity.
    virtual Matrix& modelViewMatrix();
    // The model-view as a value; what the drawing path reads and writes.
    const Matrix2D& modelView() {
        pullHostModelView();
        return mModelView;
    }
    void setModelView(const Matrix2D& matrix) {
        mModelView = matrix;
        pushHostModelView();
    }
    // Model-view, then projection; the same object on every call.
    virtual const Matrix& mvpMatrix();

    // --- 3D model-view ------------------------------------------------------------------
    // Moves the 2D model-view into the 3D one, prepends the object's 3D
    // transformation and resets the 2D model-view to identity.
    virtual void transformMatrix3D(display::DisplayObject& object);
    virtual void pushMatrix3D();
    // IllegalOperationError, with nothing changed, on an empty stack.
    virtual void popMatrix3D();
    // While the 3D stack is in use: 2D model-view, 3D model-view, then the
    // perspective projection; otherwise mvpMatrix in 4 × 4 form. The same
    // object on every call.
    virtual const Matrix3D& mvpMatrix3D();

    // --- Render target -------------------------------------------------------------------
    // The current instance's render target (shared by every support drawing
    // on its GPU layer); null for the back buffer. The null-reference error
    // without a current instance.
    virtual std::shared_ptr<textures::Texture> renderTarget() const;
    // Stores the target, draws the pending quads into the previous one, then
    // sends drawing to the target's GPU texture (with a depth and stencil
    // buffer when the descriptor enables them) or to the back buffer.
    virtual void setRenderTarget(const std::shared_ptr<textures::Texture>& target,
                                 std::int32_t antiAliasing = 0);
    // Sends drawing back to the current instance's stored render target (with
    // a depth and stencil buffer when the descriptor enables them), or to the
    // back buffer when none is stored or its GPU texture is disposed or lost;
    // nothing without a current instance or context. For code that draws
    // into a texture of its own between two batches (a texture's clear).
    static void restoreRenderTarget();

    // --- Clipping ---------------------------------------------------------------------------
    // Pushes the rectangle (in the space of the 2D projection), cut to the one
    // below it unless intersectWithCurrent is false, and scissors to it.
    // Returns the stack's entry itself: an empty one means nothing can show.
    virtual const Rect2D& pushClipRect(const Rect2D& rectangle, bool intersectWithCurrent = true);
    const Rect2D& pushClipRect(const Rectangle& rectangle, bool intersectWithCurrent = true) {
        return pushClipRect(Rect2D::of(rectangle), intersectWithCurrent);
    }
    // Nothing on an empty stack.
    virtual void popClipRect();
    // Draws the pending quads, then hands the innermost clip rectangle to the
    // GPU context in the current target's pixels: an empty intersection as an
    // empty scissor (nothing is drawn), a fractional one as it is (the
    // context takes the pixels whose centres lie inside). No clip: no scissor.
    virtual void applyClipRect();

    // What the supports last handed to the GPU context for clipping and
    // masking. A pass into another target (a render texture drawn during a
    // frame) takes it before and restores it after, so that the frame goes on
    // with its own scissor and stencil reference value.
    struct ContextClipState {
        bool scissored = false;
        Rect2D scissor;
        std::uint32_t stencilReference = 0;
    };
    static ContextClipState contextClipState();
    // Hands the state to the current context again; nothing without one.
    static void restoreContextClipState(const ContextClipState& state);

    // --- Stencil masks ------------------------------------------------------------------------
    // Draws the mask into the stencil buffer (invisibly): from now on only
    // pixels inside it and inside every earlier mask are drawn. The mask is
    // placed at its own place on the stage when it is on one, else relative to
    // the model-view in force (the masked object's). It must not be disposed
    // before its pop.
    virtual void pushMask(display::DisplayObject& mask);
    // Undoes the last pushMask by drawing that mask again. IllegalOperationError,
    // with nothing changed, when no mask is pushed.
    virtual void popMask();
    virtual std::uint32_t stencilReferenceValue() const { return mStencilReferenceValue; }
    // Also sets it on the GPU context while the current instance's context is valid.
    virtual void setStencilReferenceValue(std::uint32_t value);

    // --- Blending -----------------------------------------------------------------------------
    virtual const std::string& blendMode() const { return mBlendMode; }
    // "auto" keeps the mode in force; any other name is stored unchecked.
    // While a mask is drawn the mode stays "normal" (see drawMask).
    virtual void setBlendMode(std::string_view value);
    // The same for a name whose id is known (BlendMode::idOf); no lookup.
    void setBlendMode(const std::string& name, display::BlendMode::Id id) {
        if (id == display::BlendMode::AUTO_ID || mMaskDrawings != 0 ||
            display::BlendMode::same(id, name, mBlendModeId, mBlendMode)) {
            return;
        }
        mBlendMode = name;
        mBlendModeId = id;
    }
    display::BlendMode::Id blendModeId() const { return mBlendModeId; }
    // The current mode's factors on the context.
    virtual void applyBlendMode(bool premultipliedAlpha);

    // --- Batching -----------------------------------------------------------------------------
    // Adds the quad, placed by the model-view, to the current batch, after
    // drawing that batch first when its state differs.
    virtual void batchQuad(display::Quad& quad, double parentAlpha,
                           const std::shared_ptr<textures::Texture>& texture = nullptr,
                           const native::NullableString& smoothing = std::nullopt);
    // The same for all quads of a batch; a merge that would pass the batch
    // limit starts a new batch.
    virtual void batchQuadBatch(display::QuadBatch& quadBatch, double parentAlpha);
    // Draws the current batch when it holds quads (one draw call) and moves on
    // to the next; nothing for an empty one.
    virtual void finishQuadBatch();
    // Per-frame reset: matrices and stacks, surplus batches, masks, blend mode
    // "normal", draw count 0, the batches' tint rule from the current
    // instance's profile. Quads still pending (a frame that raised before its
    // last finishQuadBatch) are dropped, never drawn by a later frame. The
    // clip stack, the stencil reference value and the render target stay.
    virtual void nextFrame();
    // Draw calls made outside finishQuadBatch.
    virtual void raiseDrawCount(std::uint32_t value = 1);
    // Draw calls since the last nextFrame; the count wraps around at 2^32,
    // however it grows.
    virtual std::int32_t drawCount() const { return static_cast<std::int32_t>(mDrawCount); }
    // Prepends the object's transformation to the matrix.
    static void transformMatrixForObject(Matrix& matrix, display::DisplayObject& object);
    // Clears the current instance's whole target to the colour (0xRRGGBB) and
    // alpha, depth 1 and stencil 0, whatever the scissor; pending quads are not
    // drawn first. The null-reference error without a context. (One function
    // serves the instance's clear too: support.clear(rgb, alpha).)
    static void clear(std::uint32_t rgb = 0, double alpha = 0);
    // The mode's factor pair for the alpha kind on the current context: the
    // null-reference error without one, ArgumentError "Invalid blend mode"
    // for an unregistered mode.
    static void setBlendFactors(bool premultipliedAlpha, std::string_view blendMode = "normal");
    // The same for a mode whose id is known; the pair reaches the context as
    // enums.
    static void setBlendFactors(bool premultipliedAlpha, display::BlendMode::Id id,
                                std::string_view blendMode);
    static void setDefaultBlendFactors(bool premultipliedAlpha) {
        setBlendFactors(premultipliedAlpha, "normal");
    }
    // The sampler options of the quad programs, such as "<2d,clamp,linear,mipnone>".
    static std::string getTextureLookupFlags(std::string_view format, bool mipMapping,
                                             bool repeat = false,
                                             std::string_view smoothing = "bilinear");
    // Assembles both texts with the framework's one shader assembler and
    // uploads them to resultProgram, or to a new program of the current
    // context (MissingContextError without one). A refused upload raises the
    // context's error, with the assembler's report added when an assembly
    // failed; a program made here is then disposed.
    static std::shared_ptr<native::display3D::Program3D> assembleProgram(
        const std::string& vertexShader, const std::string& fragmentShader,
        const std::shared_ptr<native::display3D::Program3D>& resultProgram = nullptr);

    // --- Stack depths -------------------------------------------------------------------------
    // Entries pushed and not yet popped, for the scope objects (MatrixScope,
    // ClipRectScope and the others) and for checks that a drawing left the
    // support as it found it.
    std::int32_t matrixDepth() const { return mMatrixStackSize; }
    std::int32_t matrix3DDepth() const { return mMatrixStack3DSize; }
    std::int32_t clipRectDepth() const { return mClipRectStackSize; }
    std::int32_t maskDepth() const { return static_cast<std::int32_t>(mMasks.size()); }

protected:
    // The stacks with their spare entries (for subclasses and tests).
    const std::vector<Matrix2D>& matrixStack() const { return mMatrixStack; }
    std::int32_t matrixStackSize() const { return mMatrixStackSize; }
    const std::vector<Matrix4x4>& matrixStack3D() const { return mMatrixStack3D; }
    std::int32_t matrixStack3DSize() const { return mMatrixStack3DSize; }
    const std::vector<std::shared_ptr<display::QuadBatch>>& quadBatches() const {
        return mQuadBatches;
    }
    std::int32_t currentQuadBatchID() const { return mCurrentQuadBatchID; }
    std::int32_t clipRectStackSize() const { return mClipRectStackSize; }
    // The rectangle that applyClipRect last handed to the context as its scissor.
    static const Rectangle& handedScissorRectangle();

private:
    static void handScissor(native::display3D::Context3D& context, const Rect2D& scissor);
    // A batch with the current profile's tint rule.
    std::shared_ptr<display::QuadBatch> createQuadBatch() const;
    // Batches are force-tinted except on the two baseline profiles: brings
    // the rule in line with the current instance's profile.
    void followProfile();
    // Drops surplus batches: at least 16, more than twice as many as were used.
    void trimQuadBatches();
    // Draws the mask with the stencil action for passing pixels, then tests
    // against the reference value with every action "keep".
    void stencilMask(display::DisplayObject& mask, const std::string& action);
    // Renders the mask at its place with parent alpha 0 and draws it.
    void drawMask(display::DisplayObject& mask);
    // Lowers every pixel of the target whose stencil value is `level` by one,
    // outside the scissor too, and drops the pending quads: what a mask's
    // push or pop leaves when its drawing raised part way. Below a mask's
    // level no pixel stands higher than that level, so this is exactly the
    // undone push or the completed pop.
    void lowerStencilLevel(std::uint32_t level);
    // The perspective projection after the 3D model-view.
    Matrix4x4 projectedModelView3D() const {
        Matrix4x4 result = mProjection3D;
        result.prepend(mModelViewMatrix3D);
        return result;
    }
    display::QuadBatch& currentBatch() {
        return *mQuadBatches[static_cast<std::size_t>(mCurrentQuadBatchID)];
    }

    std::vector<display::DisplayObject*> mMasks;
    // A host reference to the model-view was handed out: copy it in before
    // each use and out after each change.
    void pullHostModelView() {
        if (mHostModelViewOut) mModelView = Matrix2D::of(mHostModelView);
    }
    void pushHostModelView() {
        if (mHostModelViewOut) mModelView.copyTo(mHostModelView);
    }

    Matrix mProjectionMatrix;
    Matrix2D mModelView;
    Matrix mHostModelView;
    bool mHostModelViewOut = false;
    Matrix mMvpMatrix;
    std::vector<Matrix2D> mMatrixStack;
    std::int32_t mMatrixStackSize = 0;
    // The perspective projection in the host's type for projectionMatrix3D,
    // and as a value for the drawing path; always equal.
    Matrix3D mProjectionMatrix3D;
    Matrix4x4 mProjection3D;
    Matrix4x4 mModelViewMatrix3D;
    Matrix3D mMvpMatrix3D;
    std::vector<Matrix4x4> mMatrixStack3D;
    std::int32_t mMatrixStack3DSize = 0;
    std::uint32_t mDrawCount = 0;
    std::string mBlendMode;
    display::BlendMode::Id mBlendModeId = display::BlendMode::NORMAL_ID;
    std::vector<Rect2D> mClipRectStack;
    std::int32_t mClipRectStackSize = 0;
    std::vector<std::shared_ptr<display::QuadBatch>> mQuadBatches;
    std::int32_t mCurrentQuadBatchID = 0;
    bool mForceTinted = true;
    std::uint32_t mStencilReferenceValue = 0;
    // Masks being drawn (a mask may be drawn inside another's drawing).
    std::uint32_t mMaskDrawings = 0;
    // One quad over the whole target in clip space, for lowerStencilLevel;
    // made at its first use.
    std::shared_ptr<display::QuadBatch> mStencilCover;
};

}  // namespace velmora::core
