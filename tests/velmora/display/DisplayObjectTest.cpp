/*
 * Exercises a display object on its own and in small trees: its default state, the matrix built
 * from its fields, measuring, masks, hit tests, conversion between spaces, dispose and the hand
 * cursor. Most tests hold a table of cases and make a new object for each, so that no case
 * inherits state from the one before. Values that take no rounding path are compared exactly,
 * while those that pass through trigonometry or inversion get a small tolerance. Objects are owned
 * by shared_ptr throughout, and tests that pass raw pointers keep an owner or watch the lifetime
 * through a weak_ptr. The hand cursor handler is shared by the whole class, so the test that sets
 * it also takes it away again.
 */
#include "velmora/display/DisplayObject.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "support/MatrixExpectations.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/display/TestLeaf.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/utils/AbstractMethodError.h"

// The shape that users try first: a class that builds its children in its
// constructor. Named outside the anonymous namespace, as a user's class is.
namespace display_object_test {

class SelfBuildingScene : public velmora::display::Sprite {
public:
    // addChild throws while the constructor runs, so the scene never comes into being and
    // make_shared passes the error on to its caller. Code placed after this call would not run.
    SelfBuildingScene() { addChild(displaytest::leaf()); }
};

}  // namespace display_object_test

namespace {

using displaytest::leaf;
using displaytest::Log;
using displaytest::note;
using displaytest::sprite;
using displaytest::TestLeaf;
using velmora::display::DisplayObject;
using velmora::display::Stage;
using velmora::native::geom::Matrix;
using velmora::native::geom::Point;
using velmora::native::geom::Rectangle;
using velmora::native::geom::Vector3D;
constexpr double pi = std::numbers::pi;

using testsupport::expectMatrixNear;
using testsupport::Six;

// A display object that supplies neither render nor getBounds.
struct Bare : DisplayObject {};

TEST(DisplayObjectTest, StartsUnplacedVisibleAndTouchable) {
    auto object = std::make_shared<Bare>();
    EXPECT_EQ(object->alpha(), 1);
    EXPECT_EQ(object->scaleX(), 1);
    EXPECT_EQ(object->scaleY(), 1);
    EXPECT_EQ(object->blendMode(), "auto");
    EXPECT_TRUE(object->visible());
    EXPECT_TRUE(object->touchable());
    EXPECT_FALSE(object->name());
    EXPECT_EQ(object->parent(), nullptr);
    EXPECT_EQ(object->mask(), nullptr);
    EXPECT_EQ(object->filter(), nullptr);
    EXPECT_FALSE(object->is3D());
    // The last argument is the tolerance. With 0, each entry must be exactly that of the identity,
    // because a default object has no angle that could bring in rounding.
    expectMatrixNear(object->transformationMatrix(), {1, 0, 0, 1, 0, 0}, 0);
    EXPECT_EQ(object->qualifiedClassName(), "velmora.display::DisplayObject");
}

TEST(DisplayObjectTest, RenderAndGetBoundsAreLeftToSubclasses) {
    auto object = std::make_shared<Bare>();
    // A try block is used here instead of EXPECT_THROW because the message and the error ID are
    // checked too. FAIL leaves the test at once if nothing is thrown, whereas the loops further
    // down use ADD_FAILURE so that the remaining cases still run.
    try {
        object->getBounds(object.get());
        FAIL();
    } catch (const velmora::utils::AbstractMethodError& e) {
        EXPECT_EQ(e.message(), "Method needs to be implemented in subclass");
        EXPECT_EQ(e.errorID(), 0);
    }
    // The render support comes with the render path; render never reads it here.
    alignas(std::max_align_t) unsigned char storage[64] = {};
    EXPECT_THROW(object->render(*reinterpret_cast<velmora::core::RenderSupport*>(storage), 1),
                 velmora::utils::AbstractMethodError);
}

// Both ends of the range are kept as set: −π stays −π and π stays π, although they are the same
// direction. Code that folds one end onto the other would fail the second or third case.
TEST(DisplayObjectTest, AnglesAreKeptInMinusPiToPiAndAlphaIsClamped) {
    struct Case {
        double set, expected;
    };
    // 3π/2 − 2π = −π/2; fmod(7π, 2π) = π, which stays.
    const Case angles[] = {{3 * pi / 2, -pi / 2}, {-pi, -pi}, {pi, pi}, {7 * pi, pi}, {0.5, 0.5}};
    for (const auto& c : angles) {
        auto object = std::make_shared<Bare>();
        object->setRotation(c.set);
        object->setSkewX(c.set);
        object->setSkewY(c.set);
        // Bringing an angle into range subtracts multiples of 2π in double precision, so the
        // result can differ from the expected angle in its last bits.
        EXPECT_NEAR(object->rotation(), c.expected, 1e-12) << c.set;
        EXPECT_NEAR(object->skewX(), c.expected, 1e-12) << c.set;
        EXPECT_NEAR(object->skewY(), c.expected, 1e-12) << c.set;
    }
    const Case alphas[] = {{1.5, 1}, {-0.2, 0}, {0.25, 0.25}};
    for (const auto& c : alphas) {
        SCOPED_TRACE(::testing::Message() << "alpha " << c.set);
        auto object = std::make_shared<Bare>();
        object->setAlpha(c.set);
        EXPECT_EQ(object->alpha(), c.expected);
    }
    auto object = std::make_shared<Bare>();
    // NaN is neither below 0 nor above 1, so the clamp lets it through. The test fixes this
    // behaviour: NaN becomes neither 0 nor 1.
    object->setAlpha(std::nan(""));
    EXPECT_TRUE(std::isnan(object->alpha()));
}

// A point is first moved by minus the pivot, then scaled, skewed, rotated and last moved to x, y.
// That is why tx holds x less the transformed pivot: in the first case pivot x 10 at scale 2 takes
// 20 from 100 and leaves 80.
TEST(DisplayObjectTest, MatrixFollowsPivotScaleSkewRotationAndPosition) {
    struct Case {
        const char* what;
        double x, y, pivotX, pivotY, scaleX, scaleY, skewX, skewY, rotation;
        Six expected;
    };
    const double s5 = std::sin(0.5), c5 = std::cos(0.5);
    const Case cases[] = {
        // tx = 100 − 10·2, ty = 100 − 20·2.
        {"pivot and scale", 100, 100, 10, 20, 2, 2, 0, 0, 0, {2, 0, 0, 2, 80, 60}},
        // a and d are cos(π/2) in double precision, not 0.
        {"quarter turn",
         5,
         7,
         0,
         0,
         1,
         1,
         0,
         0,
         pi / 2,
         {std::cos(pi / 2), 1, -1, std::cos(pi / 2), 5, 7}},
        // a = −1, b = sin π, c = −sin π, d = −1; tx = 0 − 10·(−1), ty = −10·sin π.
        {"half turn about a pivot",
         0,
         0,
         10,
         0,
         1,
         1,
         0,
         0,
         pi,
         {-1, std::sin(pi), -std::sin(pi), -1, 10, -10 * std::sin(pi)}},
        // Scale (2, 1), then skewX 0.5: a = 2, b = 0, c = −sin 0.5, d = cos 0.5;
        // moved to x 10, then the pivot: tx = 10 − 2·1.
        {"skew with pivot", 10, 0, 1, 0, 2, 1, 0.5, 0, 0, {2, 0, -s5, c5, 8, 0}},
        // Equal skews turn like a rotation by that angle.
        {"equal skews",
         0,
         0,
         0,
         0,
         1,
         1,
         0.3,
         0.3,
         0,
         {std::cos(0.3), std::sin(0.3), -std::sin(0.3), std::cos(0.3), 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = std::make_shared<Bare>();
        // Every field is set before the matrix is read for the first time, so the order of these
        // setters has no influence on the result. The order in which the fields are applied
        // belongs to the matrix computation.
        object->setX(c.x);
        object->setY(c.y);
        object->setPivotX(c.pivotX);
        object->setPivotY(c.pivotY);
        object->setScaleX(c.scaleX);
        object->setScaleY(c.scaleY);
        object->setSkewX(c.skewX);
        object->setSkewY(c.skewY);
        object->setRotation(c.rotation);
        expectMatrixNear(object->transformationMatrix(), c.expected);
    }
}

TEST(DisplayObjectTest, AssignedMatrixIsDecomposedAndKeptExactly) {
    struct Case {
        const char* what;
        Six matrix;
        double x, y, scaleX, scaleY, skewX, skewY, rotation;
    };
    const double c5 = std::cos(0.5), s5 = std::sin(0.5);
    // Two equal angles are reported as a rotation with both skews 0. In the second case the b and
    // a entries give atan(s5 / c5) = 0.5, and so do −c and d, so rotation becomes 0.5. A scale is
    // a side's length: in the first case the entries 2 and 3 become scaleX 2 and scaleY 3.
    const Case cases[] = {
        {"scale and shift", {2, 0, 0, 3, 5, 6}, 5, 6, 2, 3, 0, 0, 0},
        {"rotation", {c5, s5, -s5, c5, 0, 0}, 0, 0, 1, 1, 0, 0, 0.5},
        // skewX = atan(−0.5), skewY = 0: they differ, so they stay skews;
        // scaleY = 1 / cos(atan 0.5) = √1.25.
        {"two skews", {1, 0, 0.5, 1, 0, 0}, 0, 0, 1, std::sqrt(1.25), std::atan(-0.5), 0, 0},
        // atan covers half a turn: a half turn comes back as negative scales.
        {"half turn", {-1, 0, 0, -1, 0, 0}, 0, 0, -1, -1, 0, 0, 0},
        // Both arc tangents are π/2, beyond a quarter of π: the sine branch.
        {"quarter turn", {0, 1, -1, 0, 3, 4}, 3, 4, 1, 1, 0, 0, pi / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = std::make_shared<Bare>();
        // A pivot other than 0 is set first to show that assigning a matrix clears it. The shift
        // in tx and ty already includes any pivot, so one left at 7 would be subtracted again at
        // the next rebuild.
        object->setPivotX(7);
        const Six& m = c.matrix;
        object->setTransformationMatrix(Matrix(m.a, m.b, m.c, m.d, m.tx, m.ty));
        // The position is taken straight from tx and ty and so matches exactly. The scales and
        // angles below come out of trigonometric functions and need a tolerance.
        EXPECT_EQ(object->x(), c.x);
        EXPECT_EQ(object->y(), c.y);
        EXPECT_EQ(object->pivotX(), 0);
        EXPECT_NEAR(object->scaleX(), c.scaleX, 1e-12);
        EXPECT_NEAR(object->scaleY(), c.scaleY, 1e-12);
        EXPECT_NEAR(object->skewX(), c.skewX, 1e-12);
        EXPECT_NEAR(object->skewY(), c.skewY, 1e-12);
        EXPECT_NEAR(object->rotation(), c.rotation, 1e-12);
        // With tolerance 0 this shows that the assigned matrix itself is returned. One rebuilt
        // from the decomposed fields would differ by rounding: a quarter turn would give a =
        // cos(π/2), about 6e-17, in place of 0.
        expectMatrixNear(object->transformationMatrix(), m, 0);
    }
}

TEST(DisplayObjectTest, SettingTheCurrentValueKeepsTheMatrixAndANewOneRebuildsIt) {
    auto object = std::make_shared<Bare>();
    // A quarter turn decomposes into rotation π/2, which rebuilds with
    // a = cos(π/2) ≠ 0: only a rebuild can change the assigned a = 0.
    object->setTransformationMatrix(Matrix(0, 1, -1, 0, 5, 6));
    // Each of these three calls passes the value the field already has. A setter that marked the
    // matrix as outdated without comparing first would cause a rebuild and lose the exact 0
    // entries.
    object->setX(5);
    object->setScaleX(object->scaleX());
    object->setRotation(object->rotation());
    expectMatrixNear(object->transformationMatrix(), {0, 1, -1, 0, 5, 6}, 0);
    // The new x differs from 5, so the matrix is rebuilt from all fields, not just patched in tx.
    // The check on a proves it, since the assigned 0 has turned into the cosine of the decomposed
    // rotation.
    object->setX(9);
    EXPECT_EQ(object->transformationMatrix().tx, 9);
    EXPECT_EQ(object->transformationMatrix().a, std::cos(pi / 2));
}

// Moves after the matrix was read, mixed with other changes, must leave the
// matrix that an object given the final fields at once computes, to the bit.
TEST(DisplayObjectTest, MovesAfterTheMatrixWasReadMatchAFreshObjectsMatrix) {
    using Step = std::function<void(DisplayObject&)>;
    struct Case {
        const char* what;
        std::vector<Step> steps;  // the matrix is read after each
    };
    const Case cases[] = {
        {"scaled about a pivot, moved twice",
         {[](DisplayObject& o) {
              o.setPivotX(0.3);
              o.setPivotY(-7.1);
              o.setScaleX(1.7);
              o.setScaleY(-0.9);
          },
          [](DisplayObject& o) { o.setX(10.1); }, [](DisplayObject& o) { o.setY(-3.3); }}},
        {"a move, then a scale before the next read, then a move",
         {[](DisplayObject& o) { o.setX(4); },
          [](DisplayObject& o) {
              // Both changes happen before the next read, the scale first. The move that follows
              // must not hide that the scale is still pending: a matrix that took over just the
              // new x would keep the old a of 1 instead of 3.
              o.setScaleX(3);
              o.setX(0.1);
          },
          [](DisplayObject& o) { o.setPivotX(2); }}},
        {"rotated, then moved",
         {[](DisplayObject& o) { o.setRotation(0.7); }, [](DisplayObject& o) { o.setX(5); },
          [](DisplayObject& o) { o.setY(6); }}},
        {"skewed, then moved",
         {[](DisplayObject& o) { o.setSkewX(0.2); }, [](DisplayObject& o) { o.setX(-2.5); }}},
        {"turned back to plain, then moved",
         {[](DisplayObject& o) { o.setRotation(0.7); }, [](DisplayObject& o) { o.setRotation(0); },
          [](DisplayObject& o) { o.setY(1e9); }}},
        {"through NaN and back",
         {[](DisplayObject& o) { o.setX(std::numeric_limits<double>::quiet_NaN()); },
          [](DisplayObject& o) { o.setX(2); }}},
        // The assigned matrix is kept as given; a move rebuilds it from the fields.
        {"an assigned matrix, then moved",
         {[](DisplayObject& o) { o.setTransformationMatrix(Matrix(0.5, 0.25, -0.25, 0.5, 1, 2)); },
          [](DisplayObject& o) { o.setX(3); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto moved = std::make_shared<Bare>();
        for (const auto& step : c.steps) {
            step(*moved);
            // The result is not needed here. The read brings the matrix up to date, so the next
            // step starts from a computed matrix and not from a pile of pending changes.
            moved->matrix();
        }
        // The reference object gets the final fields of the moved one, including those that an
        // assigned matrix was decomposed into, and computes its matrix once from nothing. Both
        // objects therefore hold equal fields and may differ just in how they reached their
        // matrix.
        auto fresh = std::make_shared<Bare>();
        fresh->setX(moved->x());
        fresh->setY(moved->y());
        fresh->setPivotX(moved->pivotX());
        fresh->setPivotY(moved->pivotY());
        fresh->setScaleX(moved->scaleX());
        fresh->setScaleY(moved->scaleY());
        fresh->setSkewX(moved->skewX());
        fresh->setSkewY(moved->skewY());
        fresh->setRotation(moved->rotation());
        const auto& got = moved->matrix();
        const auto& want = fresh->matrix();
        const std::array<double, 6> gotEntries{got.a, got.b, got.c, got.d, got.tx, got.ty};
        const std::array<double, 6> wantEntries{want.a, want.b, want.c, want.d, want.tx, want.ty};
        for (std::size_t i = 0; i < 6; ++i) {
            // Comparing the bits is stricter than comparing the numbers: == takes 0.0 and −0.0 as
            // equal, and it would report two identical NaN entries as different.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(gotEntries[i]),
                      std::bit_cast<std::uint64_t>(wantEntries[i]))
                << "entry " << i << ": " << gotEntries[i] << " against " << wantEntries[i];
        }
    }
}

// Setting a size divides it by the unscaled size. The leaf is 10 × 4, so width 30 gives scaleX 30
// / 10 = 3 and height 2 gives scaleY 2 / 4 = 0.5, whatever the scales were before.
TEST(DisplayObjectTest, WidthAndHeightMeasureAndRescaleAlongTheOwnAxis) {
    auto object = leaf(10, 4);
    object->setScaleX(2);
    EXPECT_EQ(object->width(), 20);
    object->setWidth(30);
    EXPECT_EQ(object->scaleX(), 3);
    object->setHeight(2);
    EXPECT_EQ(object->scaleY(), 0.5);
    EXPECT_EQ(object->height(), 2);
    // Measured in the parent's space: the parent's own scale does not count.
    auto parent = sprite();
    parent->setScaleX(5);
    parent->addChild(object);
    EXPECT_EQ(object->width(), 30);

    // Nothing to scale: the width stays 0 and scaleX 1.
    auto empty = sprite();
    // The earlier scale of 4 shows that setWidth first puts scaleX back to 1. The empty sprite
    // then measures 0 wide, and the scale stays there, because 50 / 0 would make it infinite.
    empty->setScaleX(4);
    empty->setWidth(50);
    EXPECT_EQ(empty->scaleX(), 1);
    EXPECT_EQ(empty->width(), 0);
}

TEST(DisplayObjectTest, AlignPivotMovesThePivotOntoTheOwnBounds) {
    struct Case {
        const char* h;
        const char* v;
        double pivotX, pivotY;
    };
    // A 100 × 50 leaf whose bounds start at (−10, 20).
    const Case cases[] = {
        {"center", "center", 40, 45},
        {"left", "bottom", -10, 70},
        {"right", "top", 90, 20},
    };
    for (const auto& c : cases) {
        auto object = std::make_shared<TestLeaf>(100, 50, -10, 20);
        object->setScaleX(3);  // the own bounds ignore the object's matrix
        object->alignPivot(c.h, c.v);
        EXPECT_EQ(object->pivotX(), c.pivotX) << c.h;
        EXPECT_EQ(object->pivotY(), c.pivotY) << c.v;
    }
    auto object = leaf(100, 50);
    // Without arguments both directions are centred, at 100 / 2 and 50 / 2. The object stays at x
    // 0, so its matrix has to follow the new pivot: tx = 0 − 50 · 1.
    object->alignPivot();
    EXPECT_EQ(object->pivotX(), 50);
    EXPECT_EQ(object->pivotY(), 25);
    EXPECT_EQ(object->transformationMatrix().tx, -50);
}

// The names are compared with their exact case, so "Left" is refused like an unknown word. When
// both names could be at fault, the horizontal one is checked first.
TEST(DisplayObjectTest, AlignPivotRefusesUnknownNamesWithoutChangingAnything) {
    struct Case {
        const char* h;
        const char* v;
        const char* message;
    };
    const Case cases[] = {
        {"middle", "top", "Invalid horizontal alignment: middle"},
        {"Left", "top", "Invalid horizontal alignment: Left"},
        // The horizontal name is valid; the pivot must not move before the failure.
        {"right", "middle", "Invalid vertical alignment: middle"},
    };
    for (const auto& c : cases) {
        auto object = leaf(100, 50);
        // The pivot starts at values that no alignment of a 100 × 50 leaf gives, so even half an
        // update would show: "right" alone would move pivotX to 100.
        object->setPivotX(1);
        object->setPivotY(2);
        try {
            object->alignPivot(c.h, c.v);
            ADD_FAILURE() << c.message;
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(object->pivotX(), 1);
        EXPECT_EQ(object->pivotY(), 2);
    }
}

// isMask belongs to the mask, but the masked object's setter keeps it current. It has to tell the
// old mask that it is released and the new one that it is in use, in a way that also works when
// both are the same object.
TEST(DisplayObjectTest, MaskFlagsFollowTheMaskSetterAndHideTheMask) {
    auto object = leaf();
    auto first = leaf();
    auto second = leaf();
    object->setMask(first);
    EXPECT_TRUE(first->isMask());
    // Setting the same mask again must leave the flag on. Taking the new mask in and then clearing
    // the old one without noticing that they are equal would turn it off.
    object->setMask(first);
    EXPECT_TRUE(first->isMask());
    object->setMask(second);
    EXPECT_FALSE(first->isMask());
    EXPECT_TRUE(second->isMask());
    EXPECT_FALSE(second->hasVisibleArea());
    object->setMask(nullptr);
    EXPECT_FALSE(second->isMask());
    EXPECT_EQ(object->mask(), nullptr);
}

// A mask shared by two objects stays hidden until neither uses it, also
// when one of them is destroyed.
TEST(DisplayObjectTest, ASharedMaskStaysAMaskWhileAnyObjectUsesIt) {
    // The mask has to know how many objects use it, since a plain flag would go off with the first
    // release. The users number 1 and 2 after the first two calls, 1 after the release, 2 after
    // setting it again, 1 once dropped is destroyed and 0 once kept is gone.
    auto shared = leaf();
    auto kept = leaf();
    auto dropped = leaf();
    kept->setMask(shared);
    dropped->setMask(shared);
    dropped->setMask(nullptr);
    EXPECT_TRUE(shared->isMask());
    EXPECT_FALSE(shared->hasVisibleArea());
    dropped->setMask(shared);
    // The object is destroyed without a call to dispose, so its destruction must give up the mask
    // too. Otherwise shared would stay hidden for good, with no object using it.
    dropped.reset();
    EXPECT_TRUE(shared->isMask());
    kept.reset();
    EXPECT_FALSE(shared->isMask());
    EXPECT_TRUE(shared->hasVisibleArea());
}

TEST(DisplayObjectTest, MaskChainsThatLeadBackAreRefused) {
    auto a = leaf();
    auto b = leaf();
    auto c = leaf();
    // The links run from b to c to a. Giving a the mask c or b would close a ring, and the search
    // that follows the masks from the new one onward would come back to a. Such a ring would also
    // keep its objects alive, as each owns its mask.
    b->setMask(c);
    c->setMask(a);  // a masks c, c masks b
    struct Case {
        const char* what;
        std::shared_ptr<DisplayObject> object, mask;
    };
    const Case cases[] = {{"itself", a, a},
                          {"an object that it masks", a, c},
                          {"an object that it masks through another", a, b}};
    for (const auto& entry : cases) {
        try {
            entry.object->setMask(entry.mask);
            ADD_FAILURE() << entry.what;
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(),
                      "An object cannot be masked by itself or by an object that it masks");
        }
        // The check comes before the assignment, so a refused mask leaves the object as it was and
        // the next case starts from the same chain.
        EXPECT_EQ(entry.object->mask(), nullptr) << entry.what;
    }
    // One mask may serve two objects.
    auto shared = leaf();
    a->setMask(shared);
    b->setMask(shared);
    EXPECT_EQ(a->mask(), shared);
    EXPECT_EQ(b->mask(), shared);
}

TEST(DisplayObjectTest, HasVisibleAreaNeedsAlphaVisibilityAndBothScales) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because none of the lambdas below captures anything.
        void (*change)(DisplayObject&);
        bool expected;
    };
    // The scales are compared with 0, and NaN is not equal to 0, so a NaN scale still counts as an
    // area. Being touchable matters to touches, not to what is drawn, and so has no influence
    // here.
    const Case cases[] = {
        {"untouched", [](DisplayObject&) {}, true},
        {"alpha 0", [](DisplayObject& o) { o.setAlpha(0); }, false},
        {"invisible", [](DisplayObject& o) { o.setVisible(false); }, false},
        {"scaleX 0", [](DisplayObject& o) { o.setScaleX(0); }, false},
        {"scaleY 0", [](DisplayObject& o) { o.setScaleY(0); }, false},
        {"NaN scale", [](DisplayObject& o) { o.setScaleY(std::nan("")); }, true},
        {"untouchable", [](DisplayObject& o) { o.setTouchable(false); }, true},
    };
    for (const auto& c : cases) {
        auto object = leaf();
        c.change(*object);
        EXPECT_EQ(object->hasVisibleArea(), c.expected) << c.what;
    }
}

// The three lookups climb the same parent links but end differently. base is the topmost object of
// all, stage is that object if it is a Stage, and root is the object directly below the stage.
// Without a stage both stage and root are null, while base still answers.
TEST(DisplayObjectTest, BaseRootAndStageFollowTheParentLinks) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto top = sprite();
    auto middle = sprite();
    auto bottom = leaf();
    stage->addChild(top);
    top->addChild(middle);
    middle->addChild(bottom);
    auto detached = leaf();

    EXPECT_EQ(top->root(), top.get());
    EXPECT_EQ(bottom->root(), top.get());
    EXPECT_EQ(stage->root(), nullptr);
    EXPECT_EQ(bottom->stage(), stage.get());
    EXPECT_EQ(bottom->base(), stage.get());
    EXPECT_EQ(detached->root(), nullptr);
    EXPECT_EQ(detached->stage(), nullptr);
    EXPECT_EQ(detached->base(), detached.get());

    // Just the link between the stage and top is cut. bottom keeps its parent, yet its answers
    // change at once, so they must be worked out from the current links and not from values stored
    // when it was added.
    stage->removeChild(top);
    EXPECT_EQ(bottom->root(), nullptr);
    EXPECT_EQ(bottom->stage(), nullptr);
    EXPECT_EQ(bottom->base(), top.get());
}

TEST(DisplayObjectTest, RemoveFromParentRemovesAndDisposesWhenAsked) {
    Log log;
    auto parent = sprite();
    auto child = std::make_shared<TestLeaf>(10, 10, 0, 0, &log, "child");
    parent->addChild(child);
    // Removal drops the parent's reference. The child survives because the test holds one of its
    // own, and the log stays empty because leaving a parent does not dispose by default.
    child->removeFromParent();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(parent->numChildren(), 0);
    EXPECT_TRUE(log.empty());

    parent->addChild(child);
    child->removeFromParent(true);
    EXPECT_EQ(parent->numChildren(), 0);
    EXPECT_EQ(log, Log{"dispose child"});

    // Without a parent it only disposes.
    child->removeFromParent(true);
    EXPECT_EQ(log, (Log{"dispose child", "dispose child"}));
}

// The object disposes its mask along with itself, which matters for a mask shared with others. It
// does not leave its parent's list: whoever disposes an object and wants it out of the tree has to
// remove it as well.
TEST(DisplayObjectTest, DisposeReleasesMaskAndListenersButKeepsTheParent) {
    Log log;
    auto parent = sprite();
    auto object = std::make_shared<TestLeaf>(10, 10, 0, 0, &log, "object");
    auto mask = std::make_shared<TestLeaf>(10, 10, 0, 0, &log, "mask");
    parent->addChild(object);
    object->setMask(mask);
    object->addEventListener("custom", note(log, "heard"));
    object->dispose();
    EXPECT_EQ(log, (Log{"dispose object", "dispose mask"}));
    EXPECT_EQ(object->mask(), nullptr);
    EXPECT_FALSE(mask->isMask());
    EXPECT_FALSE(object->hasEventListener("custom"));
    EXPECT_EQ(object->parent(), parent.get());
    EXPECT_EQ(parent->getChildAt(0), object);
    object->dispose();  // harmless again
}

// The mask's dispose is user code: it may replace the mask or drop the last
// reference to the object being disposed, and dispose still ends cleanly
// (under the sanitizers: nothing freed is used).
TEST(DisplayObjectTest, AMaskThatDropsItselfOrItsObjectWhileDisposedEndsCleanly) {
    class ActingMask : public TestLeaf {
    public:
        explicit ActingMask(std::function<void()> action) : TestLeaf(10, 10), mAction(action) {}
        void dispose() override {
            // The action is taken out of the member before it runs, so a second dispose, even one
            // started by the action itself, finds it empty and does not run it again.
            if (const auto action = std::exchange(mAction, nullptr)) action();
            TestLeaf::dispose();
            // This write touches the mask's own memory after the action has given up the object's
            // reference to it. The disposing object must therefore hold the mask until this method
            // returns, or a sanitizer reports the write.
            disposed = true;
        }
        bool disposed = false;

    private:
        std::function<void()> mAction;
    };
    for (const bool dropObject : {false, true}) {
        SCOPED_TRACE(dropObject ? "the object dropped" : "the mask replaced");
        std::shared_ptr<TestLeaf> object = leaf();
        // The raw pointer adds no ownership. A copied shared_ptr would keep the object alive and
        // the case where its last reference is dropped could not arise.
        TestLeaf* raw = object.get();
        const std::weak_ptr<TestLeaf> watch = object;
        auto mask = std::make_shared<ActingMask>([&] {
            if (dropObject) {
                object.reset();
            } else {
                raw->setMask(nullptr);
            }
        });
        const std::weak_ptr<ActingMask> maskWatch = mask;
        raw->setMask(mask);
        mask.reset();  // the object's reference is the last one
        // In the second round the object loses its last owner in the middle of this call. dispose
        // has to keep the object alive until it is done, and from here on raw may be used just
        // when dropObject is false.
        raw->dispose();
        EXPECT_EQ(watch.expired(), dropObject);
        EXPECT_TRUE(maskWatch.expired());
        if (!dropObject) {
            EXPECT_EQ(object->mask(), nullptr);
        }
    }
}

TEST(DisplayObjectTest, AMaskWhoseDisposeRaisesStopsNoneOfTheObjectsDispose) {
    class RaisingMask : public TestLeaf {
    public:
        RaisingMask() : TestLeaf(10, 10) {}
        void dispose() override {
            TestLeaf::dispose();
            throw velmora::native::Error("mask dispose failed");
        }
    };
    Log log;
    auto object = leaf();
    object->addEventListener("ping", note(log, "heard"));
    object->setMask(std::make_shared<RaisingMask>());
    // The mask's error must come out of dispose, but not before the object has let go of its mask
    // and its listeners. An early exit would leave a half-disposed object that still reacts to
    // "ping".
    EXPECT_THROW(object->dispose(), velmora::native::Error);
    // The error reached the caller, and the rest of the dispose ran.
    EXPECT_EQ(object->mask(), nullptr);
    EXPECT_FALSE(object->hasEventListener("ping"));
    object->dispatchEventWith("ping");
    EXPECT_TRUE(log.empty());
}

TEST(DisplayObjectTest, LeafHitTestUsesHalfOpenBoundsAndTouchFlags) {
    struct Case {
        double x, y;
        bool hit;
    };
    // Bounds (0, 0) to (10, 20): the left and top edges are inside.
    const Case cases[] = {
        {0, 0, true}, {9.99, 19.99, true}, {10, 5, false}, {5, 20, false}, {-0.01, 5, false}};
    auto object = leaf(10, 20);
    for (const auto& c : cases) {
        EXPECT_EQ(object->hitTest(Point(c.x, c.y)) == object.get(), c.hit) << c.x << "," << c.y;
    }
    object->setVisible(false);
    // Without the second argument the hit test is purely geometric and finds invisible or
    // untouchable objects too. With true it serves touches, and either flag being off makes it
    // return null.
    EXPECT_EQ(object->hitTest(Point(1, 1)), object.get());
    EXPECT_EQ(object->hitTest(Point(1, 1), true), nullptr);
    object->setVisible(true);
    object->setTouchable(false);
    EXPECT_EQ(object->hitTest(Point(1, 1)), object.get());
    EXPECT_EQ(object->hitTest(Point(1, 1), true), nullptr);
}

TEST(DisplayObjectTest, MaskOffTheListIsPlacedAsIfItWereAChild) {
    struct Case {
        double maskX;
        bool touchable;
        double x, y;
        bool inside;
    };
    // The mask covers 0 … 50 × 0 … 50 of its own space.
    const Case cases[] = {
        {0, true, 60, 10, false},  {0, true, 10, 10, true},   {40, true, 60, 10, true},
        {40, true, 10, 10, false}, {0, false, 10, 10, false},
    };
    for (const auto& c : cases) {
        auto object = leaf(100, 100);
        auto mask = leaf(50, 50, c.maskX);
        mask->setTouchable(c.touchable);
        object->setMask(mask);
        EXPECT_EQ(object->hitTestMask(Point(c.x, c.y)), c.inside) << c.maskX << " " << c.x;
        // The point always lies within the 100 × 100 leaf, so the mask alone decides whether
        // hitTest finds it.
        EXPECT_EQ(object->hitTest(Point(c.x, c.y)) != nullptr, c.inside);
    }
    // An invisible mask lets nothing through either.
    auto object = leaf(100, 100);
    auto mask = leaf(50, 50);
    mask->setVisible(false);
    object->setMask(mask);
    EXPECT_FALSE(object->hitTestMask(Point(10, 10)));
}

TEST(DisplayObjectTest, MaskOnTheStageIsReachedThroughTheTree) {
    auto stage = std::make_shared<Stage>(500, 500);
    auto holder = sprite(100, 0);
    auto object = leaf(100, 100, 50, 0);
    auto mask = leaf(20, 20, 170, 0);  // on the stage, at stage x 170 … 190
    stage->addChild(holder);
    holder->addChild(object);
    stage->addChild(mask);
    // Here the mask has a parent, so the point goes up to the stage and down into the mask. Placed
    // like a child of the object, the mask would cover local x 170 to 190 and miss both points, so
    // the first check can succeed just through the tree.
    object->setMask(mask);
    // The object's local x 25 is stage x 175, inside the mask; local 5 is stage 155.
    EXPECT_TRUE(object->hitTestMask(Point(25, 5)));
    EXPECT_FALSE(object->hitTestMask(Point(5, 5)));
}

TEST(DisplayObjectTest, TransformationMatrixBetweenAnyTwoObjectsOfATree) {
    auto stage = std::make_shared<Stage>(500, 500);
    auto b = sprite(100, 0);
    auto a = leaf(10, 10, 10, 0);
    auto s = leaf(10, 10, 50, 0);
    auto scaled = sprite(0, 20);
    auto inner = leaf(10, 10, 3, 0);
    stage->addChild(b);
    b->addChild(a);
    b->addChild(s);
    b->addChild(scaled);
    scaled->setScaleX(2);
    scaled->addChild(inner);

    struct Case {
        const char* what;
        DisplayObject* from;
        DisplayObject* to;
        Six expected;
    };
    // A matrix upward multiplies the matrices on the way to the common ancestor, and one downward
    // needs the inverse. Siblings combine both: a is at 10 in b and s at 50, so a's origin is at
    // 10 − 50 = −40 in s. Order matters once a scale is involved, as in the last two cases.
    const Case cases[] = {
        {"itself", a.get(), a.get(), {1, 0, 0, 1, 0, 0}},
        {"parent", a.get(), b.get(), {1, 0, 0, 1, 10, 0}},
        {"to the stage", a.get(), stage.get(), {1, 0, 0, 1, 110, 0}},
        {"null on the stage", a.get(), nullptr, {1, 0, 0, 1, 110, 0}},
        {"from the stage", stage.get(), a.get(), {1, 0, 0, 1, -110, 0}},
        {"to a direct child", b.get(), a.get(), {1, 0, 0, 1, -10, 0}},
        {"sibling", a.get(), s.get(), {1, 0, 0, 1, -40, 0}},
        // inner: x 3 in a parent scaled by 2 at (100, 20): x' = 2·(u + 3) + 100.
        {"through a scale", inner.get(), stage.get(), {2, 0, 0, 1, 106, 20}},
        // a's origin is b's (10, 0); in scaled's space ((10 − 0) / 2, 0 − 20), less inner's 3.
        {"into a scaled cousin", a.get(), inner.get(), {0.5, 0, 0, 1, 2, -20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectMatrixNear(*c.from->getTransformationMatrix(c.to), c.expected);
    }

    // Off the stage, null includes the top container's own matrix; the base does not.
    auto top = sprite(100, 0);
    auto child = leaf(10, 10, 5, 0);
    top->addChild(child);
    // null means past the top, so top's own shift counts: 5 + 100 = 105. With top as the target
    // the path ends inside it and gives 5.
    EXPECT_EQ(child->getTransformationMatrix(nullptr)->tx, 105);
    EXPECT_EQ(child->getTransformationMatrix(top.get())->tx, 5);
    EXPECT_EQ(top->getTransformationMatrix(nullptr)->tx, 100);
}

TEST(DisplayObjectTest, UnconnectedObjectsHaveNoMatrixBetweenThem) {
    auto one = sprite();
    auto other = sprite();
    auto child = leaf(10, 10, 5, 0);
    one->addChild(child);
    // The result starts with values unlike the identity, so the check after the failure shows that
    // it is reset before the search. A caller cannot count on its old contents once the call has
    // thrown.
    auto result = std::make_shared<Matrix>(2, 0, 0, 2, 9, 9);
    try {
        child->getTransformationMatrix(other.get(), result);
        FAIL();
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Object not connected to target");
    }
    expectMatrixNear(*result, {1, 0, 0, 1, 0, 0}, 0);
    EXPECT_THROW(child->getTransformationMatrix3D(other.get()), velmora::native::ArgumentError);
    // The ancestor scratch list was emptied: the next search works.
    other->addChild(one);
    EXPECT_EQ(child->getTransformationMatrix(other.get(), result), result);
    EXPECT_EQ(result->tx, 5);
}

TEST(DisplayObjectTest, LocalAndGlobalPointsConvertBothWays) {
    auto stage = std::make_shared<Stage>(500, 500);
    auto container = sprite(100, 0);
    auto object = leaf(10, 10, 30, 40);
    object->setScaleX(2);
    stage->addChild(container);
    container->addChild(object);

    auto global = object->localToGlobal(Point(0, 0));
    EXPECT_EQ(global->x, 130);
    EXPECT_EQ(global->y, 40);
    auto result = std::make_shared<Point>();
    // A point that is passed in is filled and returned, not replaced by a new one. The numbers are
    // x = 100 + 30 + 2 · 5 = 140 and y = 40 + 1 = 41, and the way back divides by the scale: (140
    // − 130) / 2 = 5.
    EXPECT_EQ(object->localToGlobal(Point(5, 1), result), result);
    EXPECT_EQ(result->x, 140);
    EXPECT_EQ(result->y, 41);
    auto local = object->globalToLocal(Point(140, 41));
    EXPECT_EQ(local->x, 5);
    EXPECT_EQ(local->y, 1);
}

TEST(DisplayObjectTest, ThreeDMatrixIsTheTwoDMatrixInFourByFourForm) {
    auto object = leaf();
    object->setTransformationMatrix(Matrix(1, 2, 3, 4, 5, 6));
    std::array<double, 16> raw{};
    object->transformationMatrix3D().copyRawDataTo(raw);
    // The raw data runs column by column, so the shift sits at indexes 12 and 13, not at the ends
    // of the first two rows. The third column is that of the identity, which leaves z untouched.
    const std::array<double, 16> expected{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    EXPECT_EQ(raw, expected);
    // One kept matrix, refreshed on each read.
    const auto* kept = &object->transformationMatrix3D();
    object->setX(50);
    EXPECT_EQ(&object->transformationMatrix3D(), kept);
    object->transformationMatrix3D().copyRawDataTo(raw);
    EXPECT_EQ(raw[12], 50);

    auto stage = std::make_shared<Stage>(500, 500);
    auto b = sprite(100, 0);
    auto a = leaf(10, 10, 10, 0);
    stage->addChild(b);
    b->addChild(a);
    a->getTransformationMatrix3D(stage.get())->copyRawDataTo(raw);
    EXPECT_EQ(raw[12], 110);
    stage->getTransformationMatrix3D(a.get())->copyRawDataTo(raw);
    EXPECT_NEAR(raw[12], -110, 1e-12);
    b->getTransformationMatrix3D(a.get())->copyRawDataTo(raw);
    EXPECT_NEAR(raw[12], -10, 1e-12);
}

TEST(DisplayObjectTest, ThreeDPointsAreProjectedFromTheStageCamera) {
    // 320 × 480 with field of view 1: focal length f = 160 / tan 0.5, camera (160, 240, −f).
    auto stage = std::make_shared<Stage>(320, 480);
    auto object = leaf();
    stage->addChild(object);
    const double f = stage->focalLength();
    struct Case {
        double z, x, y;
    };
    // Along the line from the camera to (0, 0, z): x = 160·z / (z + f).
    const Case cases[] = {{0, 0, 0}, {f, 80, 120}, {-f / 2, -160, -240}};
    for (const auto& c : cases) {
        auto point = object->local3DToGlobal(Vector3D(0, 0, c.z));
        EXPECT_NEAR(point->x, c.x, 1e-9) << c.z;
        EXPECT_NEAR(point->y, c.y, 1e-9) << c.z;
    }
    // The inverse, for a point on the object's plane.
    object->setX(30);
    object->setScaleY(2);
    auto local = object->globalToLocal3D(Point(40, 50));
    EXPECT_NEAR(local->x, 10, 1e-12);
    EXPECT_NEAR(local->y, 25, 1e-12);
    EXPECT_NEAR(local->z, 0, 1e-12);

    // A flat object marked as lying in 3D converts through the camera to the same points.
    object->setIs3D(true);
    auto global = object->localToGlobal(Point(10, 25));
    EXPECT_NEAR(global->x, 40, 1e-9);
    EXPECT_NEAR(global->y, 50, 1e-9);
    auto back = object->globalToLocal(Point(40, 50));
    EXPECT_NEAR(back->x, 10, 1e-9);
    EXPECT_NEAR(back->y, 25, 1e-9);
}

TEST(DisplayObjectTest, ThreeDConversionsNeedAStage) {
    auto object = leaf();
    // The flag matters for the last two calls: it sends localToGlobal and globalToLocal through
    // the stage's camera. The two explicit 3D calls need that camera in any case.
    object->setIs3D(true);
    const std::function<void()> calls[] = {
        [&] { object->local3DToGlobal(Vector3D(0, 0, 0)); },
        [&] { object->globalToLocal3D(Point(0, 0)); },
        [&] { object->localToGlobal(Point(0, 0)); },
        [&] { object->globalToLocal(Point(0, 0)); },
    };
    for (const auto& call : calls) {
        // The loop variable is a reference into the array, so the difference of the addresses is
        // the index of the call. It names the failing one, since the lambdas have no text to
        // print.
        SCOPED_TRACE(::testing::Message() << "call " << (&call - calls));
        try {
            call();
            ADD_FAILURE();
        } catch (const velmora::native::IllegalOperationError& e) {
            EXPECT_EQ(e.message(), "Object not connected to stage");
        }
    }
}

TEST(DisplayObjectTest, RemovedFromStageIsDroppedOffTheStage) {
    Log log;
    auto stage = std::make_shared<Stage>(100, 100);
    auto object = leaf();
    object->addEventListener("removedFromStage", note(log, "heard"));
    auto event = std::make_shared<velmora::events::Event>("removedFromStage");
    object->dispatchEvent(event);
    EXPECT_TRUE(log.empty());
    // The event is dropped before dispatch begins, so it is given no target. The same event can
    // then be sent again, and is heard once the object is on the stage.
    EXPECT_EQ(event->target(), nullptr);
    stage->addChild(object);
    object->dispatchEvent(event);
    EXPECT_EQ(log, Log{"heard"});
}

TEST(DisplayObjectTest, HandCursorListensForTouchesOnceWhileSwitchedOn) {
    static int calls;
    static DisplayObject* seen;
    // The lambda below captures nothing and reports through these static variables. They outlive
    // the test, so they are reset here in case it runs more than once in the same process.
    calls = 0;
    seen = nullptr;
    DisplayObject::setHandCursorHandler([](DisplayObject& object, velmora::events::Event&) {
        ++calls;
        seen = &object;
    });
    auto object = leaf();
    object->setUseHandCursor(true);
    // Switching on what is already on must not add a second listener, or one touch would count
    // twice.
    object->setUseHandCursor(true);
    EXPECT_TRUE(object->useHandCursor());
    object->dispatchEventWith("touch");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, object.get());
    object->setUseHandCursor(false);
    EXPECT_FALSE(object->hasEventListener("touch"));
    object->dispatchEventWith("touch");
    EXPECT_EQ(calls, 1);
    // The handler belongs to the class, not to this object. Left in place, it would go on writing
    // to these variables for touches in later tests.
    DisplayObject::setHandCursorHandler(nullptr);
}

// Adding children in the constructor fails, as the object has no owner yet:
// the error names the class, says why and what to do instead.
TEST(DisplayObjectTest, AChildAddedInTheConstructorIsRefusedSayingWhatToDoInstead) {
    try {
        // The error has to escape from the constructor through make_shared, which frees the
        // storage again. The expected text includes the namespace, so the class is declared in a
        // named one with a predictable full name.
        std::make_shared<display_object_test::SelfBuildingScene>();
        ADD_FAILURE() << "accepted";
    } catch (const velmora::native::IllegalOperationError& e) {
        EXPECT_EQ(e.message(),
                  "Display object display_object_test::SelfBuildingScene is not owned by a "
                  "shared_ptr. One that is still being constructed is not owned yet: add its "
                  "children after construction, for example in a static factory that calls "
                  "std::make_shared and then adds them. One made outside a shared_ptr never is: "
                  "make it with std::make_shared.");
    }
}

}  // namespace
