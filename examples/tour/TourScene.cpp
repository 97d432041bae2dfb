#include "TourScene.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ColorMatrixFilter.h"
#include "velmora/animation/DelayedCall.h"
#include "velmora/animation/Juggler.h"
#include "velmora/animation/Transitions.h"
#include "velmora/animation/Tween.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/ResizeEvent.h"
#include "velmora/events/Touch.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/extensions/PixelMaskDisplayObject.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Function.h"
#include "velmora/native/IOError.h"
#include "velmora/native/display/ImageDecoder.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/xml/XML.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/TextField.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/Texture.h"
#include "velmora/textures/TextureSmoothing.h"

using velmora::animation::Transitions;
using velmora::animation::Tween;
using velmora::core::Velmora;
using velmora::display::BlendMode;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::events::ResizeEvent;
using velmora::events::TouchEvent;
using velmora::events::TouchPhase;
using velmora::native::Function;
using velmora::native::geom::Rectangle;
using velmora::text::BitmapFont;
using velmora::text::TextField;
using velmora::textures::RenderTexture;
using velmora::textures::Texture;

namespace {

// The bytes of a file; IOError naming it when it cannot be read.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw velmora::native::IOError("Cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string asset(const std::string& name) {
    return std::string(TOUR_ASSETS) + "/" + name;
}

}  // namespace

std::shared_ptr<TourScene> TourScene::create() {
    auto scene = std::make_shared<TourScene>(Token{});
    scene->build();
    return scene;
}

std::shared_ptr<velmora::native::Class> TourScene::classObject() {
    static const auto cls =
        std::make_shared<velmora::native::Class>("TourScene", [] { return TourScene::create(); });
    return cls;
}

void TourScene::build() {
    addPictures();
    addAnimations();
    addTouches();
    addText();
    addTrail();
    addMasks();
    followWindowSize();
    restoreAfterLostContext();
    rehearse();
}

void TourScene::addPictures() {
    // A picture from a file: decode the PNG or JPEG bytes, then make a texture.
    auto bitmap = velmora::native::display::ImageDecoder::decode(readFile(asset("quadrants.png")));
    mPicture = Texture::fromBitmapData(bitmap);
    auto picture = std::make_shared<Image>(mPicture);
    picture->setX(20);
    picture->setY(20);
    addChild(picture);

    // One region of the picture, as an atlas holds many: its top-right
    // quarter, shown twice as large.
    auto region = Texture::fromTexture(mPicture, std::make_shared<Rectangle>(32, 0, 32, 32));
    auto part = std::make_shared<Image>(region);
    part->setX(100);
    part->setY(20);
    part->setScaleX(2);
    part->setScaleY(2);
    try {
        part->setSmoothing("pixelated");
    } catch (const velmora::native::ArgumentError&) {
        // Only "none", "bilinear" and "trilinear" exist; the image is unchanged.
        part->setSmoothing(velmora::textures::TextureSmoothing::NONE);
    }
    addChild(part);

    // A texture of one colour, alpha in the top byte.
    auto tile = std::make_shared<Image>(Texture::fromColor(64, 64, 0xFF00FFFF));
    tile->setX(180);
    tile->setY(20);
    addChild(tile);

    // The picture once more through a filter that swaps red and blue.
    auto swapped = std::make_shared<Image>(mPicture);
    swapped->setX(260);
    swapped->setY(20);
    swapped->setFilter(velmora::filters::FragmentFilter::create<ColorMatrixFilter>(
        std::vector<double>{0, 0, 1, 0,     // red out: the blue in
                            0, 1, 0, 0,     // green stays
                            1, 0, 0, 0,     // blue out: the red in
                            0, 0, 0, 1}));  // alpha stays
    addChild(swapped);
}

