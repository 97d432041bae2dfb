/*
 * Tests a vertex store that keeps eight doubles per vertex in one flat array: x, y, red, green,
 * blue, alpha, u, v. Many checks look at that raw array, because the getters convert colours and
 * would hide how they are stored. The store has two modes, straight colours and colours
 * premultiplied by alpha, and much of the behaviour depends on which is set. Further tests cover
 * ranges given as a first vertex and a count, bounds, copying between and within stores, copies to
 * floats, and the text form.
 */
#include "velmora/utils/VertexData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/RectangleExpectations.h"
#include "velmora/geom/Matrix2D.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/utils/Color.h"

namespace {

using velmora::native::geom::Matrix;
using velmora::native::geom::Matrix3D;
using velmora::native::geom::Point;
using velmora::native::geom::Rectangle;
using velmora::native::geom::Vector3D;
using velmora::utils::Color;
using velmora::utils::VertexData;

// Compares with the tolerance of the shared helper, as bounds go through matrix and projection
// arithmetic.
void expectRect(const Rectangle& r, double x, double y, double width, double height) {
    testsupport::expectRectNear(r, Rectangle(x, y, width, height));
}

// Exact comparison works because the callers use values that a double holds without rounding.
void expectPoint(const Point& p, double x, double y) {
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
}

// Red, green, blue and alpha of a vertex as stored.
std::vector<double> storedColor(const VertexData& data, int vertexID) {
    const auto& raw = data.rawData();
    // The colour starts two places after the vertex, behind x and y: vertex 1 begins at 8 and its
    // red is at 10.
    const auto begin = raw.begin() + vertexID * 8 + 2;
    // An iterator is not a double, so the braces select the range constructor and copy the four
    // values.
    return {begin, begin + 4};
}

// Vertices at (0, 0), (10, -5), (4, 8), (-2, 3).
VertexData fourVertices() {
    // Vertex 0 is left at the origin, where new vertices start. Together the four span x from −2
    // to 10 and y from −5 to 8, the 12 × 13 box that the bounds tests expect.
    VertexData data(4);
    data.setPosition(1, 10, -5);
    data.setPosition(2, 4, 8);
    data.setPosition(3, -2, 3);
    return data;
}

TEST(VertexDataTest, NewVerticesAreBlackAndOpaqueAndResizingKeepsTheOldOnes) {
    VertexData data(2);
    EXPECT_FALSE(data.premultipliedAlpha());
    std::vector<double> expected(16, 0.0);
    // Places 5 and 13 are the alphas of the two vertices (0 · 8 + 5 and 1 · 8 + 5); the other
    // values start at 0.
    expected[5] = expected[13] = 1.0;
    EXPECT_EQ(data.rawData(), expected);

    data.setColorAndAlpha(1, Color::RED, 0.5);
    data.setTexCoords(1, 0.25, 0.75);
    data.setNumVertices(4);
    EXPECT_EQ(data.rawData().size(), 32u);
    EXPECT_EQ(storedColor(data, 1), (std::vector<double>{1, 0, 0, 0.5}));
    for (int vertex : {2, 3})
        EXPECT_EQ(storedColor(data, vertex), (std::vector<double>{0, 0, 0, 1}));
    // Shrinking cuts vertices off the end of the array, so the raw size follows the count: 1 · 8
    // values.
    data.setNumVertices(1);
    EXPECT_EQ(data.rawData().size(), 8u);
    EXPECT_EQ(data.numVertices(), 1);

    // A premultiplied store starts the same.
    EXPECT_EQ(VertexData(2, true).rawData(), expected);
}

TEST(VertexDataTest, ANegativeCountIsRefused) {
    EXPECT_THROW(VertexData(-1), velmora::native::RangeError);
    VertexData data(2);
    // The refusal has to come before the resize, since the count and the array are both expected
    // to be as they were.
    EXPECT_THROW(data.setNumVertices(-3), velmora::native::RangeError);
    EXPECT_EQ(data.numVertices(), 2);
    EXPECT_EQ(data.rawData().size(), 16u);
}

TEST(VertexDataTest, ColoursAreStoredAsFractionsTimesTheAlphaWhenPremultiplied) {
    struct Case {
        const char* label;
        bool premultiplied;
        std::uint32_t color;
        double alpha;
        std::vector<double> stored;  // red, green, blue, alpha
        std::uint32_t readBack;
    };
    // setColorAndAlpha limits alpha to 0.001..1 in both modes. The lower limit keeps a
    // premultiplied colour recoverable: OLIVE at alpha 0 is stored times 0.001 and can be divided
    // out again, while a factor of 0 would erase it. The stored values are compared exactly, so
    // the expectations are written as the same operations in the same order, such as 128 / 255.0 *
    // 0.5.
    const Case cases[] = {
        {"straight", false, Color::OLIVE, 0.5, {128 / 255.0, 128 / 255.0, 0, 0.5}, Color::OLIVE},
        {"premultiplied", true, 0xFF8000, 0.5, {0.5, 128 / 255.0 * 0.5, 0, 0.5}, 0xFF8000},
        {"alpha 0 stores 0.001",
         true,
         Color::OLIVE,
         0,
         {128 / 255.0 * 0.001, 128 / 255.0 * 0.001, 0, 0.001},
         Color::OLIVE},
        {"alpha 0 straight",
         false,
         Color::OLIVE,
         0,
         {128 / 255.0, 128 / 255.0, 0, 0.001},
         Color::OLIVE},
        {"alpha above 1", true, Color::WHITE, 1.5, {1, 1, 1, 1}, Color::WHITE},
        {"negative alpha", false, Color::WHITE, -1, {1, 1, 1, 0.001}, Color::WHITE},
        // Reading back truncates: 7 / 255 × 0.3 / 0.3 × 255 lies just below 7.
        {"truncated", true, 0x070000, 0.3, {7 / 255.0 * 0.3, 0, 0, 0.3}, 0x060000},
        {"bits above 23 ignored",
         false,
         0xAB123456,
         1,
         {0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1},
         0x123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VertexData data(2, c.premultiplied);
        data.setColorAndAlpha(1, c.color, c.alpha);
        EXPECT_EQ(storedColor(data, 1), c.stored);
        EXPECT_EQ(data.getColor(1), c.readBack);
        EXPECT_EQ(data.getAlpha(1), c.stored[3]);
        // Only vertex 1 was written; its neighbour must still be opaque black.
        EXPECT_EQ(storedColor(data, 0), (std::vector<double>{0, 0, 0, 1}));
    }
}

TEST(VertexDataTest, SettingAlphaFollowsTheMode) {
    // Straight: stored unchanged, without a clamp; the colour stays.
    VertexData straight(1);
    straight.setColor(0, Color::OLIVE);
    // Here a straight store takes 0 as it is, whereas setColorAndAlpha would have raised it to
    // 0.001.
    straight.setAlpha(0, 0);
    EXPECT_EQ(straight.getAlpha(0), 0);
    EXPECT_EQ(straight.getColor(0), Color::OLIVE);
    straight.setUniformAlpha(1.5);
    EXPECT_EQ(straight.getAlpha(0), 1.5);

    // Premultiplied: the colour is multiplied anew by the clamped alpha.
    VertexData premultiplied(2, true);
    premultiplied.setUniformColor(Color::RED);
    premultiplied.setUniformAlpha(0.5);
    EXPECT_EQ(storedColor(premultiplied, 1), (std::vector<double>{0.5, 0, 0, 0.5}));
    // The limit of 0.001 applies again in this mode, and red becomes 1 · 0.001. The colour is
    // recovered from the old pair first: 0.5 / 0.5 = 1.
    premultiplied.setAlpha(0, 0);
    EXPECT_EQ(storedColor(premultiplied, 0), (std::vector<double>{0.001, 0, 0, 0.001}));
    premultiplied.setColor(1, Color::BLUE);  // keeps the alpha 0.5
    EXPECT_EQ(storedColor(premultiplied, 1), (std::vector<double>{0, 0, 0.5, 0.5}));

    // A stored alpha of exactly 0 reads back as black.
    premultiplied.writableRawData()[8 + 5] = 0;
    // The zero was put in through the raw array, since the setters do not let alpha fall below
    // 0.001 in this mode. No colour can be divided out of it, so the result is a defined 0.
    EXPECT_EQ(premultiplied.getColor(1), 0u);
}

TEST(VertexDataTest, ScaleAlphaMultipliesARangeOfAlphas) {
    // A factor of 1 returns at once: re-storing this colour would change it (7 reads as 6).
    VertexData unchanged(1, true);
    unchanged.setColorAndAlpha(0, 0x070000, 0.3);
    const auto before = unchanged.rawData();
    unchanged.scaleAlpha(0, 1.0);
    EXPECT_EQ(unchanged.rawData(), before);

    struct Case {
        const char* label;
        bool premultiplied;
        int vertexID, count;
        double factor;
        std::vector<double> alphas;
    };
    // A count of −1 means up to the last vertex, and a count that runs too far is cut: starting at
    // 2 of 3 vertices, 5 becomes 1. A start equal to the number of vertices is a valid empty
    // range. Only the premultiplied mode limits the product, so doubling gives 2 in the straight
    // store and 1 in the other.
    const Case cases[] = {
        {"straight may exceed 1", false, 0, 1, 2.0, {2, 1, 1}},
        {"to the end", false, 1, -1, 0.5, {1, 0.5, 0.5}},
        {"cut at the end", false, 2, 5, 0.5, {1, 1, 0.5}},
        {"empty range", false, 3, -1, 0.5, {1, 1, 1}},
        {"premultiplied clamps", true, 0, 3, 2.0, {1, 1, 1}},
        {"premultiplied", true, 1, 1, 0.5, {1, 0.5, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VertexData data(3, c.premultiplied);
        data.setUniformColor(Color::WHITE);
        // The factor stands before the count, unlike the order in the table.
        data.scaleAlpha(c.vertexID, c.factor, c.count);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(data.getAlpha(i), c.alphas[i]) << i;
            // Premultiplied colours follow the alpha, straight ones stay.
            const double channel = c.premultiplied ? c.alphas[i] : 1.0;
            // The vertices are white, so the stored red equals the alpha itself in the
            // premultiplied mode.
            EXPECT_EQ(storedColor(data, i)[0], channel) << i;
        }
    }
}

TEST(VertexDataTest, SwitchingTheModeConvertsTheStoredColours) {
    VertexData data(2);
    data.setColorAndAlpha(0, Color::WHITE, 0.5);
    data.setAlpha(1, 0);  // straight: stored as 0
    data.setColor(1, Color::RED);

    data.setPremultipliedAlpha(true);
    EXPECT_TRUE(data.premultipliedAlpha());
    EXPECT_EQ(storedColor(data, 0), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
    // The conversion multiplies by the alpha as stored, without raising it to 0.001, so red at
    // alpha 0 turns into 0.
    EXPECT_EQ(storedColor(data, 1), (std::vector<double>{0, 0, 0, 0}));
    const auto converted = data.rawData();
    // Setting the mode it already has must not convert again; a second multiplication would turn
    // 0.5 into 0.25.
    data.setPremultipliedAlpha(true);
    EXPECT_EQ(data.rawData(), converted);

    data.setPremultipliedAlpha(false);
    // Dividing by the alpha brings white back: 0.5 / 0.5 = 1.
    EXPECT_EQ(storedColor(data, 0), (std::vector<double>{1, 1, 1, 0.5}));
    EXPECT_EQ(storedColor(data, 1), (std::vector<double>{0, 0, 0, 0}));  // a lost colour stays lost

    // With false as the second argument only the mode changes and the numbers stay. A conversion
    // would have stored 0.5 for the three colour values.
    data.setPremultipliedAlpha(true, false);
    EXPECT_TRUE(data.premultipliedAlpha());
    EXPECT_EQ(storedColor(data, 0), (std::vector<double>{1, 1, 1, 0.5}));
}

TEST(VertexDataTest, TintedWhenAnyStoredColourOrAlphaIsNotOne) {
    struct Case {
        const char* label;
        bool premultiplied;
        std::function<void(VertexData&)> change;
        bool tinted;
    };
    const Case cases[] = {
        {"opaque white", false, [](VertexData&) {}, false},
        {"empty", false, [](VertexData& d) { d.setNumVertices(0); }, false},
        {"one red vertex", false, [](VertexData& d) { d.setColor(2, Color::RED); }, true},
        {"straight half alpha", false, [](VertexData& d) { d.setAlpha(1, 0.5); }, true},
        {"premultiplied white half alpha", true, [](VertexData& d) { d.setAlpha(0, 0.5); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VertexData data(3, c.premultiplied);
        // New vertices are black, which already counts as tinted, so they are made white before
        // the change under test.
        data.setUniformColor(Color::WHITE);
        c.change(data);
        EXPECT_EQ(data.tinted(), c.tinted);
    }
}

TEST(VertexDataTest, PositionsAndTextureCoordinatesAreStoredAndMoved) {
    VertexData data(4);
    data.setPosition(2, 3, 4);
    // (3 + 10, 4 − 1) gives the (13, 3) read back below.
    data.translateVertex(2, 10, -1);
    data.setTexCoords(2, 0.25, 0.5);
    Point point;
    data.getPosition(2, point);
    expectPoint(point, 13, 3);
    data.getTexCoords(2, point);
    expectPoint(point, 0.25, 0.5);
    EXPECT_EQ(data.rawData()[2 * 8 + 6], 0.25);

    // Scale by (2, 3), move by (10, 20), on vertices 1 and 2 only.
    data.setPosition(1, 1, 1);
    // The count comes last. Vertex 1 goes from (1, 1) to (2 · 1 + 10, 3 · 1 + 20) = (12, 23), and
    // vertex 2 from (13, 3) to (2 · 13 + 10, 3 · 3 + 20) = (36, 29). Texture coordinates are no
    // part of the transformation.
    data.transformVertex(1, Matrix(2, 0, 0, 3, 10, 20), 2);
    data.getPosition(1, point);
    expectPoint(point, 12, 23);
    data.getPosition(2, point);
    expectPoint(point, 36, 29);
    data.getTexCoords(2, point);
    expectPoint(point, 0.25, 0.5);
    data.getPosition(3, point);
    expectPoint(point, 0, 0);
    // A count of 0 is accepted even though vertex 9 does not exist.
    data.transformVertex(9, Matrix(2, 0, 0, 3, 10, 20), 0);  // nothing to transform
}

TEST(VertexDataTest, IndicesOutsideTheStoreAreRefusedWithNothingChanged) {
    const Matrix shift(1, 0, 0, 1, 5, 5);
    // The store has vertices 0 to 3. Single-vertex calls are refused from index 4 on, but range
    // calls such as scaleAlpha, clone and copyTo are tried with 5, because a start of 4 is an
    // empty range. Where a range begins inside and ends outside, as with transformVertex at 3 for
    // two vertices, the whole range must be checked before the first write, or vertex 3 would
    // already have moved.
    std::vector<std::pair<const char*, std::function<void(VertexData&)>>> calls = {
        {"setPosition", [](VertexData& d) { d.setPosition(4, 1, 1); }},
        {"getPosition",
         [](VertexData& d) {
             Point p;
             d.getPosition(-1, p);
         }},
        {"setColorAndAlpha", [](VertexData& d) { d.setColorAndAlpha(4, 0, 0.5); }},
        {"setColor", [](VertexData& d) { d.setColor(-1, 0); }},
        {"getColor", [](VertexData& d) { d.getColor(4); }},
        {"setAlpha", [](VertexData& d) { d.setAlpha(4, 0.5); }},
        {"getAlpha", [](VertexData& d) { d.getAlpha(-1); }},
        {"setTexCoords", [](VertexData& d) { d.setTexCoords(4, 1, 1); }},
        {"getTexCoords",
         [](VertexData& d) {
             Point p;
             d.getTexCoords(4, p);
         }},
        {"translateVertex", [](VertexData& d) { d.translateVertex(-1, 1, 1); }},
        {"transformVertex past the end", [&](VertexData& d) { d.transformVertex(3, shift, 2); }},
        {"transformVertex before the start",
         [&](VertexData& d) { d.transformVertex(-1, shift, 2); }},
        {"scaleAlpha", [](VertexData& d) { d.scaleAlpha(5, 0.5); }},
        {"getBounds", [](VertexData& d) { d.getBounds(nullptr, -1); }},
        {"clone", [](VertexData& d) { d.clone(5); }},
        {"copyTo from", [](VertexData& d) { d.copyTo(d, 0, 5); }},
        {"copyTo into", [](VertexData& d) { d.copyTo(d, 3, 0, 2); }},
        {"copyTo into a smaller store",
         [](VertexData& d) {
             // The source range is valid here; it is the target, with room for two of the four
             // vertices, that causes the refusal.
             VertexData small(2);
             d.copyTo(small);
         }},
        {"copyTo before the target", [](VertexData& d) { d.copyTo(d, -1, 0, 1); }},
    };
    for (const auto& [label, call] : calls) {
        SCOPED_TRACE(label);
        // Each call gets a new store, so a change made by one cannot affect the next.
        auto data = fourVertices();
        data.setUniformAlpha(0.5);
        const auto before = data.rawData();
        EXPECT_THROW(call(data), velmora::native::RangeError);
        EXPECT_EQ(data.rawData(), before);
    }
}

TEST(VertexDataTest, BoundsSurroundARangeOfPositions) {
    const Matrix move(1, 0, 0, 1, 5, 7);
    const Matrix quarterTurn(0, 1, -1, 0, 0, 0);  // (x, y) -> (-y, x)
    struct Case {
        const char* label;
        const Matrix* matrix;
        int vertexID, count;
        Rectangle expected;
    };
    // The quarter turn sends the four vertices to (0, 0), (5, 10), (−8, 4) and (−3, −2), so the
    // box runs from −8 to 5 and from −2 to 10. An empty range is treated as the single point (0,
    // 0), which the matrix then moves, hence (5, 7) with no size.
    const Case cases[] = {
        {"all", nullptr, 0, -1, Rectangle(-2, -5, 12, 13)},
        {"vertices 1 and 2", nullptr, 1, 2, Rectangle(4, -5, 6, 13)},
        {"cut at the end", nullptr, 3, 5, Rectangle(-2, 3, 0, 0)},
        {"empty range", nullptr, 4, -1, Rectangle(0, 0, 0, 0)},
        {"moved", &move, 0, -1, Rectangle(3, 2, 12, 13)},
        {"empty range, moved: the image of the origin", &move, 4, -1, Rectangle(5, 7, 0, 0)},
        {"quarter turn", &quarterTurn, 0, -1, Rectangle(-8, -2, 13, 12)},
    };
    const auto data = fourVertices();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Old values in the result must not leak into the bounds; leftovers would show in the
        // empty-range rows.
        Rectangle result(1, 2, 3, 4);
        // The addresses are compared to show that the returned reference is the caller's own
        // rectangle.
        EXPECT_EQ(&data.getBounds(c.matrix, c.vertexID, c.count, result), &result);
        expectRect(result, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
    // The shared_ptr form writes into the given rectangle, or into a new one.
    auto given = std::make_shared<Rectangle>();
    EXPECT_EQ(data.getBounds(nullptr, 0, -1, given), given);
    expectRect(*data.getBounds(), -2, -5, 12, 13);
    expectRect(*VertexData(0).getBounds(), 0, 0, 0, 0);
    expectRect(*VertexData(0).getBounds(&move), 5, 7, 0, 0);
}

TEST(VertexDataTest, ProjectedBoundsSeeTheVerticesFromTheCamera) {
    const auto data = fourVertices();
    // The camera lies 10 in front of the plane z = 0, onto which the points are projected along
    // the line of sight.
    const Vector3D camera(0, 0, -10);
    // Points of the plane z = 0 project onto themselves.
    auto flat = data.getBoundsProjected(nullptr, &camera);
    expectRect(*flat, -2, -5, 12, 13);

    // Moved 10 away from the plane, as far as the camera is in front of it:
    // every coordinate is halved.
    Matrix3D away;
    away.appendTranslation(0, 0, 10);
    Rectangle result;
    data.getBoundsProjected(&away, &camera, 0, -1, result);
    expectRect(result, -1, -2.5, 6, 6.5);
    // A single vertex gives a box without size: (10, −5) halved is (5, −2.5).
    data.getBoundsProjected(&away, &camera, 1, 1, result);
    expectRect(result, 5, -2.5, 0, 0);

    // An empty range projects the origin.
    Matrix3D moved;
    moved.appendTranslation(5, 7, 10);
    // The origin is moved to (5, 7, 10) first, and the projection then halves x and y to (2.5,
    // 3.5).
    data.getBoundsProjected(&moved, &camera, 4, -1, result);
    expectRect(result, 2.5, 3.5, 0, 0);

    try {
        // The camera is required even when there is no vertex to project.
        VertexData(0).getBoundsProjected(nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_EQ(e.message(), "camPos must not be null");
    }
}

TEST(VertexDataTest, CopyingMovesStoredValuesIntoTheTargetsRoom) {
    VertexData source(2);
    source.setPosition(1, 3, 4);
    source.setColorAndAlpha(1, Color::RED, 0.5);
    source.setTexCoords(1, 0.25, 0.75);
    VertexData target(4, true);

    const Matrix move(1, 0, 0, 1, 5, 7);
    // The values are copied as stored: red stays 1 beside alpha 0.5 although the target is
    // premultiplied, and the target keeps its own mode. Only the position passes through the
    // matrix, so (3, 4) becomes (8, 11). The target does not grow; the two vertices fill its
    // places 2 and 3.
    source.copyTransformedTo(target, 2, &move);
    EXPECT_EQ(target.numVertices(), 4);
    EXPECT_TRUE(target.premultipliedAlpha());
    EXPECT_EQ(std::vector<double>(target.rawData().begin() + 16, target.rawData().end()),
              (std::vector<double>{5, 7, 0, 0, 0, 1, 0, 0, 8, 11, 1, 0, 0, 0.5, 0.25, 0.75}));
    // The vertices in front of the target position must still look like new ones.
    EXPECT_EQ(std::vector<double>(target.rawData().begin(), target.rawData().begin() + 16),
              VertexData(2).rawData());

    // Without a count the copy runs from source vertex 1 to the end, which is one vertex.
    source.copyTo(target, 0, 1);
    EXPECT_EQ(std::vector<double>(target.rawData().begin(), target.rawData().begin() + 8),
              (std::vector<double>{3, 4, 1, 0, 0, 0.5, 0.25, 0.75}));
}

TEST(VertexDataTest, CopyingWithinOneStoreReadsTheSourceBeforeItIsOverwritten) {
    const Matrix move(1, 0, 0, 1, 10, 0);
    struct Case {
        const char* label;
        int target, source, count;
        const Matrix* matrix;
        std::vector<double> xs;
    };
    // In the forward rows the target overlaps vertices still to be read. Copying upwards one by
    // one would repeat the first: with the shift, 0, 10, 20, 30 instead of 0, 10, 11, 12. In the
    // backward rows it is copying downwards that would do the damage.
    const Case cases[] = {
        {"forward", 1, 0, 3, nullptr, {0, 0, 1, 2}},
        {"backward", 0, 1, 3, nullptr, {1, 2, 3, 3}},
        {"forward transformed", 1, 0, 3, &move, {0, 10, 11, 12}},
        {"behind, apart", 2, 0, 2, &move, {0, 1, 10, 11}},
        {"backward transformed", 0, 1, 3, &move, {11, 12, 13, 3}},
        {"onto itself", 0, 0, 4, &move, {10, 11, 12, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VertexData data(4);
        for (int i = 0; i < 4; ++i) {
            data.setPosition(i, i, 0);
            // u repeats the vertex number and is not changed by the matrix, so it tells which
            // source vertex ended up in a place.
            data.setTexCoords(i, i, 0);
        }
        data.copyTransformedTo(data, c.target, c.matrix, c.source, c.count);
        Point p;
        for (int i = 0; i < 4; ++i) {
            data.getPosition(i, p);
            EXPECT_EQ(p.x, c.xs[i]) << i;
            data.getTexCoords(i, p);
            // An x of 10 or more belongs to a shifted vertex; taking 10 off gives the source
            // number that u should show.
            EXPECT_EQ(p.x, c.xs[i] >= 10 ? c.xs[i] - 10 : c.xs[i]) << i;
        }
    }
}

TEST(VertexDataTest, TransformedCopyWritesEachValueAlsoAsFloat) {
    VertexData source(2);
    source.setPosition(0, 0.1, 2);
    source.setPosition(1, 3, 4);
    source.setColorAndAlpha(1, Color::RED, 0.3);
    source.setTexCoords(1, 0.25, 0.7);
    VertexData target(3);
    // Room for three vertices of eight floats, filled with −1 so that a write outside the range is
    // noticed.
    std::vector<float> floats(24, -1.0f);

    // x' = 2x + 1, y' = y + 0.5; the target's first vertex stays as it was.
    source.copyTransformedTo(target, 1, velmora::geom::Matrix2D{2, 0, 0, 1, 1, 0.5}, 0, 2, floats);
    const std::vector<double> expected{1.2, 2.5, 0, 0, 0, 1, 0, 0, 7, 4.5, 1, 0, 0, 0.3, 0.25, 0.7};
    // The loop below reads up to place 8 + 15 = 23, so a wrong size has to end the test here.
    ASSERT_EQ(target.rawData().size(), 24u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(target.rawData()[8 + i], expected[i]) << i;
        // The float must be the stored double narrowed, so it is compared with the target and not
        // with the expected literal, which may differ in the last digit.
        EXPECT_EQ(floats[8 + i], static_cast<float>(target.rawData()[8 + i])) << i;
    }
    EXPECT_EQ(std::vector<float>(floats.begin(), floats.begin() + 8), std::vector<float>(8, -1.0f));

    // Writing two vertices from vertex 1 on ends at 3 · 8 = 24 floats, so 20 are too few.
    std::vector<float> tooShort(20);
    EXPECT_THROW(source.copyTransformedTo(target, 1, velmora::geom::Matrix2D{}, 0, 2, tooShort),
                 velmora::native::RangeError);

    // The floats-only form writes the same floats and no store.
    std::vector<float> only(24, -1.0f);
    source.copyTransformedToFloats(only, 1, velmora::geom::Matrix2D{2, 0, 0, 1, 1, 0.5}, 0, 2);
    EXPECT_EQ(only, floats);
    const std::vector<double> sourceBefore = source.rawData();
    EXPECT_THROW(source.copyTransformedToFloats(tooShort, 1, velmora::geom::Matrix2D{}, 0, 2),
                 velmora::native::RangeError);
    EXPECT_THROW(source.copyTransformedToFloats(only, -1, velmora::geom::Matrix2D{}, 0, 2),
                 velmora::native::RangeError);
    EXPECT_EQ(source.rawData(), sourceBefore);

    // The quad form: the first four vertices, as the range form writes them.
    VertexData quad(4);
    // Position, colour and alpha differ from vertex to vertex, so swapped vertices or channels
    // cannot cancel out in the comparison.
    for (std::int32_t i = 0; i < 4; ++i) {
        quad.setPosition(i, i * 1.5, -i);
        quad.setColorAndAlpha(i, Color::RED >> i, 0.25 * (i + 1));
    }
    // A quarter turn followed by a shift sends (x, y) to (3 − y, 4 + x); vertex 1 at (1.5, −1)
    // lands on (4, 5.5).
    const velmora::geom::Matrix2D turned{0, 1, -1, 0, 3, 4};
    std::vector<float> byRange(40, -1.0f), byQuad(40, -1.0f);
    quad.copyTransformedToFloats(byRange, 1, turned, 0, 4);
    quad.copyQuadTransformedToFloats(byQuad, 1, turned);
    // Five vertices fit into the buffers and four are written from vertex 1 on, so equality also
    // covers the untouched first eight floats.
    EXPECT_EQ(byQuad, byRange);
    // This form needs four vertices to read, and the source has two.
    EXPECT_THROW(source.copyQuadTransformedToFloats(byQuad, 0, turned),
                 velmora::native::RangeError);
    // Starting at vertex 2, four vertices would need 48 floats where there are 40.
    EXPECT_THROW(quad.copyQuadTransformedToFloats(byQuad, 2, turned), velmora::native::RangeError);
}

TEST(VertexDataTest, AppendAddsVerticesAndAStoreMayAppendItself) {
    VertexData data(1, true);
    data.setPosition(0, 1, 2);
    VertexData other(2);
    other.setColorAndAlpha(1, Color::RED, 0.5);
    data.append(other);
    EXPECT_EQ(data.numVertices(), 3);
    EXPECT_TRUE(data.premultipliedAlpha());
    EXPECT_EQ(storedColor(data, 2), (std::vector<double>{1, 0, 0, 0.5}));  // as stored there

    // The source is the array that is growing. Its old length has to be fixed beforehand, and
    // iterators into it would not survive a reallocation.
    data.append(data);
    EXPECT_EQ(data.numVertices(), 6);
    ASSERT_EQ(data.rawData().size(), 48u);
    // Three vertices make 24 values, so the second half has to repeat the first.
    EXPECT_EQ(std::vector<double>(data.rawData().begin(), data.rawData().begin() + 24),
              std::vector<double>(data.rawData().begin() + 24, data.rawData().end()));
    // This would throw a RangeError if the vertex count had not grown along with the array.
    data.setPosition(5, 0, 0);  // the new vertices are part of the store
}

TEST(VertexDataTest, CloneCopiesARangeAndTheMode) {
    auto data = fourVertices();
    data.setPremultipliedAlpha(true);
    data.setColorAndAlpha(2, Color::BLUE, 0.5);
    // Vertices 1 and 2 are the values from 8 up to 24 in the source. They are taken over as
    // stored, together with the mode, so that they keep their meaning.
    auto part = data.clone(1, 2);
    EXPECT_TRUE(part->premultipliedAlpha());
    EXPECT_EQ(part->numVertices(), 2);
    EXPECT_EQ(part->rawData(),
              std::vector<double>(data.rawData().begin() + 8, data.rawData().begin() + 24));
    EXPECT_EQ(data.clone()->rawData(), data.rawData());
    // The count is cut to what is left, and a start at the very end gives an empty store instead
    // of an error.
    EXPECT_EQ(data.clone(3, 9)->numVertices(), 1);
    EXPECT_EQ(data.clone(4)->numVertices(), 0);
    part->setPosition(0, 99, 99);  // a copy, not a view
    EXPECT_EQ(data.rawData()[8], 10);
}

TEST(VertexDataTest, TextFormListsEveryVertex) {
    VertexData one(1);
    one.setPosition(0, 10, 20);
    one.setUniformColor(Color::WHITE);
    one.setTexCoords(0, 0.5, 1);
    // Positions have one decimal, alpha two and texture coordinates four; the colour is lower-case
    // hexadecimal.
    EXPECT_EQ(one.toString(),
              "[VertexData \n"
              "  [Vertex 0: x=10.0, y=20.0, rgb=ffffff, a=1.00, u=0.5000, v=1.0000]\n"
              "]");

    // Exact halves round away from zero; the colour has no leading zeros.
    VertexData two(2, true);
    // These values are exact in binary, so they are true ties: 0.25 gives 0.3, 0.125 gives 0.13
    // and 0.03125 gives 0.0313. Formatting that rounds ties to even would print 0.2, 0.12 and
    // 0.0312.
    two.setPosition(1, 0.25, -0.25);
    two.setColorAndAlpha(1, 0x00FF00, 0.125);
    // A negative zero has to be printed without its sign.
    two.setTexCoords(1, 0.03125, -0.0);
    EXPECT_EQ(two.toString(),
              "[VertexData \n"
              "  [Vertex 0: x=0.0, y=0.0, rgb=0, a=1.00, u=0.0000, v=0.0000],\n"
              "  [Vertex 1: x=0.3, y=-0.3, rgb=ff00, a=0.13, u=0.0313, v=0.0000]\n"
              "]");
    // With no vertices the line break after the opening remains, and no second one is added.
    EXPECT_EQ(VertexData(0).toString(), "[VertexData \n]");
}

}  // namespace
