/*
 * Holds the state of drawing a frame: the projection, the 2D and 3D model-view with their stacks,
 * the blend mode, and the batches that collect quads of like state into one draw. Quads take the
 * 2D model-view when they are added, but the projection and the 3D model-view only when
 * finishQuadBatch draws them, so it must run before either of those changes for quads already
 * added. nextFrame puts the state back to its start. The context and the render target are looked
 * up through the current instance at the time of use, so the right instance must be current.
 */
#include "velmora/core/RenderSupport.h"

#include <array>
#include <cmath>
#include <typeinfo>

#include "velmora/core/Velmora.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Stage.h"
#include "velmora/display/checkTextureNotDisposed.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/display3D/textures/TextureBase.h"
#include "velmora/shaders/ShaderAssembler.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/Color.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/SystemUtil.h"

namespace velmora::core {

namespace {

using utils::MatrixUtil;

// Shared by every instance; each use completes inside one call.
struct Scratch {
    // The default camera of setProjectionMatrix, written again whenever no camera is given.
    native::geom::Vector3D point3D;
    // Only the entries of the perspective projection are ever written; the
    // others stay 0.
    std::array<double, 16> matrixData{};
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// The framework's one shader assembler; its last report is class-wide state.
shaders::ShaderAssembler& sharedAssembler() {
    static std::unique_ptr<shaders::ShaderAssembler> assembler;
    // The static flag registers the hook once; after a reset the next use makes a new assembler.
    static const bool registered = native::ClassState::addResetHook([] { assembler.reset(); });
    (void)registered;
    if (!assembler) assembler = std::make_unique<shaders::ShaderAssembler>(false);
    return *assembler;
}

// Out of line: a push runs for every child of every frame and grows the
// stack only in the first ones.
template <class M>
[[gnu::noinline, gnu::cold]] void growStack(std::vector<M>& stack) {
    stack.emplace_back();
}

// Saves the matrix in the entry at `size`, adding an entry only beyond the
// deepest push so far.
template <class M>
void pushEntry(std::vector<M>& stack, std::int32_t& size, const M& matrix) {
    if (stack.size() <= static_cast<std::size_t>(size)) growStack(stack);
    // Entries stay in the vector after a pop: three nested pushes and their pops leave three
    // entries at size 0, and the next push overwrites the first.
    stack[static_cast<std::size_t>(size)] = matrix;
    ++size;
}

// Restores the matrix from the top entry; refused on an empty stack.
template <class M>
void popEntry(const std::vector<M>& stack, std::int32_t& size, M& matrix, const char* empty) {
    if (size <= 0) throw native::IllegalOperationError(empty);
    --size;
    matrix = stack[static_cast<std::size_t>(size)];
}

constexpr const char* NORMAL = "normal";
constexpr const char* AUTO = "auto";

}  // namespace

RenderSupport::RenderSupport() {
    const auto& current = Velmora::current();
    if (!current || !current->stage3D()) throw native::TypeError::nullReference();
    mBlendMode = NORMAL;
    // Comes before the first batch is made, because createQuadBatch copies mForceTinted into it.
    followProfile();
    mQuadBatches.push_back(createQuadBatch());
    loadIdentity();
    setProjectionMatrix(0, 0, 400, 300);
}

RenderSupport::~RenderSupport() = default;

void RenderSupport::dispose() {
    // Quads still pending (a frame that raised) let go of their textures: an
    // instance disposed after a failed frame keeps none of them alive.
    for (const auto& batch : mQuadBatches) {
        batch->reset();
        batch->dispose();
    }
    if (mStencilCover) mStencilCover->dispose();
}

// --- Projection ------------------------------------------------------------------------

void RenderSupport::setProjectionMatrix(double x, double y, double width, double height,
                                        double stageWidth, double stageHeight,
                                        const std::shared_ptr<Vector3D>& cameraPos) {
    // Without a stage size the view rectangle counts as the whole stage.
    const double sw = stageWidth > 0 ? stageWidth : width;
    const double sh = stageHeight > 0 ? stageHeight : height;
    Scratch& s = scratch();
    const Vector3D* camera = cameraPos.get();
    if (!camera) {
        // The default camera stands over the middle of the stage at the distance where the stage
        // width fills a view angle of 1 radian (half of it is the 0.5): a width of 400 gives about
        // 366.
        s.point3D.setTo(sw / 2, sh / 2, sw / (2 * std::tan(0.5)));
        camera = &s.point3D;
    }

    // Maps the view rectangle to -1..1, with y turned over because clip space points up. For 0, 0,
    // 400, 300 the corner (0, 0) becomes (-1, 1) and (400, 300) becomes (1, -1).
    mProjectionMatrix.setTo(2.0 / width, 0, 0, -2.0 / height, -(2 * x + width) / width,
                            (2 * y + height) / height);

    const double focalLength = std::fabs(camera->z);
    const double offsetX = camera->x - sw / 2;
    const double offsetY = camera->y - sh / 2;
    // far has to lie beyond near, or the divisions below fail: the camera's distance must be above
    // 0.05, since 0.05 * 20 is 1.
    const double far = focalLength * 20;
    const double near = 1;
    // How much the view enlarges the stage: a stage 800 wide seen through a view 400 wide gives 2.
    const double scaleWidth = sw / width;
    const double scaleHeight = sh / height;

    std::array<double, 16>& data = s.matrixData;
    data[0] = 2 * focalLength / sw * scaleWidth;
    data[5] = -2 * focalLength / sh * scaleHeight;
    // The camera's offset here cancels the one in the translation below for points at z 0. Moving
    // the camera sideways therefore shifts only what lies in front of or behind the stage plane.
    data[8] = scaleWidth - 1 - 2 * scaleWidth * (x - offsetX) / sw;
    data[9] = 1 - scaleHeight + 2 * scaleHeight * (y - offsetY) / sh;
    // Together with entry 14 this takes depth near to 0 and far to 1 after the division by w: at z
    // = near the two terms cancel, and at z = far they leave far, divided by far.
    data[10] = far / (far - near);
    // Puts z into w, so the division by w makes distant things smaller.
    data[11] = 1;
    data[14] = -far * near / (far - near);

    mProjectionMatrix3D.copyRawDataFrom(data);
    // Applied to points before the perspective, it puts the stage plane at focalLength from the
    // camera. There 3D agrees with the 2D matrix: with a width of 400 and the default camera, x 0
    // becomes -200, and 2 * focalLength / 400 * -200 / focalLength is -1.
    mProjectionMatrix3D.prependTranslation(-sw / 2 - offsetX, -sh / 2 - offsetY, focalLength);
    // The same matrix in the framework's own type; the two must change together, as in
    // setProjectionMatrix3D.
    mProjection3D = Matrix4x4::of(mProjectionMatrix3D);

    applyClipRect();
}

void RenderSupport::setOrthographicProjection(double x, double y, double width, double height) {
    const auto& current = Velmora::current();
    if (!current || !current->stage()) throw native::TypeError::nullReference();
    // The stage's size and camera go along with the rectangle, so a view of one part of the stage
    // keeps the perspective of the whole.
    display::Stage& stage = *current->stage();
    setProjectionMatrix(x, y, width, height, stage.stageWidth(), stage.stageHeight(),
                        stage.cameraPosition());
}

// The 3D projection stays as it was, and finishQuadBatch draws with that one: a caller whose
// batches are to follow must call setProjectionMatrix3D too.
void RenderSupport::setProjectionMatrix(const Matrix& matrix) {
    mProjectionMatrix.copyFrom(matrix);
    applyClipRect();
}

void RenderSupport::setProjectionMatrix3D(const Matrix3D& matrix) {
    mProjectionMatrix3D.copyFrom(matrix);
    mProjection3D = Matrix4x4::of(matrix);
}

// --- 2D model-view ----------------------------------------------------------------------

void RenderSupport::loadIdentity() {
    // A host matrix given out earlier no longer counts, so changes made through it do not come
    // back over the identity.
    mHostModelViewOut = false;
    mModelView.identity();
    mModelViewMatrix3D.identity();
}

void RenderSupport::translateMatrix(double dx, double dy) {
    pullHostModelView();
    MatrixUtil::prependTranslation(mModelView, dx, dy);
    pushHostModelView();
}

void RenderSupport::rotateMatrix(double angle) {
    pullHostModelView();
    MatrixUtil::prependRotation(mModelView, angle);
    pushHostModelView();
}

void RenderSupport::scaleMatrix(double sx, double sy) {
    pullHostModelView();
    MatrixUtil::prependScale(mModelView, sx, sy);
    pushHostModelView();
}

void RenderSupport::prependMatrix(const Matrix& matrix) {
    prependMatrix(Matrix2D::of(matrix));
}

void RenderSupport::prependMatrix(const Matrix2D& matrix) {
    pullHostModelView();
    MatrixUtil::prependMatrix(mModelView, matrix);
    pushHostModelView();
}

// The object's matrix goes in front: its points pass through it first and through the transforms
// of its parents after that.
void RenderSupport::transformMatrix(display::DisplayObject& object) {
    prependMatrix(object.matrix());
}

void RenderSupport::pushMatrix() {
    // Changes made through the matrix that modelViewMatrix gave out must be taken over first, or
    // the saved entry would lack them.
    pullHostModelView();
    pushEntry(mMatrixStack, mMatrixStackSize, mModelView);
}

void RenderSupport::popMatrix() {
    popEntry(mMatrixStack, mMatrixStackSize, mModelView, "popMatrix: the matrix stack is empty");
    // Nothing is pulled beforehand, since the restored matrix replaces whatever the host's copy
    // held.
    pushHostModelView();
}

// Only the sizes go back to 0; the entries keep their memory for the pushes of the next frame.
void RenderSupport::resetMatrix() {
    mMatrixStackSize = 0;
    mMatrixStack3DSize = 0;
    loadIdentity();
}

// Gives out a copy in the host's type and notes that it is out. Methods that change the model-view
// pull before and push after, which keeps this copy and mModelView in step.
RenderSupport::Matrix& RenderSupport::modelViewMatrix() {
    pullHostModelView();
    mModelView.copyTo(mHostModelView);
    mHostModelViewOut = true;
    return mHostModelView;
}

// Model-view first, then projection. The result is a member that the next call overwrites, so a
// caller that needs it longer must copy it.
const RenderSupport::Matrix& RenderSupport::mvpMatrix() {
    Matrix2D mvp = modelView();
    mvp.concat(Matrix2D::of(mProjectionMatrix));
    mvp.copyTo(mMvpMatrix);
    return mMvpMatrix;
}

// --- 3D model-view ----------------------------------------------------------------------

void RenderSupport::transformMatrix3D(display::DisplayObject& object) {
    Matrix4x4 converted;
    // The 2D transforms collected since the last 3D step go in before the object's own matrix,
    // which keeps the order from parent to child.
    mModelViewMatrix3D.prepend(MatrixUtil::convertTo3D(modelView(), converted));
    // The object's matrix comes in the host's type (a virtual that 3D
    // objects override); converting it is a copy of its entries.
    mModelViewMatrix3D.prepend(Matrix4x4::of(object.transformationMatrix3D()));
    // The 2D part is now inside the 3D matrix; left in place, it would be applied a second time
    // when both are combined.
    setModelView(Matrix2D{});
}

// The 2D model-view is not saved with it. Since transformMatrix3D resets that one, a caller that
// needs it afterwards must push it as well.
void RenderSupport::pushMatrix3D() {
    pushEntry(mMatrixStack3D, mMatrixStack3DSize, mModelViewMatrix3D);
}

void RenderSupport::popMatrix3D() {
    popEntry(mMatrixStack3D, mMatrixStack3DSize, mModelViewMatrix3D,
             "popMatrix3D: the 3D matrix stack is empty");
}

const RenderSupport::Matrix3D& RenderSupport::mvpMatrix3D() {
    // The depth of the 3D stack, not the matrix, tells whether a 3D transform is in force;
    // finishQuadBatch tests the same. A transformMatrix3D without a push before it therefore has
    // no effect on either.
    if (mMatrixStack3DSize != 0) {
        Matrix4x4 mvp = projectedModelView3D();
        Matrix4x4 modelView2D;
        mvp.prepend(MatrixUtil::convertTo3D(modelView(), modelView2D));
        mvp.copyTo(mMvpMatrix3D);
    } else {
        MatrixUtil::convertTo3D(mvpMatrix(), mMvpMatrix3D);
    }
    return mMvpMatrix3D;
}

// --- Render target --------------------------------------------------------------------------

std::shared_ptr<textures::Texture> RenderSupport::renderTarget() const {
    const auto& current = Velmora::current();
    ContextData* data = current ? current->contextData() : nullptr;
    if (!data) throw native::TypeError::nullReference();
    return data->renderTarget;
}

void RenderSupport::setRenderTarget(const std::shared_ptr<textures::Texture>& target,
                                    std::int32_t antiAliasing) {
    const auto& current = Velmora::current();
    ContextData* data = current ? current->contextData() : nullptr;
    if (!data) throw native::TypeError::nullReference();
    data->renderTarget = target;
    applyClipRect();
    const auto& context = Velmora::currentContext();
    if (!context) throw native::TypeError::nullReference();
    if (target) {
        context->setRenderToTexture(target->base(), utils::SystemUtil::supportsDepthAndStencil(),
                                    antiAliasing, 0, 0);
    } else {
        context->setRenderToBackBuffer();
    }
}

void RenderSupport::restoreRenderTarget() {
    const auto& current = Velmora::current();
    const auto& context = Velmora::currentContext();
    // With no instance or context there is nothing to restore, so this returns where
    // setRenderTarget raises.
    if (!current || !context) return;
    ContextData* data = current->contextData();
    const textures::Texture* target = data ? data->renderTarget.get() : nullptr;
    const auto& base = target ? target->base() : nullptr;
    // A target disposed meanwhile cannot be drawn into; drawing goes to the back buffer, though
    // the shared record still names the texture.
    if (base && !base->isDisposed()) {
        context->setRenderToTexture(base, utils::SystemUtil::supportsDepthAndStencil(), 0, 0, 0);
    } else {
        context->setRenderToBackBuffer();
    }
}

// --- Blending --------------------------------------------------------------------------------

void RenderSupport::setBlendMode(std::string_view value) {
    // "auto" keeps the mode in force, so a child with it draws in its parent's mode. Changes are
    // also ignored while mMaskDrawings is not 0. Pending quads are not drawn here: batchQuad
    // compares the new mode with the batch when the next quad comes.
    if (value == AUTO || mMaskDrawings != 0 || value == mBlendMode) return;
    mBlendMode.assign(value);
    mBlendModeId = display::BlendMode::idOf(value);
}

void RenderSupport::applyBlendMode(bool premultipliedAlpha) {
    setBlendFactors(premultipliedAlpha, mBlendModeId, mBlendMode);
}

void RenderSupport::setBlendFactors(bool premultipliedAlpha, std::string_view blendMode) {
    setBlendFactors(premultipliedAlpha, display::BlendMode::idOf(blendMode), blendMode);
}

void RenderSupport::setBlendFactors(bool premultipliedAlpha, display::BlendMode::Id id,
                                    std::string_view blendMode) {
    const auto& context = Velmora::currentContext();
    if (!context) throw native::TypeError::nullReference();
    // The factors depend on the alpha format as well as on the mode; a mode without an entry is
    // refused.
    const auto* entry = display::BlendMode::entryOf(id, blendMode, premultipliedAlpha);
    if (!entry) throw native::ArgumentError("Invalid blend mode");
    if (entry->parsed) {
        context->setBlendFactors(entry->source, entry->destination);
    } else {
        // The context names the wrong factor.
        context->setBlendFactors(entry->names->source, entry->names->destination);
    }
}

// --- Batching --------------------------------------------------------------------------------

std::shared_ptr<display::QuadBatch> RenderSupport::createQuadBatch() const {
    auto batch = std::make_shared<display::QuadBatch>();
    // New batches get the tint setting here and existing ones in followProfile; a new setting of
    // this kind needs both places.
    batch->setForceTinted(mForceTinted);
    batch->setDrawOnly();
    return batch;
}

void RenderSupport::followProfile() {
    const auto& current = Velmora::current();
    if (!current) throw native::TypeError::nullReference();
    const auto& profile = current->profile();
    // Tinting is forced except on the two profiles named: "standard" and "baselineExtended" give
    // true, "baseline" gives false.
    const bool forceTinted = profile != "baselineConstrained" && profile != "baseline";
    if (forceTinted == mForceTinted) return;
    // The profile is known only once the context has arrived, after the
    // support was made.
    mForceTinted = forceTinted;
    for (const auto& batch : mQuadBatches)
        batch->setForceTinted(forceTinted);
}

void RenderSupport::batchQuad(display::Quad& quad, double parentAlpha,
                              const std::shared_ptr<textures::Texture>& texture,
                              const native::NullableString& smoothing) {
    // A quad that does not fit the state of the current batch has that batch drawn first and then
    // starts the next. Textures A, A, B in a row give one draw of two quads, and B waits in a new
    // batch.
    if (currentBatch().isStateChangeFor(quad.tinted(), parentAlpha, texture.get(), smoothing,
                                        mBlendMode, mBlendModeId, 1)) {
        finishQuadBatch();
    }
    // The first quad of a batch brings its texture; the others share it.
    if (currentBatch().numQuads() == 0) display::checkTextureNotDisposed(texture.get(), quad);
    // finishQuadBatch moves on to another batch, so currentBatch() is asked again here; a
    // reference taken before the test could name the batch just drawn.
    currentBatch().addQuadPlaced(quad, parentAlpha, texture, smoothing, modelView(), mBlendMode,
                                 mBlendModeId);
}

void RenderSupport::batchQuadBatch(display::QuadBatch& quadBatch, double parentAlpha) {
    // The merged count, so that a merge never passes the batch limit.
    if (currentBatch().isStateChangeFor(quadBatch.tinted(), parentAlpha, quadBatch.texture().get(),
                                        quadBatch.smoothing(), mBlendMode, mBlendModeId,
                                        quadBatch.numQuads())) {
        finishQuadBatch();
    }
    if (currentBatch().numQuads() == 0) {
        display::checkTextureNotDisposed(quadBatch.texture().get(), quadBatch);
    }
    // The quads join the current batch with this alpha and model-view applied, so a small batch
    // need not cost a draw of its own.
    currentBatch().addQuadBatchPlaced(quadBatch, parentAlpha, modelView(), mBlendMode,
                                      mBlendModeId);
}

void RenderSupport::finishQuadBatch() {
    display::QuadBatch& batch = currentBatch();
    if (batch.numQuads() == 0) return;
    // The quads carry the 2D model-view already, so the matrix for the draw is the projection,
    // joined by the 3D model-view if its stack is in use. mvpMatrix3D would apply the 2D part
    // twice.
    const Matrix3D* matrix = &mProjectionMatrix3D;
    if (mMatrixStack3DSize != 0) {
        projectedModelView3D().copyTo(mMvpMatrix3D);
        matrix = &mMvpMatrix3D;
    }
    // Alpha is 1.0 because the parent's alpha was handed over with the quads when they were added.
    batch.renderCustom(*matrix, 1.0, {});
    batch.reset();
    // Goes on to the next batch rather than refilling this one: a frame with three flushes uses
    // batches 0 to 2 and ends at index 3, and the next frame starts over at 0 with the same
    // objects.
    ++mCurrentQuadBatchID;
    ++mDrawCount;
    // Keeps a batch at the current index, which currentBatch() counts on.
    if (mQuadBatches.size() <= static_cast<std::size_t>(mCurrentQuadBatchID)) {
        mQuadBatches.push_back(createQuadBatch());
    }
}

void RenderSupport::trimQuadBatches() {
    const std::size_t used = static_cast<std::size_t>(mCurrentQuadBatchID) + 1;
    // Trims only a clear surplus, so that small changes between frames do not drop batches and
    // make them again. Of 20 batches with 5 used, 15 go; with 10 used, 20 is not more than 2 * 10
    // and all stay.
    if (mQuadBatches.size() < 16 || mQuadBatches.size() <= 2 * used) return;
    while (mQuadBatches.size() > used) {
        mQuadBatches.back()->dispose();
        mQuadBatches.pop_back();
    }
}

void RenderSupport::nextFrame() {
    // finishQuadBatch empties every batch it moves past, so only the current
    // one can hold quads: those of a frame that raised before its last flush.
    currentBatch().reset();
    followProfile();
    resetMatrix();
    // Has to come before the index goes back to 0, since it reads from it how many batches the
    // last frame used.
    trimQuadBatches();
    mMasks.clear();
    mCurrentQuadBatchID = 0;
    // Set directly, because setBlendMode ignores changes while mMaskDrawings is not 0; name and id
    // must be set as a pair.
    mBlendMode = NORMAL;
    mBlendModeId = display::BlendMode::NORMAL_ID;
    mDrawCount = 0;
}

// For draws made without finishQuadBatch, which counts its own.
void RenderSupport::raiseDrawCount(std::uint32_t value) {
    mDrawCount += value;
}

// Works on the caller's matrix alone; the support's model-view is not touched.
void RenderSupport::transformMatrixForObject(Matrix& matrix, display::DisplayObject& object) {
    Matrix2D value = Matrix2D::of(matrix);
    MatrixUtil::prependMatrix(value, object.matrix());
    value.copyTo(matrix);
}

void RenderSupport::clear(std::uint32_t rgb, double alpha) {
    const auto context = Velmora::currentContext();
    if (!context) throw native::TypeError::nullReference();
    // Colour parts go from 0..255 to 0..1: 0xFF8000 gives 1, about 0.5 and 0. They are not
    // multiplied by alpha here. Depth is cleared to 1, the far end, and stencil to 0 in all bits.
    context->clear(utils::Color::getRed(rgb) / 255.0, utils::Color::getGreen(rgb) / 255.0,
                   utils::Color::getBlue(rgb) / 255.0, alpha, 1.0, 0, 0xFFFFFFFF);
}

std::string RenderSupport::getTextureLookupFlags(std::string_view format, bool mipMapping,
                                                 bool repeat, std::string_view smoothing) {
    // Builds the option list of a texture lookup piece by piece: "compressed" with mip maps, no
    // repeat and "bilinear" gives "<2d,clamp,dxt1,linear,mipnearest>". A format other than the two
    // compressed ones adds nothing.
    std::string options = repeat ? "<2d,repeat" : "<2d,clamp";
    if (format == "compressed") {
        options += ",dxt1";
    } else if (format == "compressedAlpha") {
        options += ",dxt5";
    }
    if (smoothing == "none") {
        options += mipMapping ? ",nearest,mipnearest>" : ",nearest,mipnone>";
    } else if (smoothing == "bilinear") {
        options += mipMapping ? ",linear,mipnearest>" : ",linear,mipnone>";
    } else {
        // Smoothing other than "none" and "bilinear" is taken as trilinear; without mip maps it
        // comes to the same as "bilinear".
        options += mipMapping ? ",linear,miplinear>" : ",linear,mipnone>";
    }
    return options;
}

std::shared_ptr<native::display3D::Program3D> RenderSupport::assembleProgram(
    const std::string& vertexShader, const std::string& fragmentShader,
    const std::shared_ptr<native::display3D::Program3D>& resultProgram) {
    std::shared_ptr<native::display3D::Program3D> program = resultProgram;
    // A given program is uploaded to again and returned, with no context needed here; only a new
    // one has to be created by the context.
    if (!program) {
        const auto context = Velmora::currentContext();
        if (!context) throw utils::MissingContextError();
        program = context->createProgram();
    }
    shaders::ShaderAssembler& assembler = sharedAssembler();
    const auto vertexCode = assembler.assemble("vertex", vertexShader, 1, false);
    // Copied before the fragment shader is assembled, because the assembler keeps only its last
    // report.
    const std::string vertexReport = assembler.error();
    const auto fragmentCode = assembler.assemble("fragment", fragmentShader, 1, false);
    const std::string fragmentReport = assembler.error();
    try {
        program->upload(vertexCode, fragmentCode);
    } catch (const native::Error& e) {
        // A program made here for nothing is released; the caller's is left alone.
        if (!resultProgram) program->dispose();
        // The context refuses bytecode with a plain Error; the assembler's
        // report says why the bytecode was empty.
        if (typeid(e) != typeid(native::Error) ||
            (vertexReport.empty() && fragmentReport.empty())) {
            throw;
        }
        std::string message = e.message();
        if (!vertexReport.empty()) message += "\nVertex shader: " + vertexReport;
        if (!fragmentReport.empty()) message += "\nFragment shader: " + fragmentReport;
        // The first error's id is kept, so code that tells errors apart by id sees no difference.
        throw native::Error(message, e.errorID());
    }
    return program;
}

}  // namespace velmora::core
