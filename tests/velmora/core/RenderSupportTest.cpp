/*
 * Tests the 2D and 3D matrix handling, per-frame state and static clearing of a render support.
 * Two project helpers map a point through a 2D or a 3D matrix to clip space, so most checks
 * compare where points land rather than raw entries. The fixture makes an instance before each
 * test, because building a support and several of its calls need a current one. It does not wait
 * for a rendering context; a test that draws calls settle() first. Transformations prepend, so the
 * last one called is the first one applied to a point.
 */
#include "velmora/core/RenderSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "velmora/core/Velmora.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Sprite3D.h"
#include "velmora/display/Stage.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/geom/Vector3D.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/MissingContextError.h"

namespace {

using velmora::core::RenderSupport;
using velmora::core::Velmora;
using velmora::native::geom::Matrix;
using velmora::native::geom::Matrix3D;
using velmora::native::geom::Vector3D;

// Shows the stacks, spare entries included.
class InspectedSupport : public RenderSupport {
public:
    using RenderSupport::matrixStack;
    using RenderSupport::matrixStack3D;
};

// (x / w, y / w) of the matrix applied to (x, y, z, 1).
std::array<double, 2> project(const Matrix3D& m, double x, double y, double z) {
    // The raw data is column-major: entries 0 to 3 are the first column and the translation sits
    // at 12 to 14. Reading across a row therefore steps by four. The result is divided by w, so
    // callers must pick points whose w is not 0.
    std::array<double, 16> r{};
    m.copyRawDataTo(r);
    const double w = r[3] * x + r[7] * y + r[11] * z + r[15];
    return {(r[0] * x + r[4] * y + r[8] * z + r[12]) / w,
            (r[1] * x + r[5] * y + r[9] * z + r[13]) / w};
}

// An affine matrix keeps w at 1, so no division is needed and the result compares directly with
// the 3D overload's.
std::array<double, 2> project(const Matrix& m, double x, double y) {
    return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

// The host matrices and the support's stack entries (values) alike.
template <class M>
void expectMatrix(const M& m, const std::array<double, 6>& expected) {
    // Callers list the expected values in this same order: a, b, c, d, tx, ty.
    const std::array<double, 6> actual{m.a, m.b, m.c, m.d, m.tx, m.ty};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "entry " << i;
    }
}

class RenderSupportTest : public coretest::HeadlessStage {
protected:
    void SetUp() override {
        HeadlessStage::SetUp();
        // Without this the constructor of RenderSupport would throw, as the test that disposes the
        // instance shows.
        velmora = make();
    }
    std::shared_ptr<Velmora> velmora;
};

TEST_F(RenderSupportTest, ProjectsA400By300StageWithTheDefaultCamera) {
    RenderSupport support;  // made with this projection
    support.setProjectionMatrix(0, 0, 400, 300);
    // A width of 400 maps to the clip range of 2, so a is 2 / 400 = 0.005. The height does the
    // same with a negative sign, since stage y grows downwards and clip y upwards.
    expectMatrix(support.projectionMatrix(), {0.005, 0, 0, -2.0 / 300, -1, 1});

    // The camera (200, 150) at focal length f = 200 / tan(0.5), with the
    // translation (-200, -150, f) prepended to the perspective entries.
    const double f = 366.0975443424904;
    // The depth scale of a perspective with its near plane at 1 and its far plane at 20 f: about
    // 7321.95 / 7320.95 = 1.00013659. The x and y scales below are f / 200 and f / 150, and w
    // comes out as z + f.
    const double far = 20 * f / (20 * f - 1);
    const std::array<double, 16> expected{1.830487721712452,
                                          0,
                                          0,
                                          0,  //
                                          0,
                                          -2.4406502956166025,
                                          0,
                                          0,  //
                                          0,
                                          0,
                                          1.0001365942779095,
                                          1,  //
                                          1.830487721712452 * -200,
                                          -2.4406502956166025 * -150,
                                          far * f - far,
                                          f};
    std::array<double, 16> raw{};
    support.projectionMatrix3D().copyRawDataTo(raw);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(raw[i], expected[i], 1e-9) << "raw " << i;
    }
}

