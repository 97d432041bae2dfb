// A first scene of one's own: a scene class built by a factory, a quad, an
// image of a texture made from a colour, and a tween that moves the image.
#include <memory>

#include "velmora/animation/Juggler.h"
#include "velmora/animation/Transitions.h"
#include "velmora/animation/Tween.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Class.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/runner/sdl/runApplication.h"
#include "velmora/textures/Texture.h"

using velmora::animation::Transitions;
using velmora::animation::Tween;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::textures::Texture;

class FirstScene : public velmora::display::Sprite {
    struct Token {};

public:
    // The only way to make a scene: construct it, then build it once a
    // shared_ptr owns it, which addChild needs.
    static std::shared_ptr<FirstScene> create() {
        auto scene = std::make_shared<FirstScene>(Token{});
        scene->build();
        return scene;
    }
    explicit FirstScene(Token) {}

private:
    void build() {
        auto floor = std::make_shared<Quad>(800, 100, 0x2060A0);
        floor->setY(500);
        addChild(floor);

        mBall = std::make_shared<Image>(Texture::fromColor(50, 50, 0xFFFFC000));
        mBall->setX(100);
        mBall->setY(450);
        addChild(mBall);

        auto roll = std::make_shared<Tween>(mBall, 0.5, Transitions::EASE_OUT);
        roll->moveTo(600, 450);
        velmora::core::Velmora::currentJuggler()->add(roll);
    }

    std::shared_ptr<Image> mBall;
};

int main(int argc, char** argv) {
    const auto root =
        std::make_shared<velmora::native::Class>("FirstScene", [] { return FirstScene::create(); });
    const auto mainClass = std::make_shared<velmora::native::Class>("Main", [root] {
        auto main = std::make_shared<velmora::native::display::Sprite>();
        main->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                               velmora::native::Function::of([root, main = main.get()] {
                                   velmora::core::Velmora::create(root, main->stage())->start();
                               }));
        return main;
    });
    return velmora::native::runner::runApplication(argc, argv, mainClass);
}
