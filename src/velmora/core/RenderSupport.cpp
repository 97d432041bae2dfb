#include "velmora/core/RenderSupport.h"

#include <array>
#include <cmath>
#include <typeinfo>

#include "native/ClassState.h"
#include "native/Error.h"
#include "native/IllegalOperationError.h"
#include "native/TypeError.h"
#include "native/display3D/Context3D.h"
#include "native/display3D/Program3D.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Stage.h"
#include "velmora/shaders/ShaderAssembler.h"
#include "velmora/utils/Color.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/MissingContextError.h"
#include "velmora/utils/NotSupportedError.h"

namespace velmora::core {

namespace {

using utils::MatrixUtil;

// Shared by every instance; each use completes inside one call.
struct Scratch {
    native::geom::Vector3D point3D;
    native::geom::Matrix3D matrix3D;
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
    static const bool registered = native::ClassState::addResetHook([] { assembler.reset(); });
    (void)registered;
    if (!assembler) assembler = std::make_unique<shaders::ShaderAssembler>(false);
    return *assembler;
}

// Saves the matrix in the entry at `size`, adding an entry only beyond the
// deepest push so far.
template <class M>
void pushEntry(std::vector<M>& stack, std::int32_t& size, const M& matrix) {
    if (stack.size() <= static_cast<std::size_t>(size)) stack.emplace_back();
    stack[static_cast<std::size_t>(size)].copyFrom(matrix);
    ++size;
}

// Restores the matrix from the top entry; refused on an empty stack.
template <class M>
void popEntry(const std::vector<M>& stack, std::int32_t& size, M& matrix, const char* empty) {
    if (size <= 0) throw native::IllegalOperationError(empty);
    --size;
    matrix.copyFrom(stack[static_cast<std::size_t>(size)]);
}

constexpr const char* NORMAL = "normal";
constexpr const char* AUTO = "auto";

}  // namespace

RenderSupport::RenderSupport() {
    const auto& current = Velmora::current();
    if (!current || !current->stage3D()) throw native::TypeError::nullReference();
    mBlendMode = NORMAL;
    loadIdentity();
    setProjectionMatrix(0, 0, 400, 300);
}

RenderSupport::~RenderSupport() = default;

void RenderSupport::dispose() {
    // Nothing is held on the GPU while no quads are batched.
}

// --- Projection ------------------------------------------------------------------------

void RenderSupport::setProjectionMatrix(double x, double y, double width, double height,
                                        double stageWidth, double stageHeight,
                                        const std::shared_ptr<Vector3D>& cameraPos) {
    const double sw = stageWidth > 0 ? stageWidth : width;
    const double sh = stageHeight > 0 ? stageHeight : height;
    Scratch& s = scratch();
    const Vector3D* camera = cameraPos.get();
    if (!camera) {
        s.point3D.setTo(sw / 2, sh / 2, sw / (2 * std::tan(0.5)));
        camera = &s.point3D;
    }

    mProjectionMatrix.setTo(2.0 / width, 0, 0, -2.0 / height, -(2 * x + width) / width,
                            (2 * y + height) / height);

    const double focalLength = std::fabs(camera->z);
    const double offsetX = camera->x - sw / 2;
    const double offsetY = camera->y - sh / 2;
    const double far = focalLength * 20;
    const double near = 1;
    const double scaleWidth = sw / width;
    const double scaleHeight = sh / height;

    std::array<double, 16>& data = s.matrixData;
    data[0] = 2 * focalLength / sw * scaleWidth;
    data[5] = -2 * focalLength / sh * scaleHeight;
    data[8] = scaleWidth - 1 - 2 * scaleWidth * (x - offsetX) / sw;
    data[9] = 1 - scaleHeight + 2 * scaleHeight * (y - offsetY) / sh;
    data[10] = far / (far - near);
    data[11] = 1;
    data[14] = -far * near / (far - near);

    mProjectionMatrix3D.copyRawDataFrom(data);
    mProjectionMatrix3D.prependTranslation(-sw / 2 - offsetX, -sh / 2 - offsetY, focalLength);

    applyClipRect();
}

void RenderSupport::setOrthographicProjection(double x, double y, double width, double height) {
    const auto& current = Velmora::current();
    if (!current || !current->stage()) throw native::TypeError::nullReference();
    display::Stage& stage = *current->stage();
    setProjectionMatrix(x, y, width, height, stage.stageWidth(), stage.stageHeight(),
                        stage.cameraPosition());
}

void RenderSupport::setProjectionMatrix(const Matrix& matrix) {
    mProjectionMatrix.copyFrom(matrix);
    applyClipRect();
}

void RenderSupport::setProjectionMatrix3D(const Matrix3D& matrix) {
    mProjectionMatrix3D.copyFrom(matrix);
}

// --- 2D model-view ----------------------------------------------------------------------

void RenderSupport::loadIdentity() {
    mModelViewMatrix.identity();
    mModelViewMatrix3D.identity();
}

void RenderSupport::translateMatrix(double dx, double dy) {
    MatrixUtil::prependTranslation(mModelViewMatrix, dx, dy);
}

void RenderSupport::rotateMatrix(double angle) {
    MatrixUtil::prependRotation(mModelViewMatrix, angle);
}

void RenderSupport::scaleMatrix(double sx, double sy) {
    MatrixUtil::prependScale(mModelViewMatrix, sx, sy);
}

void RenderSupport::prependMatrix(const Matrix& matrix) {
    MatrixUtil::prependMatrix(mModelViewMatrix, matrix);
}

void RenderSupport::transformMatrix(display::DisplayObject& object) {
    MatrixUtil::prependMatrix(mModelViewMatrix, object.transformationMatrix());
}

void RenderSupport::pushMatrix() {
    pushEntry(mMatrixStack, mMatrixStackSize, mModelViewMatrix);
}

void RenderSupport::popMatrix() {
    popEntry(mMatrixStack, mMatrixStackSize, mModelViewMatrix,
             "popMatrix: the matrix stack is empty");
}

void RenderSupport::resetMatrix() {
    mMatrixStackSize = 0;
    mMatrixStack3DSize = 0;
    loadIdentity();
}

const RenderSupport::Matrix& RenderSupport::mvpMatrix() {
    mMvpMatrix.copyFrom(mModelViewMatrix);
    mMvpMatrix.concat(mProjectionMatrix);
    return mMvpMatrix;
}

// --- 3D model-view ----------------------------------------------------------------------

void RenderSupport::transformMatrix3D(display::DisplayObject& object) {
    Matrix3D& converted = scratch().matrix3D;
    mModelViewMatrix3D.prepend(MatrixUtil::convertTo3D(mModelViewMatrix, converted));
    mModelViewMatrix3D.prepend(object.transformationMatrix3D());
    mModelViewMatrix.identity();
}

void RenderSupport::pushMatrix3D() {
    pushEntry(mMatrixStack3D, mMatrixStack3DSize, mModelViewMatrix3D);
}

void RenderSupport::popMatrix3D() {
    popEntry(mMatrixStack3D, mMatrixStack3DSize, mModelViewMatrix3D,
             "popMatrix3D: the 3D matrix stack is empty");
}

const RenderSupport::Matrix3D& RenderSupport::mvpMatrix3D() {
    if (mMatrixStack3DSize != 0) {
        mMvpMatrix3D.copyFrom(mProjectionMatrix3D);
        mMvpMatrix3D.prepend(mModelViewMatrix3D);
        mMvpMatrix3D.prepend(MatrixUtil::convertTo3D(mModelViewMatrix, scratch().matrix3D));
    } else {
        MatrixUtil::convertTo3D(mvpMatrix(), mMvpMatrix3D);
    }
    return mMvpMatrix3D;
}

// --- Render state -------------------------------------------------------------------------

std::shared_ptr<textures::Texture> RenderSupport::renderTarget() const {
    const auto& current = Velmora::current();
    ContextData* data = current ? current->contextData() : nullptr;
    if (!data) throw native::TypeError::nullReference();
    return data->renderTarget;
}

void RenderSupport::setRenderTarget(const std::shared_ptr<textures::Texture>& target,
                                    std::int32_t antiAliasing) {
    (void)antiAliasing;  // passed to the context with a texture target
    const auto& current = Velmora::current();
    ContextData* data = current ? current->contextData() : nullptr;
    const auto context = Velmora::currentContext();
    if (!data || !context) throw native::TypeError::nullReference();
    if (target) throw utils::NotSupportedError("Render targets other than the back buffer");
    data->renderTarget = target;
    applyClipRect();
    context->setRenderToBackBuffer();
}

void RenderSupport::applyClipRect() {
    finishQuadBatch();
    const auto context = Velmora::currentContext();
    if (!context) return;
    context->setScissorRectangle(nullptr);
}

void RenderSupport::setStencilReferenceValue(std::uint32_t value) {
    const auto& current = Velmora::current();
    if (!current) throw native::TypeError::nullReference();
    mStencilReferenceValue = value;
    if (current->contextValid()) current->context()->setStencilReferenceValue(value, 0xFF, 0xFF);
}

void RenderSupport::setBlendMode(std::string_view value) {
    if (value == AUTO) return;
    mBlendMode.assign(value);
}

// --- Frames ---------------------------------------------------------------------------------

void RenderSupport::finishQuadBatch() {
    // No quads are batched yet, so there is nothing to draw.
}

void RenderSupport::nextFrame() {
    resetMatrix();
    mBlendMode = NORMAL;
    mDrawCount = 0;
}

void RenderSupport::raiseDrawCount(std::uint32_t value) {
    mDrawCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(mDrawCount) + value);
}

