// The drawing state of one render pass: the 2D and 3D model-view matrices
// with their stacks, the 2D and perspective projections, the render target,
// the stencil reference value, the current blend mode and the draw count.
// Display objects receive it in render(support, parentAlpha). It needs a
// current Velmora instance when it is made.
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
// live in the instance, and stack entries are reused after a pop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "native/geom/Matrix.h"
#include "native/geom/Matrix3D.h"
#include "native/geom/Vector3D.h"

namespace native::display3D {
class Program3D;
}
namespace velmora::display {
class DisplayObject;
}
namespace velmora::textures {
class Texture;
}

namespace velmora::core {

class RenderSupport {
public:
    using Matrix = native::geom::Matrix;
    using Matrix3D = native::geom::Matrix3D;
    using Vector3D = native::geom::Vector3D;

    // Identity model-views, empty stacks, blend mode "normal", and the
    // projection of a 400 × 300 stage. Without a current Velmora instance (or
    // one without a GPU layer) it raises the null-reference error.
    RenderSupport();
    virtual ~RenderSupport();
    RenderSupport(const RenderSupport&) = delete;
    RenderSupport& operator=(const RenderSupport&) = delete;

    // Releases what the support draws with. Safe to call twice.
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
    // Prepends the object's transformation relative to its parent.
    virtual void transformMatrix(display::DisplayObject& object);
    virtual void pushMatrix();
    // IllegalOperationError, with nothing changed, on an empty stack.
    virtual void popMatrix();
    // Empties both stacks (their entries stay for reuse) and loads identity.
    virtual void resetMatrix();
    // The model-view itself.
    virtual Matrix& modelViewMatrix() { return mModelViewMatrix; }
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

    // --- Render state -------------------------------------------------------------------
    // The current instance's render target (shared by every support drawing
    // on its GPU layer); null for the back buffer.
    virtual std::shared_ptr<textures::Texture> renderTarget() const;
    virtual void setRenderTarget(const std::shared_ptr<textures::Texture>& target,
                                 std::int32_t antiAliasing = 0);
    // Draws the pending quads, then hands the clip state to the GPU context.
    virtual void applyClipRect();
    virtual std::uint32_t stencilReferenceValue() const { return mStencilReferenceValue; }
    // Also sets it on the GPU context while the current instance's context is valid.
    virtual void setStencilReferenceValue(std::uint32_t value);
    virtual const std::string& blendMode() const { return mBlendMode; }
    // "auto" keeps the mode in force; any other name is stored unchecked.
    virtual void setBlendMode(std::string_view value);

    // --- Frames -------------------------------------------------------------------------
    // Draws the pending quads, if any.
    virtual void finishQuadBatch();
    // Per-frame reset: matrices and stacks, blend mode "normal", draw count 0.
    virtual void nextFrame();
    // Draw calls made outside finishQuadBatch (wraps around at 2^32).
    virtual void raiseDrawCount(std::uint32_t value = 1);
    // Draw calls since the last nextFrame.
    virtual std::int32_t drawCount() const { return mDrawCount; }

    // Prepends the object's transformation to the matrix.
    static void transformMatrixForObject(Matrix& matrix, display::DisplayObject& object);
    // Clears the current instance's whole target to the colour (0xRRGGBB) and
    // alpha, depth 1 and stencil 0; the null-reference error without a context.
    static void clear(std::uint32_t rgb = 0, double alpha = 0);
    // Assembles both texts with the framework's one shader assembler and
    // uploads them to resultProgram, or to a new program of the current
    // context (MissingContextError without one). A refused upload raises the
    // context's error, with the assembler's report added when an assembly
    // failed; a program made here is then disposed.
    static std::shared_ptr<native::display3D::Program3D> assembleProgram(
        const std::string& vertexShader, const std::string& fragmentShader,
        const std::shared_ptr<native::display3D::Program3D>& resultProgram = nullptr);

protected:
    // The stacks with their spare entries (for subclasses and tests).
    const std::vector<Matrix>& matrixStack() const { return mMatrixStack; }
    std::int32_t matrixStackSize() const { return mMatrixStackSize; }
    const std::vector<Matrix3D>& matrixStack3D() const { return mMatrixStack3D; }
    std::int32_t matrixStack3DSize() const { return mMatrixStack3DSize; }

private:
    Matrix mProjectionMatrix;
    Matrix mModelViewMatrix;
    Matrix mMvpMatrix;
    std::vector<Matrix> mMatrixStack;
    std::int32_t mMatrixStackSize = 0;
    Matrix3D mProjectionMatrix3D;
    Matrix3D mModelViewMatrix3D;
    Matrix3D mMvpMatrix3D;
    std::vector<Matrix3D> mMatrixStack3D;
    std::int32_t mMatrixStack3DSize = 0;
    std::int32_t mDrawCount = 0;
    std::string mBlendMode;
    std::uint32_t mStencilReferenceValue = 0;
};

}  // namespace velmora::core
