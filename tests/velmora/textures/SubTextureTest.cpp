/*
 * Checks a sub-texture by arithmetic alone, with no GPU context: the fake parent supplies a size
 * and a disposal counter, and coordinates pass through adjustTexCoords as plain numbers. The tests
 * follow a coordinate pair from the region into the parent, turned and nested, then the choice of
 * pairs by start, stride and count, the shift of a quad's corners by a frame, and last the
 * ownership of the parent. Refused calls are followed by a comparison of the data, which must be
 * unchanged.
 */
#include "velmora/textures/SubTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Log.h"
#include "velmora/native/RangeError.h"
#include "velmora/utils/VertexData.h"

namespace {

using velmora::native::geom::Rectangle;
using velmora::textures::SubTexture;
using velmora::textures::Texture;
using velmora::utils::VertexData;

// A parent of a given size in points that counts its disposals.
class SizedTexture : public Texture {
public:
    SizedTexture(double width, double height) : mWidth(width), mHeight(height) {}
    double width() const override { return mWidth; }
    double height() const override { return mHeight; }
    void dispose() override { ++disposals; }
    int disposals = 0;

private:
    double mWidth;
    double mHeight;
};

std::shared_ptr<Rectangle> rect(double x, double y, double w, double h) {
    return std::make_shared<Rectangle>(x, y, w, h);
}

// The pairs of coordinates, mapped.
std::vector<double> mapped(Texture& texture, std::vector<double> coords) {
    // The list was taken by value, so the caller's own coordinates stay as they were while this
    // copy is changed in place.
    texture.adjustTexCoords(coords);
    return coords;
}

void expectPairs(const std::vector<double>& actual, const std::vector<double>& expected) {
    // Without this stop a shorter expected list would be read past its end in the loop. It leaves
    // this helper, not the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "value " << i;
    }
}

TEST(SubTextureTest, TheBaseAnswersAsAnEmptyTexture) {
    // Overriding nothing, this class compiles because Texture has no pure virtual method, and its
    // answers are the defaults.
    class Plain : public Texture {};
    Plain plain;
    EXPECT_EQ(plain.width() + plain.height() + plain.nativeWidth() + plain.nativeHeight(), 0);
    EXPECT_EQ(plain.scale(), 1.0);
    EXPECT_EQ(plain.format(), "bgra");
    EXPECT_EQ(plain.frame(), nullptr);
    EXPECT_EQ(plain.base(), nullptr);
    EXPECT_EQ(plain.root(), nullptr);
    EXPECT_FALSE(plain.repeat() || plain.mipMapping() || plain.premultipliedAlpha());
    std::vector<double> coords{0.5, 0.5};
    plain.adjustTexCoords(coords);
    EXPECT_EQ(coords, (std::vector<double>{0.5, 0.5}));
}

TEST(SubTextureTest, MapsRegionsIntoTheParent) {
    const auto parent = std::make_shared<SizedTexture>(128, 64);

    SubTexture region(parent, rect(32, 16, 64, 32));
    EXPECT_EQ(region.width(), 64);
    EXPECT_EQ(region.height(), 32);
    // Region over parent size: x runs from 32/128 = 0.25 to 96/128 = 0.75, y from 16/64 = 0.25 to
    // 48/64 = 0.75.
    expectPairs(mapped(region, {0, 0, 1, 1}), {0.25, 0.25, 0.75, 0.75});
    const auto clipping = region.clipping();
    EXPECT_EQ(clipping->toString(), "(x=0.25, y=0.25, w=0.5, h=0.5)");

    // Turned: the sub-texture's top-left corner is the region's top-right,
    // its top edge runs down the region's right edge.
    SubTexture rotated(parent, rect(32, 16, 64, 32), false, nullptr, true);
    EXPECT_EQ(rotated.width(), 32);
    EXPECT_EQ(rotated.height(), 64);
    expectPairs(mapped(rotated, {0, 0, 1, 0, 0, 1, 1, 1}),
                {0.75, 0.25, 0.75, 0.75, 0.25, 0.25, 0.25, 0.75});
    // The clipping is the same box as for the unturned region; turning changes which corner a
    // coordinate reaches, not the area covered.
    const auto turnedClip = rotated.clipping();
    EXPECT_NEAR(turnedClip->x, 0.25, 1e-12);
    EXPECT_NEAR(turnedClip->width, 0.5, 1e-12);

    // Nested: the inner region's matrix first, then the outer one's. The
    // right half of the region above is (64, 16, 32, 32) in the parent.
    const auto outer = std::make_shared<SubTexture>(parent, rect(32, 16, 64, 32));
    SubTexture inner(outer, rect(32, 0, 32, 32));
    // For x, the inner matrix turns 0 into 0.5 and the outer one turns that into 0.25 + 0.5 × 0.5
    // = 0.5. In the wrong order 0 would end at 0.625.
    expectPairs(mapped(inner, {0, 0, 1, 1}), {0.5, 0.25, 0.75, 0.75});
    EXPECT_EQ(inner.root(), nullptr);  // the sized parent is no concrete texture

    // No region: the whole parent through the identity.
    SubTexture whole(parent);
    EXPECT_EQ(whole.region()->toString(), "(x=0, y=0, w=128, h=64)");
    EXPECT_EQ(whole.transformationMatrix()->toString(), velmora::native::geom::Matrix().toString());
    expectPairs(mapped(whole, {0.3, 0.7}), {0.3, 0.7});
}