void TourScene::addAnimations() {
    const auto juggler = Velmora::currentJuggler();

    // A tween: from x = 20 to x = 180 in half a second, slowing down.
    auto mover = std::make_shared<Quad>(40, 40, 0xC00000);
    mover->setX(20);
    mover->setY(120);
    addChild(mover);
    auto move = std::make_shared<Tween>(mover, 0.5, Transitions::EASE_OUT);
    move->moveTo(180, 120);
    juggler->add(move);

    // The same with the juggler's shorthand: fade a quad to half its alpha.
    auto fader = std::make_shared<Quad>(40, 40, 0x000000);
    fader->setX(240);
    fader->setY(120);
    addChild(fader);
    juggler->tween(fader, 0.3, {{"alpha", 0.5}, {"transition", Transitions::LINEAR}});

    // A delayed call: the quad turns orange after 0.2 s.
    auto signal = std::make_shared<Quad>(40, 40, 0x808080);
    signal->setX(300);
    signal->setY(120);
    addChild(signal);
    juggler->delayCall(Function::of([signal] { signal->setColor(0xFF8000); }), 0.2);

    // A repeated call: a dot every 0.1 s, three times.
    auto dots = std::make_shared<int>(0);
    juggler->repeatCall(Function::of([this, dots] {
                            auto dot = std::make_shared<Quad>(10, 10, 0x008000);
                            dot->setX(360 + 20 * (*dots)++);
                            dot->setY(135);
                            addChild(dot);
                        }),
                        0.1, 3);
}

void TourScene::addTouches() {
    // Dragging: each move shifts the quad by the touch's movement, measured
    // in the coordinates of the quad's parent.
    mDraggable = std::make_shared<Quad>(60, 60, 0x2040C0);
    mDraggable->setX(20);
    mDraggable->setY(200);
    addChild(mDraggable);
    mDraggable->addEventListener(
        TouchEvent::TOUCH, Function::of([this](std::shared_ptr<TouchEvent> event) {
            auto touch = event->getTouch(mDraggable.get(), TouchPhase::MOVED);
            if (!touch) return;
            touch->getMovement(this, mMovement);  // into mMovement: allocates nothing
            mDraggable->setX(mDraggable->x() + mMovement->x);
            mDraggable->setY(mDraggable->y() + mMovement->y);
        }));

    // Hovering: a mouse over the quad without a button down.
    auto hoverable = std::make_shared<Quad>(60, 60, 0x808080);
    hoverable->setX(260);
    hoverable->setY(200);
    addChild(hoverable);
    hoverable->addEventListener(
        TouchEvent::TOUCH, Function::of([hover = hoverable.get()](std::shared_ptr<TouchEvent> e) {
            hover->setColor(e->getTouch(hover, TouchPhase::HOVER) ? 0xFFD000 : 0x808080);
        }));
}

void TourScene::addText() {
    // The built-in mini font: crisp at its size of 8 and at whole multiples.
    auto mini = std::make_shared<TextField>(160, 24, "Velmora", BitmapFont::MINI, 16, 0x000000);
    mini->setX(20);
    mini->setY(300);
    addChild(mini);

    // A bitmap font from files: its glyph picture and its description.
    auto glyphs = velmora::native::display::ImageDecoder::decode(readFile(asset("blocks.png")));
    const auto description = readFile(asset("blocks.fnt"));
    auto font = std::make_shared<BitmapFont>(
        Texture::fromBitmapData(glyphs, false),
        velmora::native::xml::XML::parse(std::string(description.begin(), description.end())));
    TextField::registerBitmapFont(font);  // under its face name, "blocks"
    auto blocks =
        std::make_shared<TextField>(100, 20, "IOI", "blocks", BitmapFont::NATIVE_SIZE, 0x0000FF);
    blocks->setHAlign("left");
    blocks->setVAlign("top");
    blocks->setX(200);
    blocks->setY(300);
    addChild(blocks);

    // Any other font name: the host renders the text with its own fonts.
    auto host = std::make_shared<TextField>(200, 40, "Host text", "DejaVu Sans", 24, 0x800080);
    host->setX(320);
    host->setY(290);
    addChild(host);
}

void TourScene::addTrail() {
    // A persistent render texture keeps what is drawn into it: a brush that
    // a tween moves leaves a trail, one stamp per frame.
    mCanvas = std::make_shared<RenderTexture>(200, 100, true);
    auto canvas = std::make_shared<Image>(mCanvas);
    canvas->setX(20);
    canvas->setY(400);
    addChild(canvas);

    mBrush = std::make_shared<Quad>(10, 10, 0x303030);
    mBrush->setY(45);
    mEraser = std::make_shared<Quad>(20, 10, 0x000000);
    mEraser->setBlendMode(BlendMode::ERASE);  // clears what it covers
    mEraser->setX(90);
    mEraser->setY(45);

    auto stroke = std::make_shared<Tween>(mBrush, 0.5);
    stroke->animate("x", 190);
    stroke->setOnUpdate(Function::of([this] { mCanvas->draw(mBrush); }));
    stroke->setOnComplete(Function::of([this] { mCanvas->draw(mEraser); }));
    Velmora::currentJuggler()->add(stroke);
}

