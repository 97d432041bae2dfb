// The on-screen aid of simulated multitouch: a sprite with two markers, the
// real one that follows the mouse and the mock one at its mirror image
// through a centre point, which is where the simulated second touch lies.
// The touch processor owns it, keeps it on the stage and moves it. Neither
// marker receives touches. Both show one circle texture (a translucent white
// disc with a white edge and a faint dark ring, 32 points square), which the
// marker draws once and owns; made without a GPU context, the markers are
// empty sprites that only keep their positions.
//
//   auto marker = TouchMarker::create();
//   marker->moveCenter(400, 300);
//   marker->moveMarker(100, 100);         // mock marker at (700, 500)
//   marker->moveMarker(110, 105, true);   // the centre moves along: mock at (710, 505)
#pragma once

#include <memory>

#include "velmora/display/Sprite.h"
#include "velmora/native/geom/Point.h"

namespace velmora::native::display {
class BitmapData;
}
namespace velmora::textures {
class Texture;
}

namespace velmora::events {

class TouchMarker : public display::Sprite {
public:
    // A marker with both markers at (0, 0) and the centre at (0, 0). Made
    // here rather than by the constructor: adding a child bubbles "added"
    // through its parent, which must already be owned by a shared_ptr.
    static std::shared_ptr<TouchMarker> create();

    std::string qualifiedClassName() const override { return "velmora.events::TouchMarker"; }

    // The circle texture, then the sprite (which disposes both markers).
    void dispose() override;
    // The circle texture; null when made without a context.
    const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }
    // The circle as the marker draws it: a transparent bitmap of 32 × scale
    // pixels (cut to a whole number) per side.
    static std::shared_ptr<native::display::BitmapData> drawCircle(double scale);

    // Puts the real marker at (x, y) and the mock marker at its mirror image
    // through the centre; withCenter first moves the centre by the real
    // marker's displacement, so both markers move in parallel.
    virtual void moveMarker(double x, double y, bool withCenter = false);
    // Moves the centre; the real marker stays and the mock marker is mirrored anew.
    virtual void moveCenter(double x, double y);

    virtual double realX() const;
    virtual double realY() const;
    virtual double mockX() const;
    virtual double mockY() const;

protected:
    TouchMarker();

private:
    native::geom::Point mCenter;
    std::shared_ptr<textures::Texture> mTexture;
    // Children 0 and 1.
    std::shared_ptr<display::DisplayObject> mRealMarker;
    std::shared_ptr<display::DisplayObject> mMockMarker;
};

}  // namespace velmora::events