TEST_F(RenderSupportTest, EveryPointOfTheStagePlaneProjectsIn3DAsIn2D) {
    struct Case {
        double x, y, width, height, stageWidth, stageHeight;
        std::shared_ptr<Vector3D> camera;
    };
    const Case cases[] = {
        {0, 0, 400, 300, 0, 0, nullptr},
        {0, 0, 400, 300, 800, 600, nullptr},  // scaleW = scaleH = 2
        {50, 25, 400, 300, 500, 350, std::make_shared<Vector3D>(250, 175, -400)},
        {-20, 10, 320, 200, 320, 240, std::make_shared<Vector3D>(100, -50, -90)},
        {0, 0, 100, 100, 0, 0, std::make_shared<Vector3D>(10, 20, 30)},
    };
    // One support serves all the cases, so every call must replace both projections completely;
    // anything left from an earlier case would show in the next.
    RenderSupport support;
    for (const Case& c : cases) {
        // The pointer difference is the index of the case in the array, which names the failing
        // case in the output.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        support.setProjectionMatrix(c.x, c.y, c.width, c.height, c.stageWidth, c.stageHeight,
                                    c.camera);
        // The rectangle's corners go to the corners of clip space.
        const auto topLeft = project(support.projectionMatrix(), c.x, c.y);
        const auto bottomRight = project(support.projectionMatrix(), c.x + c.width, c.y + c.height);
        EXPECT_NEAR(topLeft[0], -1, 1e-12);
        EXPECT_NEAR(topLeft[1], 1, 1e-12);
        EXPECT_NEAR(bottomRight[0], 1, 1e-12);
        EXPECT_NEAR(bottomRight[1], -1, 1e-12);
        // Points outside the rectangle are included because the agreement must hold over the whole
        // plane, not just where the corners pin it.
        for (const auto& point : {std::array<double, 2>{0, 0},
                                  {c.x, c.y},
                                  {123.5, -40},
                                  {c.x + c.width, c.y + c.height},
                                  {700, 900}}) {
            const auto flat = project(support.projectionMatrix(), point[0], point[1]);
            // The z of 0 matters: only on the stage plane does the perspective have to agree with
            // the flat projection.
            const auto deep = project(support.projectionMatrix3D(), point[0], point[1], 0);
            EXPECT_NEAR(deep[0], flat[0], 1e-9) << point[0] << ", " << point[1];
            EXPECT_NEAR(deep[1], flat[1], 1e-9) << point[0] << ", " << point[1];
        }
    }
}

TEST_F(RenderSupportTest, TheModelViewAppliesBeforeTheProjection) {
    RenderSupport support;
    support.translateMatrix(10, 20);
    const auto clip = project(support.mvpMatrix(), 0, 0);
    // The origin moves to (10, 20) first and is projected after: -1 + 10 * 0.005 = -0.95, and 1 -
    // 20 * 2 / 300. In the opposite order the translation would be added in clip units.
    EXPECT_NEAR(clip[0], -0.95, 1e-12);
    EXPECT_NEAR(clip[1], 1 - 40.0 / 300, 1e-12);
    // 3D form of the same without 3D matrices in use.
    const auto deep = project(support.mvpMatrix3D(), 0, 0, 0);
    EXPECT_NEAR(deep[0], -0.95, 1e-12);
    EXPECT_NEAR(deep[1], 1 - 40.0 / 300, 1e-12);

    // Transformations prepend: scale, then rotate, then the translation above.
    support.rotateMatrix(std::numbers::pi / 2);
    support.scaleMatrix(2, 3);
    // Traced for (1, 1): the scale gives (2, 3), the quarter turn maps (x, y) to (-y, x) and so
    // gives (-3, 2), and the translation ends at (7, 22).
    const auto corner = project(support.modelViewMatrix(), 1, 1);
    EXPECT_NEAR(corner[0], 10 - 3, 1e-12);
    EXPECT_NEAR(corner[1], 20 + 2, 1e-12);
    support.loadIdentity();
    expectMatrix(support.modelViewMatrix(), {1, 0, 0, 1, 0, 0});
}

TEST_F(RenderSupportTest, PushAndPopRestoreAndReuseTheirEntries) {
    InspectedSupport support;
    support.translateMatrix(1, 2);
    // Three nested scales multiply to 8. The translation stays (1, 2) because each scale is
    // applied before it.
    for (int i = 0; i < 3; ++i) {
        support.pushMatrix();
        support.scaleMatrix(2, 2);
    }
    expectMatrix(support.modelViewMatrix(), {8, 0, 0, 8, 1, 2});
    support.popMatrix();
    expectMatrix(support.modelViewMatrix(), {4, 0, 0, 4, 1, 2});
    support.popMatrix();
    support.popMatrix();
    expectMatrix(support.modelViewMatrix(), {1, 0, 0, 1, 1, 2});

    // After three pushes and pops the vector still holds its three entries. The address is kept to
    // prove that the next push writes into the first of them instead of growing or reallocating.
    const auto* first = support.matrixStack().data();
    support.pushMatrix();
    EXPECT_EQ(support.matrixStack().size(), 3u);
    EXPECT_EQ(support.matrixStack().data(), first);
    expectMatrix(support.matrixStack()[0], {1, 0, 0, 1, 1, 2});

    // Below an empty stack: refused, the model-view left alone.
    support.popMatrix();
    // Changes the model-view after the last valid pop, so that a refused pop which still restored
    // a spare entry would be noticed.
    support.scaleMatrix(5, 5);
    // Throws although spare entries remain in the vector: the depth of the stack, not the vector's
    // size, decides whether a pop is allowed.
    EXPECT_THROW(support.popMatrix(), velmora::native::IllegalOperationError);
    expectMatrix(support.modelViewMatrix(), {5, 0, 0, 5, 1, 2});
    EXPECT_THROW(support.popMatrix3D(), velmora::native::IllegalOperationError);
    EXPECT_TRUE(support.matrixStack3D().empty());
}

