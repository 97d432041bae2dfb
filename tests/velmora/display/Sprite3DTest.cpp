// The 3D sprite: flatness, its matrices and their sense of rotation, the 3D
// mark of the objects below it, hit tests through the camera, tweens of its
// 3D properties, and drawing (a turned card's corners, batching when flat).
#include "velmora/display/Sprite3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>

#include "velmora/animation/Tween.h"
#include "velmora/core/RenderPathTestSupport.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Vector3D.h"
#include "velmora/utils/MatrixUtil.h"

namespace {

using velmora::display::DisplayObject;
using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::display::Sprite3D;
using velmora::display::Stage;
using velmora::native::geom::Point;
using velmora::native::geom::Vector3D;
using velmora::utils::MatrixUtil;

constexpr double E = Sprite3D::E;
constexpr double PI = std::numbers::pi;

bool isIdentity(const DisplayObject::Matrix2D& m) {
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0;
}

Vector3D apply(const velmora::native::geom::Matrix3D& m, double x, double y, double z) {
    Vector3D result;
    MatrixUtil::transformCoords3D(m, x, y, z, result);
    return result;
}

TEST(Sprite3DTest, OnlyDepthAndTheTwoOutOfPlaneRotationsMakeItNonFlat) {
    struct Case {
        const char* name;
        void (*change)(Sprite3D&);
        bool flat;
    };
    const Case cases[] = {
        {"new", [](Sprite3D&) {}, true},
        {"z = E/2", [](Sprite3D& s) { s.setZ(E / 2); }, true},
        {"z = E", [](Sprite3D& s) { s.setZ(E); }, false},
        {"z = -E", [](Sprite3D& s) { s.setZ(-E); }, false},
        {"pivotZ = E", [](Sprite3D& s) { s.setPivotZ(E); }, false},
        {"rotationX = 0.5", [](Sprite3D& s) { s.setRotationX(0.5); }, false},
        {"rotationY = -E/2", [](Sprite3D& s) { s.setRotationY(-E / 2); }, true},
        {"rotationY = 0.5", [](Sprite3D& s) { s.setRotationY(0.5); }, false},
        {"scaleZ = 5", [](Sprite3D& s) { s.setScaleZ(5); }, true},
        {"scale and rotation", [](Sprite3D& s) { s.setScaleX(3), s.setRotation(1); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sprite = std::make_shared<Sprite3D>();
        sprite->setX(10);
        sprite->matrix();  // a stale cache would show below
        c.change(*sprite);
        // Flat: the 3D matrix flattened, which holds the move; else the identity.
        EXPECT_EQ(sprite->matrix().tx, c.flat ? 10 : 0);
        EXPECT_EQ(isIdentity(sprite->matrix()), !c.flat);
        EXPECT_NEAR(apply(sprite->transformationMatrix3D(), 0, 0, 0).x, 10, 1e-12);
        EXPECT_TRUE(sprite->is3D());
    }
}

TEST(Sprite3DTest, AFlatSpritePlacesLikeAPlainSprite) {
    auto flat = std::make_shared<Sprite3D>();
    auto plain = std::make_shared<Sprite>();
    for (DisplayObject* o : std::initializer_list<DisplayObject*>{flat.get(), plain.get()}) {
        o->setX(12);
        o->setY(-7);
        o->setPivotX(3);
        o->setPivotY(4);
        o->setScaleX(2);
        o->setScaleY(0.5);
        o->setRotation(0.7);
    }
    const auto& a = flat->matrix();
    const auto& b = plain->matrix();
    for (auto [x, y] :
         {std::pair{a.a, b.a}, {a.b, b.b}, {a.c, b.c}, {a.d, b.d}, {a.tx, b.tx}, {a.ty, b.ty}}) {
        EXPECT_NEAR(x, y, 1e-12);
    }
    EXPECT_GT(a.b, 0);  // turning by a positive angle takes x towards y
}

// The right-hand rule about each axis, written out.
std::array<double, 3> turn(std::array<double, 3> p, int axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    auto [x, y, z] = p;
    if (axis == 0) return {x, c * y - s * z, s * y + c * z};
    if (axis == 1) return {c * x + s * z, y, -s * x + c * z};
    return {c * x - s * y, s * x + c * y, z};
}

TEST(Sprite3DTest, TheMatrixMovesByThePivotScalesTurnsAboutXThenYThenZAndTranslates) {
    struct Case {
        double rx, ry, rz;
        std::array<double, 3> point, expected;
    };
    const Case senses[] = {
        // The right edge of a card turned about y comes towards the camera (−z).
        {0, PI / 2, 0, {1, 0, 0}, {0, 0, -1}},
        // The lower edge of a card turned about x goes away from it.
        {PI / 2, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {0, 0, PI / 2, {1, 0, 0}, {0, 1, 0}},
        // x first: (0, 1, 0) goes to (0, 0, 1), then y takes it to (1, 0, 0).
        {PI / 2, PI / 2, 0, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& c : senses) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - senses));
        Sprite3D sprite;
        sprite.setRotationX(c.rx);
        sprite.setRotationY(c.ry);
        sprite.setRotationZ(c.rz);
        const auto p = apply(sprite.transformationMatrix3D(), c.point[0], c.point[1], c.point[2]);
        EXPECT_NEAR(p.x, c.expected[0], 1e-12);
        EXPECT_NEAR(p.y, c.expected[1], 1e-12);
        EXPECT_NEAR(p.z, c.expected[2], 1e-12);
    }

    // Everything at once, against the steps done by hand.
    Sprite3D sprite;
    sprite.setPivotX(1), sprite.setPivotY(2), sprite.setPivotZ(3);
    sprite.setScaleX(2), sprite.setScaleY(3), sprite.setScaleZ(4);
    sprite.setRotationX(0.3), sprite.setRotationY(-0.4), sprite.setRotation(0.5);
    sprite.setX(10), sprite.setY(20), sprite.setZ(30);
    for (std::array<double, 3> p : {std::array<double, 3>{0, 0, 0}, {5, -6, 7}, {1, 2, 3}}) {
        std::array<double, 3> q = {(p[0] - 1) * 2, (p[1] - 2) * 3, (p[2] - 3) * 4};
        q = turn(turn(turn(q, 0, 0.3), 1, -0.4), 2, 0.5);
        const auto r = apply(sprite.transformationMatrix3D(), p[0], p[1], p[2]);
        EXPECT_NEAR(r.x, q[0] + 10, 1e-12);
        EXPECT_NEAR(r.y, q[1] + 20, 1e-12);
        EXPECT_NEAR(r.z, q[2] + 30, 1e-12);
        EXPECT_NEAR(r.w, 1, 1e-15);
    }
    // Not flat: the 2D matrix is the identity and the 3D one carries everything.
    EXPECT_TRUE(isIdentity(sprite.matrix()));
}

TEST(Sprite3DTest, PropertiesReadBackAndAZeroScaleStaysInvertible) {
    Sprite3D sprite;
    sprite.setRotationZ(1);
    EXPECT_EQ(sprite.rotation(), 1);
    EXPECT_EQ(sprite.rotationZ(), 1);
    sprite.setRotationX(4);
    EXPECT_NEAR(sprite.rotationX(), 4 - 2 * PI, 1e-15);
    sprite.setRotationY(-4);
    EXPECT_NEAR(sprite.rotationY(), 2 * PI - 4, 1e-15);

    sprite.setScaleX(0);
    auto inverse = std::make_shared<velmora::native::geom::Matrix3D>();
    inverse->copyFrom(sprite.transformationMatrix3D());
    EXPECT_TRUE(inverse->invert());
    sprite.setRotationX(0), sprite.setRotationY(0), sprite.setRotation(0);
    EXPECT_EQ(apply(sprite.transformationMatrix3D(), 1, 0, 0).x, E);

    // Skew is refused, also 0, and nothing changes.
    for (auto set : {&Sprite3D::setSkewX, &Sprite3D::setSkewY}) {
        try {
            (sprite.*set)(0);
            ADD_FAILURE();
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(e.message(), "3D objects do not support skewing");
        }
    }
    EXPECT_EQ(sprite.skewX(), 0);
    EXPECT_EQ(sprite.skewY(), 0);
}

TEST(Sprite3DTest, AssigningA2DMatrixOrAligningThePivotRebuildsTheMatrices) {
    Sprite3D sprite;
    sprite.setZ(40), sprite.setPivotZ(2), sprite.setScaleZ(5);
    sprite.setRotationX(0.5), sprite.setRotationY(0.5);
    EXPECT_TRUE(isIdentity(sprite.matrix()));
    sprite.setTransformationMatrix(velmora::native::geom::Matrix(2, 0, 0, 3, 7, 8));
    EXPECT_EQ(sprite.z(), 0);
    EXPECT_EQ(sprite.pivotZ(), 0);
    EXPECT_EQ(sprite.rotationX(), 0);
    EXPECT_EQ(sprite.rotationY(), 0);
    EXPECT_EQ(sprite.scaleZ(), 5);
    const auto& m = sprite.matrix();  // flat again
    EXPECT_EQ(m.a, 2);
    EXPECT_EQ(m.d, 3);
    EXPECT_EQ(m.tx, 7);
    EXPECT_EQ(m.ty, 8);

    // alignPivot writes the pivot without the setters; the matrix follows all the same.
    auto card = std::make_shared<Sprite3D>();
    card->addChild(std::make_shared<Quad>(10, 20));
    EXPECT_EQ(card->matrix().tx, 0);
    card->alignPivot();
    EXPECT_EQ(card->matrix().tx, -5);
    EXPECT_EQ(card->matrix().ty, -10);
}

TEST(Sprite3DTest, ObjectsBelowA3DSpriteAreMarkedUntilTheyLeaveIt) {
    auto outer = std::make_shared<Sprite3D>();
    auto plain = std::make_shared<Sprite>();
    auto image = std::make_shared<Quad>(4, 4);
    plain->addChild(image);
    EXPECT_FALSE(image->is3D());
    outer->addChild(plain);
    EXPECT_TRUE(plain->is3D());
    EXPECT_TRUE(image->is3D());
    // Added to a container that is already below: marked at once.
    auto later = std::make_shared<Quad>(4, 4);
    plain->addChild(later);
    EXPECT_TRUE(later->is3D());
    plain->removeChild(later);
    EXPECT_FALSE(later->is3D());

    // A nested 3D sprite manages its own subtree.
    auto nested = std::make_shared<Sprite3D>();
    auto deep = std::make_shared<Quad>(4, 4);
    nested->addChild(deep);
    plain->addChild(nested);
    outer->removeChild(plain);
    EXPECT_FALSE(plain->is3D());
    EXPECT_FALSE(image->is3D());
    EXPECT_TRUE(nested->is3D());
    EXPECT_TRUE(deep->is3D());
    nested->removeFromParent();
    EXPECT_TRUE(nested->is3D());
    nested->removeChild(deep);
    EXPECT_FALSE(deep->is3D());
}

TEST(Sprite3DTest, OffTheStageConversionsAndNonFlatHitTestsAreRefused) {
    auto sprite = std::make_shared<Sprite3D>();
    sprite->addChild(std::make_shared<Quad>(10, 10));
    // Flat: an ordinary hit test, which needs no stage.
    EXPECT_NE(sprite->hitTest(Point(5, 5)), nullptr);
    const std::function<void()> calls[] = {
        [&] { sprite->localToGlobal(Point(0, 0)); },  // flat, but marked 3D
        [&] { sprite->setRotationY(0.5), sprite->hitTest(Point(5, 5)); },
        [&] { sprite->hitTest(Point(5, 5), true); },
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(::testing::Message() << "call " << (&call - calls));
        try {
            call();
            ADD_FAILURE();
        } catch (const velmora::native::IllegalOperationError& e) {
            EXPECT_EQ(e.message(), "Object not connected to stage");
        }
    }
    // An untouchable sprite is passed over before the stage is needed.
    sprite->setTouchable(false);
    EXPECT_EQ(sprite->hitTest(Point(5, 5), true), nullptr);
}

// A 100 × 100 stage, field of view 1: the camera at (50, 50, −f). A 40 × 40
// card centred at (50, 50), turned by π/4 about y.
struct TurnedCard {
    TurnedCard() {
        card->setX(50);
        card->setY(50);
        card->setRotationY(PI / 4);
        face->setX(-20);
        face->setY(-20);
        card->addChild(face);
        stage->addChild(card);
    }
    // Where the camera sees the card's point (cx, cy), by similar triangles.
    Point seen(double cx, double cy) const {
        const double f = 50 / std::tan(0.5);
        const double c = std::cos(PI / 4), s = std::sin(PI / 4);
        const double px = 50 + c * cx, py = 50 + cy, pz = -s * cx;
        const double lambda = f / (pz + f);
        return Point(50 + lambda * (px - 50), 50 + lambda * (py - 50));
    }
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(100, 100);
    std::shared_ptr<Sprite3D> card = std::make_shared<Sprite3D>();
    std::shared_ptr<Quad> face = std::make_shared<Quad>(40, 40, 0xFF0000);
};

TEST(Sprite3DTest, HitTestsAndConversionsGoThroughTheCamera) {
    TurnedCard scene;
    // The right edge is nearer the camera: it looks taller and reaches further.
    const Point topRight = scene.seen(20, -20);
    EXPECT_NEAR(topRight.x, 66.727, 1e-3);
    EXPECT_NEAR(topRight.y, 26.344, 1e-3);
    for (auto [cx, cy] : {std::pair{-20.0, -20.0}, {20.0, -20.0}, {20.0, 20.0}, {-20.0, 20.0}}) {
        const Point expected = scene.seen(cx, cy);
        const auto onStage = scene.face->local3DToGlobal(Vector3D(cx + 20, cy + 20, 0));
        EXPECT_NEAR(onStage->x, expected.x, 1e-9);
        EXPECT_NEAR(onStage->y, expected.y, 1e-9);
        // localToGlobal of a marked object takes the same route, and back.
        const auto viaLocal = scene.face->localToGlobal(Point(cx + 20, cy + 20));
        EXPECT_NEAR(viaLocal->x, expected.x, 1e-9);
        const auto back = scene.face->globalToLocal(expected);
        EXPECT_NEAR(back->x, cx + 20, 1e-9);
        EXPECT_NEAR(back->y, cy + 20, 1e-9);
    }
    struct Case {
        double x, y;
        bool hit;
    };
    const Case cases[] = {
        {50, 50, true},
        {65, 28, true},   // above the flat square (y < 30), inside the near edge's reach
        {68, 50, false},  // inside the flat square, beyond the near edge (66.7)
        {36, 50, false},  // inside the flat square, beyond the far edge (37.8)
        {39, 50, true},
        {40, 31, false},  // the far edge starts lower (32.7)
    };
    for (const auto& c : cases) {
        DisplayObject* hit = scene.stage->hitTest(Point(c.x, c.y), true);
        EXPECT_EQ(hit, c.hit ? static_cast<DisplayObject*>(scene.face.get()) : scene.stage.get())
            << c.x << ", " << c.y;
    }
}

TEST(Sprite3DTest, TweensReachThe3DProperties) {
    auto sprite = std::make_shared<Sprite3D>();
    auto tweenHolder = std::make_shared<velmora::animation::Tween>(sprite, 1.0);
    auto& tween = *tweenHolder;
    tween.animate("z", 100);
    tween.animate("rotationY", 1);
    tween.animate("scaleZ", 3);
    tween.animate("pivotZ", 10);
    tween.animate("rotationX", -1);
    tween.animate("rotationZ", 0.5);
    tween.advanceTime(0.5);
    EXPECT_EQ(sprite->z(), 50);
    EXPECT_EQ(sprite->rotationY(), 0.5);
    EXPECT_EQ(sprite->scaleZ(), 2);
    EXPECT_EQ(sprite->pivotZ(), 5);
    EXPECT_EQ(sprite->rotationX(), -0.5);
    EXPECT_EQ(sprite->rotation(), 0.25);
    // The matrix follows the tween: the pivot lands on (0, 0, z).
    const auto origin = apply(sprite->transformationMatrix3D(), 0, 0, 5);
    EXPECT_NEAR(origin.z, 50, 1e-12);
}

class Sprite3DRenderTest : public coretest::RenderPath {};

TEST_F(Sprite3DRenderTest, ATurnedCardIsDrawnWhereTheCameraSeesItsCorners) {
    start(100, 100);
    TurnedCard scene;
    auto& stage = *velmora->stage();
    stage.setColor(0x000000);
    stage.addChild(scene.card);
    velmora->render();
    const auto pixels = readBack();
    // Per column, the first and last red row.
    int firstColumn = -1, lastColumn = -1;
    std::array<int, 100> top{}, bottom{};
    for (int x = 0; x < 100; ++x) {
        top[x] = -1;
        for (int y = 0; y < 100; ++y) {
            if ((rgb(*pixels, x, y) >> 16) < 0x80) continue;
            if (top[x] < 0) top[x] = y;
            bottom[x] = y;
        }
        if (top[x] < 0) continue;
        if (firstColumn < 0) firstColumn = x;
        lastColumn = x;
    }
    const auto corner = [&](double cx, double cy) {
        return scene.face->local3DToGlobal(Vector3D(cx + 20, cy + 20, 0));
    };
    // Pixel (x, y) covers x … x + 1: its edges lie within a pixel of the corners.
    EXPECT_NEAR(firstColumn, corner(-20, -20)->x, 1);
    EXPECT_NEAR(lastColumn + 1, corner(20, -20)->x, 1);
    EXPECT_NEAR(top[firstColumn], corner(-20, -20)->y, 1);
    EXPECT_NEAR(bottom[firstColumn] + 1, corner(-20, 20)->y, 1);
    EXPECT_NEAR(top[lastColumn], corner(20, -20)->y, 1);
    EXPECT_NEAR(bottom[lastColumn] + 1, corner(20, 20)->y, 1);
    // The near (right) edge is the taller one.
    EXPECT_GT(bottom[lastColumn] - top[lastColumn], bottom[firstColumn] - top[firstColumn] + 8);
}

TEST_F(Sprite3DRenderTest, AFlatSpriteBatchesWithItsNeighboursAndATurnedOneDoesNot) {
    start(32, 8);
    auto root = std::make_shared<Sprite>();
    const auto quadAt = [](double x, std::uint32_t color) {
        auto quad = std::make_shared<Quad>(8, 8, color);
        quad->setX(x);
        return quad;
    };
    auto card = std::make_shared<Sprite3D>();
    card->setX(12);
    card->addChild(quadAt(0, 0x00FF00));
    root->addChild(quadAt(0, 0xFF0000));
    root->addChild(card);
    root->addChild(quadAt(24, 0x0000FF));
    EXPECT_EQ(draw(*root), 1);
    EXPECT_EQ(contextDraws, 1u);
    auto pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 4, 4), 0xFF0000u);
    EXPECT_EQ(rgb(*pixels, 16, 4), 0x00FF00u);
    EXPECT_EQ(rgb(*pixels, 28, 4), 0x0000FFu);

    // Not flat: what came before, the card, and what comes after.
    card->setZ(1);
    EXPECT_EQ(draw(*root), 3);
    EXPECT_EQ(contextDraws, 3u);
    pixels = readBack();
    EXPECT_EQ(rgb(*pixels, 4, 4), 0xFF0000u);
    EXPECT_EQ(rgb(*pixels, 16, 4), 0x00FF00u);  // a unit further off: still covers its middle
    EXPECT_EQ(rgb(*pixels, 28, 4), 0x0000FFu);
}

}  // namespace