// The finished trail in one pass: the brush from x = 0 to 190, then the gap.
void TourScene::paintTrail() {
    mCanvas->drawBundled(Function::of([this] {
        for (int x = 0; x <= 190; x += 5) {
            mBrush->setX(x);
            mCanvas->draw(mBrush);
        }
        mCanvas->draw(mEraser);
    }));
}

void TourScene::addMasks() {
    // A stencil mask: only the part of the square under the mask shows. The
    // mask is in the masked object's coordinates and is not a child.
    auto square = std::make_shared<Quad>(100, 100, 0x00A000);
    square->setX(260);
    square->setY(400);
    square->setMask(std::make_shared<Quad>(50, 50));
    addChild(square);

    // The pixel mask: the children show where the mask's pixels are opaque.
    auto masked = std::make_shared<velmora::extensions::PixelMaskDisplayObject>();
    masked->setX(400);
    masked->setY(400);
    masked->addChild(std::make_shared<Quad>(100, 100, 0xA000A0));
    masked->setMask(std::make_shared<Quad>(40, 100, 0x000000));
    addChild(masked);

    // Inverted, the children show where the mask has no pixels, but only
    // inside the mask's size: this mask spans the whole 100 x 100 with a
    // transparent quad, and hides the left 40 with an opaque one.
    auto inverted = std::make_shared<velmora::extensions::PixelMaskDisplayObject>();
    inverted->setX(520);
    inverted->setY(400);
    inverted->addChild(std::make_shared<Quad>(100, 100, 0xA000A0));
    auto area = std::make_shared<Quad>(100, 100);
    area->setAlpha(0);
    auto hole = std::make_shared<velmora::display::Sprite>();
    hole->addChild(area);
    hole->addChild(std::make_shared<Quad>(40, 100, 0x000000));
    inverted->setMask(hole);
    inverted->setInverted(true);
    addChild(inverted);
}

void TourScene::followWindowSize() {
    // The stage and the viewport keep their sizes when the window changes;
    // to use the whole new window, follow its size.
    const auto velmora = Velmora::current();
    velmora->stage()->addEventListener(
        ResizeEvent::RESIZE,
        Function::of([weak = std::weak_ptr(velmora)](std::shared_ptr<ResizeEvent> event) {
            const auto velmora = weak.lock();
            if (!velmora) return;
            velmora->stage()->setStageWidth(event->width());
            velmora->stage()->setStageHeight(event->height());
            velmora->setViewPort(
                std::make_shared<Rectangle>(0, 0, event->width(), event->height()));
        }));
}

void TourScene::restoreAfterLostContext() {
    // After a lost context, textures made from bitmaps, colours and files
    // upload themselves again; a render texture comes back empty, so the
    // scene draws its content anew.
    Velmora::current()->addEventListener(velmora::events::Event::CONTEXT3D_CREATE,
                                         Function::of([this] { paintTrail(); }));
}

// The run checks itself: touches fed to the touch processor as a mouse
// would send them, and a lost context once the trail is drawn.
void TourScene::rehearse() {
    const auto juggler = Velmora::currentJuggler();
    juggler->delayCall(Function::of([] {
                           const auto& touches = Velmora::current()->touchProcessor();
                           touches->enqueue(0, TouchPhase::BEGAN, 50, 230);
                           touches->enqueue(0, TouchPhase::MOVED, 100, 230);
                           touches->enqueue(0, TouchPhase::MOVED, 150, 230);
                           touches->enqueue(0, TouchPhase::ENDED, 150, 230);
                           touches->enqueue(0, TouchPhase::HOVER, 290, 230);
                       }),
                       0.1);
    juggler->delayCall(Function::of([] { Velmora::current()->context()->dispose(); }), 0.7);
}
