/*
 * Checks that a bitmap shares the pixel data it is given and refuses unknown snapping modes, and
 * that embedding an encoded picture registers a class whose instances each decode to separate
 * pixels.
 */
#include "velmora/native/display/Bitmap.h"

#include <gtest/gtest.h>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/display/ImageDecoderFixtures.h"
#include "velmora/native/utils/ClassRegistry.h"

namespace {

using velmora::native::display::Bitmap;
using velmora::native::display::BitmapData;

// Starts with null data, so any pixels the embedding test finds on an instance were put there by
// the embedding, not by this constructor.
struct Picture : Bitmap {
    Picture() : Bitmap(nullptr, "auto", false) {}
    std::string qualifiedClassName() const override { return "app::Picture"; }
};

TEST(BitmapTest, KeepsItsDataAndSettings) {
    Bitmap empty;
    EXPECT_EQ(empty.bitmapData(), nullptr);
    EXPECT_EQ(empty.pixelSnapping(), "auto");
    EXPECT_FALSE(empty.smoothing());

    auto data = std::make_shared<BitmapData>(2, 2);
    Bitmap bitmap(data, "never", true);
    EXPECT_EQ(bitmap.bitmapData(), data);
    EXPECT_TRUE(bitmap.smoothing());
    // The refused value must leave the earlier one in place, hence the check for "never" just
    // after.
    EXPECT_THROW(bitmap.setPixelSnapping("sometimes"), velmora::native::ArgumentError);
    EXPECT_EQ(bitmap.pixelSnapping(), "never");
    EXPECT_THROW(Bitmap(nullptr, "sometimes"), velmora::native::ArgumentError);

    // A change of the pixels shows in the bitmap's stamp.
    const auto before = bitmap.revision();
    data->setPixel32(0, 0, 0xFF000000);
    EXPECT_GT(bitmap.revision(), before);
}

TEST(BitmapTest, AnEmbeddedPictureGivesEachInstanceItsOwnPixels) {
    const auto cls = Bitmap::embed(
        "app::Picture", [] { return std::make_shared<Picture>(); }, fixtures::RGBA_3X2);
    EXPECT_EQ(velmora::native::utils::ClassRegistry::find("app::Picture"), cls);
    auto first = std::dynamic_pointer_cast<Picture>(cls->newInstance());
    auto second = std::dynamic_pointer_cast<Picture>(cls->newInstance());
    // Stops the test here on a failed cast, since the lines below dereference both pointers.
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->bitmapData() && second->bitmapData());
    EXPECT_NE(first->bitmapData(), second->bitmapData());
    EXPECT_EQ(first->bitmapData()->width(), 3);
    EXPECT_EQ(first->bitmapData()->getPixel32(0, 0), 0xFFFF0000u);
    // Different BitmapData pointers could still share one buffer; clearing a pixel in the first
    // and finding opaque red in the second rules that out.
    first->bitmapData()->setPixel32(0, 0, 0);
    EXPECT_EQ(second->bitmapData()->getPixel32(0, 0), 0xFFFF0000u);
}

TEST(BitmapTest, APictureThatDoesNotDecodeRegistersNothing) {
    const std::uint8_t notAPicture[] = {1, 2, 3};
    EXPECT_THROW(Bitmap::embed(
                     "app::Broken", [] { return std::make_shared<Picture>(); }, notAPicture),
                 velmora::native::Error);
    // Looks up a name the other tests don't register, so an entry left by them can't affect the
    // result.
    EXPECT_EQ(velmora::native::utils::ClassRegistry::find("app::Broken"), nullptr);
}

}  // namespace
