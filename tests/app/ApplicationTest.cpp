#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/DisposeInstances.h"
#include "app/EmbeddedPicture.h"
#include "app/ExpectedFrame.h"
#include "app/GameScene.h"
#include "app/Main.h"
#include "app/installApplicationDescriptor.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Stage.h"
#include "velmora/extensions/PixelMaskDisplayObject.h"
#include "velmora/native/desktop/NativeApplication.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/utils/ClassRegistry.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/utils/SystemUtil.h"

namespace {

using velmora::core::Velmora;
using velmora::display::Image;
using velmora::extensions::PixelMaskDisplayObject;
using namespace app_test;

// The main object waits for the stage, then starts one instance, started,
// without anti-aliasing, over the whole stage on its first GPU layer with
// the one profile "baselineConstrained"; arriving on a stage again starts
// nothing more.
TEST(ApplicationTest, MainStartsTheFrameworkOnceWhenOnTheStage) {
    velmora::native::utils::EventLoop::useManualClock();
    auto stage = std::make_shared<velmora::native::display::Stage>(STAGE_WIDTH, STAGE_HEIGHT);
    const auto cleanup = disposeInstancesAtEnd();

    auto main = std::dynamic_pointer_cast<app::Main>(app::Main::classObject()->newInstance());
    ASSERT_TRUE(main);
    EXPECT_TRUE(Velmora::all().empty());

    stage->addChild(main);
    ASSERT_EQ(Velmora::all().size(), 1u);
    const auto velmora = Velmora::all()[0];
    EXPECT_EQ(velmora->rootClass()->name(), "app::GameScene");
    EXPECT_EQ(velmora->nativeStage(), stage);
    EXPECT_EQ(velmora->stage3D(), stage->stage3Ds()[0]);
    EXPECT_EQ(velmora->antiAliasing(), 0);
    EXPECT_TRUE(velmora->isStarted());
    const auto& requests = stage->stage3Ds()[0]->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].renderMode, "auto");
    EXPECT_EQ(requests[0].profile, "baselineConstrained");

    stage->removeChild(main);
    stage->addChild(main);
    main->dispatchEvent(std::make_shared<velmora::native::events::Event>("addedToStage"));
    EXPECT_EQ(Velmora::all().size(), 1u);
    EXPECT_EQ(stage->stage3Ds()[0]->requests().size(), 1u);
}

// The scene once the context is there: the mask box (child 0) at (150, 150)
// with a 150 x 80 opaque black quad as its mask, held by nobody else, and
// the first image at (0, 0) as its only child; the second image (child 1)
// at (300, 150); two textures of the picture's size, both mipmapped. The
// shipped descriptor asks for depth and stencil, which the mask's render
// textures draw with.
TEST(ApplicationTest, TheSceneShowsThePictureMaskedAndBesideIt) {
    velmora::native::utils::EventLoop::useManualClock();
    app::installApplicationDescriptor();
    auto stage = std::make_shared<velmora::native::display::Stage>(STAGE_WIDTH, STAGE_HEIGHT);
    const auto cleanup = disposeInstancesAtEnd();
    stage->addChild(std::static_pointer_cast<velmora::native::display::DisplayObject>(
        app::Main::classObject()->newInstance()));
    velmora::native::utils::EventLoop::advance(1);  // the context arrives

    ASSERT_EQ(Velmora::all().size(), 1u);
    const auto velmora = Velmora::all()[0];
    const auto scene = std::dynamic_pointer_cast<app::GameScene>(velmora->root());
    ASSERT_TRUE(scene);
    EXPECT_EQ(velmora->stage()->getChildIndex(scene), 0);
    ASSERT_EQ(scene->numChildren(), 2);

    const auto maskBox = std::dynamic_pointer_cast<PixelMaskDisplayObject>(scene->getChildAt(0));
    ASSERT_TRUE(maskBox);
    EXPECT_EQ(maskBox->x(), 150);
    EXPECT_EQ(maskBox->y(), 150);
    const auto mask = std::dynamic_pointer_cast<velmora::display::Quad>(maskBox->pixelMask());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width(), 150);
    EXPECT_EQ(mask->height(), 80);
    EXPECT_EQ(mask->color(), 0x000000u);
    EXPECT_EQ(mask->alpha(), 1);
    EXPECT_EQ(mask->parent(), nullptr);
    ASSERT_TRUE(maskBox->renderTexture());
    EXPECT_EQ(maskBox->renderTexture()->width(), 150);
    EXPECT_EQ(maskBox->renderTexture()->height(), 80);

    ASSERT_EQ(maskBox->numChildren(), 1);
    const auto masked = std::dynamic_pointer_cast<Image>(maskBox->getChildAt(0));
    const auto plain = std::dynamic_pointer_cast<Image>(scene->getChildAt(1));
    ASSERT_TRUE(masked);
    ASSERT_TRUE(plain);
    EXPECT_EQ(masked->x(), 0);
    EXPECT_EQ(masked->y(), 0);
    EXPECT_EQ(plain->x(), 300);
    EXPECT_EQ(plain->y(), 150);

    const auto picture = decodedPicture();
    // Larger than the mask on both sides, and whole on the stage at (300, 150).
    EXPECT_GT(picture->width(), 150);
    EXPECT_GT(picture->height(), 80);
    EXPECT_LE(picture->width(), 500);
    EXPECT_LE(picture->height(), 450);
    EXPECT_NE(masked->texture(), plain->texture());
    EXPECT_NE(masked->texture()->root(), plain->texture()->root());
    for (const auto& image : {masked, plain}) {
        EXPECT_TRUE(image->texture()->mipMapping());
        EXPECT_EQ(image->texture()->width(), picture->width());
        EXPECT_EQ(image->texture()->height(), picture->height());
    }

    EXPECT_TRUE(velmora::native::utils::ClassRegistry::find(app::EmbeddedPicture::CLASS_NAME));
    const auto descriptor =
        velmora::native::desktop::NativeApplication::nativeApplication()->applicationDescriptor();
    const std::string ns = descriptor->namespaceURI();
    EXPECT_EQ(descriptor->children("initialWindow", ns).children("depthAndStencil", ns).text(),
              "true");
    EXPECT_TRUE(velmora::utils::SystemUtil::supportsDepthAndStencil());
}

}  // namespace