TEST_F(RenderSupportTest, The3DModelViewTakesOverThe2DTransform) {
    InspectedSupport support;
    auto object = std::make_shared<velmora::display::Sprite>();
    object->setX(30);
    object->setY(40);
    support.translateMatrix(100, 50);
    support.pushMatrix3D();
    // Folds the 2D model-view (100, 50) and then the object's own (30, 40) into the 3D model-view,
    // and resets the 2D one to identity. Without the reset the 2D part would count twice.
    support.transformMatrix3D(*object);
    expectMatrix(support.modelViewMatrix(), {1, 0, 0, 1, 0, 0});
    support.translateMatrix(1, 1);
    // 2D model-view, 3D model-view, perspective: the stage point (131, 91).
    const auto expected = project(support.projectionMatrix(), 131, 91);
    // The origin collects all three translations: 100 + 30 + 1 = 131 and 50 + 40 + 1 = 91.
    const auto deep = project(support.mvpMatrix3D(), 0, 0, 0);
    EXPECT_NEAR(deep[0], expected[0], 1e-9);
    EXPECT_NEAR(deep[1], expected[1], 1e-9);

    support.popMatrix3D();
    support.pushMatrix3D();
    // Still one entry after a second push, so the 3D stack reuses its entries as the 2D stack
    // does.
    EXPECT_EQ(support.matrixStack3D().size(), 1u);
    support.popMatrix3D();
}

// The 3D stack's products are the host's: by hand under the identity
// projection, then a turned 3D sprite under the camera's perspective against
// the host's matrices multiplied in the same order.
TEST_F(RenderSupportTest, Mvp3DOfAPushedStackIsTheHostsProduct) {
    const auto rawOf = [](const Matrix3D& m) {
        std::array<double, 16> raw{};
        m.copyRawDataTo(raw);
        return raw;
    };
    const auto moved = [](double x, double y) {
        Matrix3D m;
        velmora::utils::MatrixUtil::convertTo3D(Matrix(1, 0, 0, 1, x, y), m);
        return m;
    };
    RenderSupport support;
    // With an identity projection the product is the model-view alone, so its entries can be
    // worked out by hand.
    support.setProjectionMatrix3D(Matrix3D{});
    auto scaled = std::make_shared<velmora::display::Sprite>();
    scaled->setScaleX(2);
    scaled->setScaleY(3);
    support.translateMatrix(10, 20);
    support.pushMatrix3D();
    support.transformMatrix3D(*scaled);
    support.translateMatrix(1, 1);
    // (x, y) becomes (2 (x + 1) + 10, 3 (y + 1) + 20).
    EXPECT_EQ(rawOf(support.mvpMatrix3D()),
              (std::array<double, 16>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 12, 23, 0, 1}));

    support.setProjectionMatrix(0, 0, 400, 300);
    auto card = std::make_shared<velmora::display::Sprite3D>();
    card->setX(40);
    card->setZ(25);
    card->setRotationX(0.3);
    card->setRotationY(-1.1);
    support.pushMatrix3D();
    support.transformMatrix3D(*card);
    support.translateMatrix(5, -7);

    // The comparisons below are exact, without a tolerance, so these products must be built in the
    // same order as the support builds them; a different grouping could round differently.
    Matrix3D outer;  // the 3D model-view after the first sprite
    outer.prepend(moved(10, 20));
    outer.prepend(scaled->transformationMatrix3D());
    Matrix3D inner;
    inner.copyFrom(outer);
    inner.prepend(moved(1, 1));
    inner.prepend(card->transformationMatrix3D());
    // Reads the support's current 3D projection and assumes that its 2D model-view is the
    // translation (5, -7).
    const auto expected = [&](const Matrix3D& modelView3D) {
        Matrix3D mvp;
        mvp.copyFrom(support.projectionMatrix3D());
        mvp.prepend(modelView3D);
        mvp.prepend(moved(5, -7));
        return rawOf(mvp);
    };
    EXPECT_EQ(rawOf(support.mvpMatrix3D()), expected(inner));
    // The same object on every call.
    EXPECT_EQ(&support.mvpMatrix3D(), &support.mvpMatrix3D());
    support.popMatrix3D();
    // Popping restores the 3D model-view only. The 2D translation (5, -7) stays in force, which is
    // why the same lambda still fits.
    EXPECT_EQ(rawOf(support.mvpMatrix3D()), expected(outer));
    support.popMatrix3D();
}