TEST(SubTextureTest, CountsPairsByStride) {
    // The region is a quarter of the parent, so a mapped 1.0 becomes 0.5 and the values that were
    // touched stand out.
    SubTexture half(std::make_shared<SizedTexture>(2, 2), rect(0, 0, 1, 1));
    struct Case {
        std::size_t length;
        int start, stride, count;
        std::vector<std::size_t> mappedIndices;
    };
    // The stride is the number of values skipped between pairs, so one step is stride + 2: from 6
    // with stride 6 the pairs begin at 6, 14, 22 and 30. A count of -1 takes as many whole pairs
    // as fit.
    const Case cases[] = {
        {8, 0, 0, -1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {32, 6, 6, -1, {6, 7, 14, 15, 22, 23, 30, 31}},  // a quad's vertex data
        {32, 6, 6, 2, {6, 7, 14, 15}},
        {9, 0, 0, -1, {0, 1, 2, 3, 4, 5, 6, 7}},  // a lone last value is no pair
        {8, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> values(c.length, 1.0);
        half.adjustTexCoords(values, c.start, c.stride, c.count);
        std::vector<double> expected(c.length, 1.0);
        for (std::size_t i : c.mappedIndices)
            expected[i] = 0.5;
        EXPECT_EQ(values, expected) << c.length << " values from " << c.start;
    }

    // Pairs past the end, and a stride that would not advance, change nothing.
    std::vector<double> values(8, 1.0);
    // Five pairs need ten values and there are eight; below, a pair at 7 would need index 8, and a
    // stride of -2 makes the step 0.
    EXPECT_THROW(half.adjustTexCoords(values, 0, 0, 5), velmora::native::RangeError);
    EXPECT_THROW(half.adjustTexCoords(values, 7, 0, 1), velmora::native::RangeError);
    EXPECT_THROW(half.adjustTexCoords(values, -2, 0, 1), velmora::native::RangeError);
    EXPECT_THROW(half.adjustTexCoords(values, 0, -2, -1), velmora::native::ArgumentError);
    EXPECT_EQ(values, std::vector<double>(8, 1.0));
}

TEST(SubTextureTest, FramesMoveTheCornersOfQuadsOnly) {
    const auto parent = std::make_shared<SizedTexture>(128, 64);
    velmora::native::LogCapture log;
    // The frame leaves 5 points on each side of the 64 x 32 region: 5 + 64 + 5 = 74 and 5 + 32 + 5
    // = 42.
    SubTexture framed(parent, rect(0, 0, 64, 32), false, rect(-5, -5, 74, 42));
    EXPECT_TRUE(log.entries().empty());

    VertexData data(4);
    const double corners[4][2] = {{0, 0}, {74, 0}, {0, 42}, {74, 42}};
    for (int i = 0; i < 4; ++i)
        data.setPosition(i, corners[i][0], corners[i][1]);
    framed.adjustVertexData(data, 0, 4);
    // Each corner moves inwards by the margin: 0 becomes 5, 74 becomes 69 and 42 becomes 37, which
    // leaves a quad of the region's 64 x 32.
    const double moved[4][2] = {{5, 5}, {69, 5}, {5, 37}, {69, 37}};
    velmora::native::geom::Point position;
    for (int i = 0; i < 4; ++i) {
        data.getPosition(i, position);
        EXPECT_EQ(position.x, moved[i][0]) << "vertex " << i;
        EXPECT_EQ(position.y, moved[i][1]) << "vertex " << i;
    }

    // A count other than 4 is refused before the coordinates are mapped.
    VertexData six(6);
    // The region starts at 0, 0, so zero coordinates would map to themselves; (1, 1) would become
    // (0.5, 0.5) and show up in the raw data.
    six.setTexCoords(0, 1, 1);
    const auto before = six.rawData();
    EXPECT_THROW(framed.adjustVertexData(six, 0, 6), velmora::native::ArgumentError);
    EXPECT_EQ(six.rawData(), before);
    // So are vertices outside the data.
    VertexData four(4);
    // The count of 4 suits the frame, so it is the range that fails: vertices 1 to 4 are asked for
    // and the last index is 3.
    EXPECT_THROW(framed.adjustVertexData(four, 1, 4), velmora::native::RangeError);
    EXPECT_EQ(four.rawData(), VertexData(4).rawData());

    // A frame inside the region is logged, and the sub-texture works.
    SubTexture inside(parent, rect(0, 0, 64, 32), false, rect(5, 0, 64, 32));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0],
              "[Velmora] Warning: frames inside the texture's region are unsupported.");
    expectPairs(mapped(inside, {1, 1}), {0.5, 0.5});
}

TEST(SubTextureTest, DisposesOnlyAnOwnedParent) {
    const auto parent = std::make_shared<SizedTexture>(8, 8);
    SubTexture view(parent);
    view.dispose();
    EXPECT_EQ(parent->disposals, 0);
    // A null region stands for the whole parent, which allows ownership to be given without one.
    SubTexture owner(parent, nullptr, true);
    owner.dispose();
    EXPECT_EQ(parent->disposals, 1);
    // Disposal does not clear the link: the parent and the ownership can still be read afterwards.
    EXPECT_TRUE(owner.ownsParent());
    EXPECT_EQ(owner.parent(), parent);
    EXPECT_THROW(SubTexture(nullptr), velmora::native::Error);
}

}  // namespace