void RenderSupport::transformMatrixForObject(Matrix& matrix, display::DisplayObject& object) {
    MatrixUtil::prependMatrix(matrix, object.transformationMatrix());
}

void RenderSupport::clear(std::uint32_t rgb, double alpha) {
    const auto context = Velmora::currentContext();
    if (!context) throw native::TypeError::nullReference();
    context->clear(utils::Color::getRed(rgb) / 255.0, utils::Color::getGreen(rgb) / 255.0,
                   utils::Color::getBlue(rgb) / 255.0, alpha, 1.0, 0, 0xFFFFFFFF);
}

std::shared_ptr<native::display3D::Program3D> RenderSupport::assembleProgram(
    const std::string& vertexShader, const std::string& fragmentShader,
    const std::shared_ptr<native::display3D::Program3D>& resultProgram) {
    std::shared_ptr<native::display3D::Program3D> program = resultProgram;
    if (!program) {
        const auto context = Velmora::currentContext();
        if (!context) throw utils::MissingContextError();
        program = context->createProgram();
    }
    shaders::ShaderAssembler& assembler = sharedAssembler();
    const auto vertexCode = assembler.assemble("vertex", vertexShader, 1, false);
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
        throw native::Error(message, e.errorID());
    }
    return program;
}

}  // namespace velmora::core
