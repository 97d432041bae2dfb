/*
 * Checks a Quad through its public interface: size validation, colours and alphas per vertex, the
 * tint flag, change notices, copying of vertices and bounds. The table-driven tests build a fresh
 * quad for each row, apply one change to it and compare the outcome, so no state passes between
 * rows and SCOPED_TRACE names the row that failed. Vertices are numbered top-left, top-right,
 * bottom-left, bottom-right, and many expectations rely on that order. The bounds tests place the
 * quad in a small display tree and compare with rectangles worked out by hand, within a tolerance,
 * while the other comparisons are exact.
 */
#include "velmora/display/Quad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "support/RectangleExpectations.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/RangeError.h"
#include "velmora/utils/Color.h"

namespace {

using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::native::geom::Matrix;
using velmora::native::geom::Point;
using velmora::native::geom::Rectangle;
using velmora::utils::Color;
using velmora::utils::VertexData;

// Rotations go through sine and cosine.
void expectRectNear(const Rectangle& r, const Rectangle& e) {
    // The tolerance is absolute. In floating point the cosine of a quarter turn is about 6e-17
    // instead of 0, so exact comparison would reject correct bounds.
    testsupport::expectRectNear(r, e, 1e-9);
}

// Counts the notices of changed vertex data.
class CountingQuad : public Quad {
public:
    using Quad::Quad;
    // Starts at 0 after the Quad constructor has run, and a virtual call made during that
    // constructor could not reach the override below. The count therefore covers only changes made
    // after construction.
    int changes = 0;

protected:
    void onVertexDataChanged() override { ++changes; }
};

TEST(QuadTest, ASizeOfZeroIsRefusedAndANegativeOneAccepted) {
    // Negative zero compares equal to 0.0, so it must be refused like a plain zero and not pass as
    // a negative size.
    for (auto [width, height] : {std::pair{0.0, 10.0}, {10.0, 0.0}, {-0.0, 5.0}}) {
        try {
            Quad(width, height);
            // Reached only if the constructor returned without throwing, which would otherwise let
            // the case pass unnoticed.
            ADD_FAILURE() << width << " x " << height;
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(), "Invalid size: width and height must not be zero");
        }
    }
    Quad quad(-10, 10);
    VertexData data(4);
    quad.copyVertexDataTo(data);
    Point corner;
    // Vertex 1 is the top-right corner, so it carries the width with its sign. Vertex 3 below
    // carries the height.
    data.getPosition(1, corner);
    EXPECT_EQ(corner.x, -10);
    data.getPosition(3, corner);
    EXPECT_EQ(corner.y, 10);
}

TEST(QuadTest, ANewQuadIsUniformlyColouredAndPremultipliedByDefault) {
    auto white = std::make_shared<Quad>(100, 50);
    EXPECT_EQ(white->qualifiedClassName(), "velmora.display::Quad");
    EXPECT_EQ(white->color(), Color::WHITE);
    EXPECT_FALSE(white->tinted());
    EXPECT_TRUE(white->premultipliedAlpha());

    // Opaque but not white: the colour alone is enough to set the tint flag.
    Quad red(100, 50, Color::RED, false);
    EXPECT_TRUE(red.tinted());
    EXPECT_FALSE(red.premultipliedAlpha());
    for (int vertex = 0; vertex < 4; ++vertex) {
        EXPECT_EQ(red.getVertexColor(vertex), Color::RED);
        EXPECT_EQ(red.getVertexAlpha(vertex), 1.0);
    }
}