TEST_F(RenderSupportTest, NextFrameResetsThePerFrameState) {
    InspectedSupport support;
    support.pushMatrix();
    support.translateMatrix(3, 4);
    support.pushMatrix3D();
    support.setBlendMode("add");
    // Setting "auto" leaves the mode as it was, so "add" is still reported.
    support.setBlendMode("auto");
    EXPECT_EQ(support.blendMode(), "add");
    support.raiseDrawCount();
    support.raiseDrawCount(3);
    EXPECT_EQ(support.drawCount(), 4);
    // Set to a value other than 0 because nextFrame must leave it alone, unlike the matrices,
    // blend mode and draw count.
    support.setStencilReferenceValue(2);

    support.nextFrame();
    expectMatrix(support.modelViewMatrix(), {1, 0, 0, 1, 0, 0});
    EXPECT_THROW(support.popMatrix(), velmora::native::IllegalOperationError);
    EXPECT_EQ(support.blendMode(), "normal");
    EXPECT_EQ(support.drawCount(), 0);
    EXPECT_EQ(support.stencilReferenceValue(), 2u);
    // The depth returns to 0 but the entry itself stays allocated for the next frame.
    EXPECT_EQ(support.matrixStack().size(), 1u);
}

TEST_F(RenderSupportTest, NeedsACurrentInstanceAndForClearingAContext) {
    // An instance is current here, but its context has not arrived because settle() was not
    // called.
    EXPECT_THROW(RenderSupport::clear(0xFF8000, 0.5), velmora::native::TypeError);
    EXPECT_THROW(RenderSupport::assembleProgram("mov op, va0", "mov oc, fc0"),
                 velmora::utils::MissingContextError);
    RenderSupport support;
    EXPECT_THROW(support.setRenderTarget(nullptr), velmora::native::TypeError);

    velmora->dispose();
    try {
        // A try block instead of EXPECT_THROW, since the error's ID is checked as well as its
        // type.
        RenderSupport orphan;
        ADD_FAILURE() << "made without a current instance";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), 1009);
    }
    // This support was built while an instance was current, yet the call still fails: it looks up
    // the current instance each time it runs.
    EXPECT_THROW(support.setStencilReferenceValue(1), velmora::native::TypeError);
    EXPECT_THROW(support.setOrthographicProjection(0, 0, 10, 10), velmora::native::TypeError);
}

TEST_F(RenderSupportTest, ClearsTheWholeTargetToAColour) {
    settle();
    auto& context = *velmora->context();
    RenderSupport::clear(0xFF8000, 0.5);
    // Stored as given, read back opaque: 128 / 255 is 0x80.
    EXPECT_EQ(pixel(context, 10, 10), 0xFFFF8000u);
    RenderSupport::clear();
    // The default arguments clear to black. The last pixel of the 64 by 48 buffer is read this
    // time, so that together with (10, 10) the clear is seen to reach the far corner.
    EXPECT_EQ(pixel(context, 63, 47), 0xFF000000u);
}

TEST_F(RenderSupportTest, OrthographicProjectionUsesTheCurrentStage) {
    velmora->stage()->setStageWidth(500);
    velmora->stage()->setStageHeight(350);
    RenderSupport support;
    support.setOrthographicProjection(50, 25, 400, 300);
    // The offsets follow from the rectangle's origin: tx = -1 - 50 * 0.005 = -1.25 and ty = 1 + 25
    // * 2 / 300.
    expectMatrix(support.projectionMatrix(), {0.005, 0, 0, -2.0 / 300, -1.25, 1 + 50.0 / 300});
    // The stage's camera sits at its centre: the stage plane still projects as in 2D.
    const auto flat = project(support.projectionMatrix(), 250, 175);
    const auto deep = project(support.projectionMatrix3D(), 250, 175, 0);
    EXPECT_NEAR(deep[0], flat[0], 1e-9);
    EXPECT_NEAR(deep[1], flat[1], 1e-9);
}

}  // namespace