// The flag is checked after sequences of setters, because each one must leave it right for the
// state it finds and not merely for the value it was given. The result can depend on which setter
// runs last.
TEST(QuadTest, TheTintFlagFollowsEachSetter) {
    struct Case {
        const char* label;
        // The colour the quad is built with, so a row can start out tinted (red) or untinted
        // (white).
        std::uint32_t color;
        std::function<void(Quad&)> change;
        bool tinted;
    };
    const Case cases[] = {
        {"white again on opaque vertices", Color::RED, [](Quad& q) { q.setColor(Color::WHITE); },
         false},
        {"white colour, object alpha 0.5", Color::WHITE,
         [](Quad& q) {
             q.setAlpha(0.5);
             // White on its own would clear the flag. It must stay set because this setter also
             // takes the object alpha into account.
             q.setColor(Color::WHITE);
         },
         true},
        // The vertex setters do not consult the object alpha.
        {"white vertex colour, object alpha 0.5", Color::WHITE,
         [](Quad& q) {
             q.setAlpha(0.5);
             q.setVertexColor(2, Color::WHITE);
         },
         false},
        {"object alpha 0.5", Color::WHITE, [](Quad& q) { q.setAlpha(0.5); }, true},
        {"object alpha back to 1", Color::WHITE,
         [](Quad& q) {
             q.setAlpha(0.5);
             q.setAlpha(1);
         },
         false},
        {"object alpha 2 on a white quad", Color::WHITE, [](Quad& q) { q.setAlpha(2); }, false},
        {"object alpha 2 on a red quad", Color::RED, [](Quad& q) { q.setAlpha(2); }, true},
        {"one green vertex", Color::WHITE, [](Quad& q) { q.setVertexColor(1, Color::LIME); }, true},
        {"vertex alpha 0", Color::WHITE, [](Quad& q) { q.setVertexAlpha(0, 0); }, true},
        {"vertex alpha back to 1", Color::WHITE,
         [](Quad& q) {
             q.setVertexAlpha(3, 0.5);
             q.setVertexAlpha(3, 1);
         },
         false},
        {"vertex alpha 1 beside a red vertex", Color::WHITE,
         [](Quad& q) {
             q.setVertexColor(0, Color::RED);
             // Vertex 3 is white and opaque after this call, yet the flag must stay set because
             // vertex 0 is red. Looking only at the vertex being written would give the wrong
             // answer.
             q.setVertexAlpha(3, 1);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto quad = std::make_shared<Quad>(10, 10, c.color);
        c.change(*quad);
        EXPECT_EQ(quad->tinted(), c.tinted);
    }
}

TEST(QuadTest, VertexColoursAndAlphasGoThroughTheVertexData) {
    auto quad = std::make_shared<Quad>(10, 10);
    quad->setVertexColor(1, Color::LIME);
    EXPECT_EQ(quad->color(), Color::WHITE);  // vertex 0's
    EXPECT_EQ(quad->getVertexColor(1), Color::LIME);

    // Premultiplied: alpha 0 is kept as 0.001, and a colour may read back one lower.
    quad->setVertexAlpha(0, 0);
    EXPECT_EQ(quad->getVertexAlpha(0), 0.001);
    quad->setVertexAlpha(2, 0.3);
    quad->setVertexColor(2, 0x070000);
    // Pins the exact loss, 7 read back as 6, so a change in how colours are rounded shows up here.
    EXPECT_EQ(quad->getVertexColor(2), 0x060000u);
    quad->setAlpha(0.25);
    EXPECT_EQ(quad->alpha(), 0.25);
    EXPECT_EQ(quad->getVertexAlpha(1), 1.0);  // the object alpha stays out of the vertices

    // Straight: the alpha is stored as given and the colour stays.
    Quad straight(10, 10, Color::OLIVE, false);
    straight.setVertexAlpha(1, 0);
    EXPECT_EQ(straight.getVertexAlpha(1), 0);
    EXPECT_EQ(straight.getVertexColor(1), Color::OLIVE);
    // Recolours all the vertices but must leave their alphas alone: vertex 1 still has alpha 0
    // afterwards.
    straight.setColor(Color::NAVY);
    EXPECT_EQ(straight.getVertexColor(3), Color::NAVY);
    EXPECT_EQ(straight.getVertexAlpha(1), 0);
}

TEST(QuadTest, EachChangeOfTheVerticesIsAnnouncedOnce) {
    struct Case {
        const char* label;
        std::function<void(Quad&)> change;
        // The object alpha row expects 0, since that value is kept outside the vertex data and
        // changing it alters no vertex.
        int notices;
    };
    const Case cases[] = {
        {"colour", [](Quad& q) { q.setColor(Color::RED); }, 1},
        {"vertex colour", [](Quad& q) { q.setVertexColor(1, Color::RED); }, 1},
        {"vertex alpha", [](Quad& q) { q.setVertexAlpha(1, 0.5); }, 1},
        {"object alpha", [](Quad& q) { q.setAlpha(0.5); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CountingQuad quad(10, 10);
        c.change(quad);
        EXPECT_EQ(quad.changes, c.notices);
    }
}

TEST(QuadTest, VertexIdsOutsideTheQuadAreRefusedWithNothingChanged) {
    // The ids sit just outside the valid range 0 to 3: -1 below it and 4 above it.
    const std::vector<std::pair<const char*, std::function<void(Quad&)>>> calls = {
        {"getVertexColor", [](Quad& q) { q.getVertexColor(4); }},
        {"setVertexColor", [](Quad& q) { q.setVertexColor(-1, Color::WHITE); }},
        {"getVertexAlpha", [](Quad& q) { q.getVertexAlpha(-1); }},
        {"setVertexAlpha", [](Quad& q) { q.setVertexAlpha(4, 1); }},
    };
    for (const auto& [label, call] : calls) {
        SCOPED_TRACE(label);
        // Red makes the tint flag true beforehand, so a refused setter that still wrote white or
        // recomputed the flag too early could be noticed.
        CountingQuad quad(10, 10, Color::RED);
        EXPECT_THROW(call(quad), velmora::native::RangeError);
        EXPECT_TRUE(quad.tinted());
        EXPECT_EQ(quad.changes, 0);
        EXPECT_EQ(quad.getVertexColor(0), Color::RED);
    }
}

TEST(QuadTest, VerticesAreCopiedIntoALargerStore) {
    Quad quad(100, 50, Color::RED, false);
    // Without premultiplication the red component stays 1 at alpha 0.5, as the last row of the
    // expected values shows.
    quad.setVertexAlpha(3, 0.5);
    // Room for three quads. Writing at vertex 8 fills vertices 8 to 11, exactly up to the end.
    VertexData target(12);
    quad.copyVertexDataTransformedTo(target, 8);
    const std::vector<double> expected = {
        0,   0,  1, 0, 0, 1,   0, 0,  // top-left
        100, 0,  1, 0, 0, 1,   0, 0,  // top-right
        0,   50, 1, 0, 0, 1,   0, 0,  // bottom-left
        100, 50, 1, 0, 0, 0.5, 0, 0,  // bottom-right
    };
    // Each vertex takes eight numbers: x, y, four colour components and two texture coordinates.
    // Vertex 8 therefore starts at 8 * 8 = 64, and the numbers before it must still equal those of
    // a new store.
    EXPECT_EQ(std::vector<double>(target.rawData().begin() + 64, target.rawData().end()), expected);
    EXPECT_EQ(std::vector<double>(target.rawData().begin(), target.rawData().begin() + 64),
              VertexData(8).rawData());

    // Doubles x, then moves by (5, 7). The bottom-right corner (100, 50) lands on (2 * 100 + 5, 50
    // + 7) = (205, 57).
    const Matrix move(2, 0, 0, 1, 5, 7);
    quad.copyVertexDataTransformedTo(target, 0, &move);
    Point corner;
    target.getPosition(3, corner);
    EXPECT_EQ(corner.x, 205);
    EXPECT_EQ(corner.y, 57);
    EXPECT_EQ(target.getAlpha(3), 0.5);

    // Vertex 5 is the top-right corner of this copy. Its x is 100 again, which shows that the
    // matrix above was applied to the copy and not to the quad's own vertices.
    quad.copyVertexDataTo(target, 4);
    target.getPosition(5, corner);
    EXPECT_EQ(corner.x, 100);

    // Four vertices from 9 would need 13 places, and the store has 12.
    EXPECT_THROW(quad.copyVertexDataTo(target, 9), velmora::native::RangeError);
    EXPECT_THROW(quad.copyVertexDataTransformedTo(target, -1, &move), velmora::native::RangeError);
}

// Names the target space by tag because the table of cases is built before the objects exist; the
// loop turns the tag into a pointer for each case.
enum class Space { Self, Parent, Topmost, Sibling };

TEST(QuadTest, BoundsInEveryTargetSpace) {
    const double sin03 = std::sin(0.3);
    const double cos03 = std::cos(0.3);
    struct Case {
        const char* label;
        double width, height;
        std::function<void(Quad&)> place;
        Space space;
        Rectangle expected;
    };
    const auto at = [](double x, double y, double scaleX = 1, double scaleY = 1) {
        // Captures by value, since the returned function runs after the parameters of the outer
        // call are gone.
        return [=](Quad& q) {
            q.setX(x);
            q.setY(y);
            q.setScaleX(scaleX);
            q.setScaleY(scaleY);
        };
    };
    // The quad lies in a parent at (5, 6) inside a root; the sibling space is a
    // root child at (100, 0) with scale 2.
    const Case cases[] = {
        {"own space, whatever the placement", 100, 50,
         [](Quad& q) {
             q.setX(10);
             q.setScaleX(2);
             q.setScaleY(2);
             q.setRotation(std::numbers::pi / 2);
         },
         Space::Self, Rectangle(0, 0, 100, 50)},
        {"parent, scaled", 100, 50, at(10, 20, 2, 2), Space::Parent, Rectangle(10, 20, 200, 100)},
        {"parent, mirrored", 100, 50, at(10, 20, -2, 2), Space::Parent,
         Rectangle(-190, 20, 200, 100)},
        {"parent, pivot", 100, 50,
         [&](Quad& q) {
             at(10, 20, 2, 2)(q);
             // The pivot is scaled with the quad: (50, 25) * 2 = (100, 50) is taken from the
             // position (10, 20), which gives the corner (-90, -30).
             q.setPivotX(50);
             q.setPivotY(25);
         },
         Space::Parent, Rectangle(-90, -30, 200, 100)},
        {"parent, quarter turn", 100, 50,
         [&](Quad& q) {
             at(10, 20)(q);
             // The turn takes (x, y) to (-y, x). The x range becomes -50 to 0 and the y range 0 to
             // 100, and the move by (10, 20) then gives -40 and 20.
             q.setRotation(std::numbers::pi / 2);
         },
         Space::Parent, Rectangle(-40, 20, 50, 100)},
        {"parent, skewed", 100, 50,
         [&](Quad& q) {
             at(10, 20)(q);
             // The skew takes (x, y) to (x - y * sin, y * cos). The bottom edge slides left by 50
             // * sin 0.3, about 14.8, which widens the box by as much, and the height shrinks to
             // about 47.8.
             q.setSkewX(0.3);
         },
         Space::Parent, Rectangle(10 - 50 * sin03, 20, 100 + 50 * sin03, 50 * cos03)},
        {"topmost ancestor", 100, 50, at(10, 20), Space::Topmost, Rectangle(15, 26, 100, 50)},
        {"sibling", 100, 50, at(10, 20), Space::Sibling, Rectangle(-42.5, 13, 50, 25)},
        // Negative sizes extend left and up; the bounds never have a negative size.
        {"negative size, own space", -100, -50, at(10, 20), Space::Self,
         Rectangle(-100, -50, 100, 50)},
        {"negative size, parent", -100, -50, at(10, 20, 2, 2), Space::Parent,
         Rectangle(-190, -80, 200, 100)},
        {"negative size, mirrored", -100, -50, at(10, 20, -1, 1), Space::Parent,
         Rectangle(10, -30, 100, 50)},
        {"negative width, topmost ancestor", -100, 50, at(10, 20), Space::Topmost,
         Rectangle(-85, 26, 100, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto root = std::make_shared<Sprite>();
        auto parent = std::make_shared<Sprite>();
        auto sibling = std::make_shared<Sprite>();
        auto quad = std::make_shared<Quad>(c.width, c.height);
        parent->setX(5);
        parent->setY(6);
        sibling->setX(100);
        sibling->setScaleX(2);
        sibling->setScaleY(2);
        root->addChild(parent);
        root->addChild(sibling);
        parent->addChild(quad);
        c.place(*quad);
        velmora::display::DisplayObject* space = nullptr;
        switch (c.space) {
            case Space::Self:
                space = quad.get();
                break;
            case Space::Parent:
                space = parent.get();
                break;
            case Space::Topmost:
                // A null target stands for the topmost ancestor, here the root, so the parent's
                // offset is added: 10 + 5 = 15 and 20 + 6 = 26.
                space = nullptr;
                break;
            case Space::Sibling:
                // From root coordinates the sibling's move and scale are undone: (15 - 100) / 2 =
                // -42.5 and 26 / 2 = 13, with the size halved to 50 x 25.
                space = sibling.get();
                break;
        }
        auto result = std::make_shared<Rectangle>();
        // Compares pointers: a rectangle passed in must itself be filled and returned. The call
        // without one, further down, must give the same bounds.
        EXPECT_EQ(quad->getBounds(space, result), result);
        expectRectNear(*result, c.expected);
        expectRectNear(*quad->getBounds(space), c.expected);
    }
}

TEST(QuadTest, A3DQuadOnAStageIsBoundedThroughTheCamera) {
    auto stage = std::make_shared<velmora::display::Stage>(400, 300);
    auto parent = std::make_shared<Sprite>();
    parent->setX(5);
    parent->setY(6);
    // The negative width makes the quad reach from x = -100 to 0, so its left edge on the stage is
    // 5 + 10 - 100 = -85.
    auto quad = std::make_shared<Quad>(-100, 50);
    quad->setX(10);
    quad->setY(20);
    quad->setIs3D(true);
    stage->addChild(parent);
    parent->addChild(quad);
    // In the plane z = 0 every point projects onto itself.
    expectRectNear(*quad->getBounds(stage.get()), Rectangle(-85, 26, 100, 50));
    // The stage is the topmost ancestor here, so null must give the same rectangle as naming the
    // stage.
    expectRectNear(*quad->getBounds(nullptr), Rectangle(-85, 26, 100, 50));
}

}  // namespace
