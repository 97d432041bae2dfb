// Test stand-ins for the display tree: a leaf with fixed bounds in its own
// space (in place of quads and images), and a log that listeners and
// disposals write into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velmora/display/DisplayObject.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Value.h"
#include "velmora/utils/RectangleUtil.h"

namespace displaytest {

using Log = std::vector<std::string>;

// A leaf whose own bounds are the rectangle (left, top, width, height).
class TestLeaf : public velmora::display::DisplayObject {
public:
    TestLeaf(double width, double height, double left = 0, double top = 0, Log* log = nullptr,
             std::string label = "")
        : mBounds{left, top, width, height}, mLog(log), mLabel(std::move(label)) {}

    Rect2D boundsIn(velmora::display::DisplayObjectRef targetSpace) override {
        // The own rectangle's corner moved to the origin, then the matrix.
        Matrix2D shifted{1, 0, 0, 1, mBounds.x, mBounds.y};
        shifted.concat(transformationTo(targetSpace));
        return velmora::utils::RectangleUtil::getBounds(mBounds, shifted);
    }

    void dispose() override {
        if (mLog) mLog->push_back("dispose " + mLabel);
        DisplayObject::dispose();
    }

private:
    Rect2D mBounds;
    Log* mLog;
    std::string mLabel;
};

// A sprite that notes its disposal.
class LoggedSprite : public velmora::display::Sprite {
public:
    LoggedSprite(Log& log, std::string label) : mLog(log), mLabel(std::move(label)) {}
    void dispose() override {
        mLog.push_back("dispose " + mLabel);
        Sprite::dispose();
    }

private:
    Log& mLog;
    std::string mLabel;
};

inline std::shared_ptr<TestLeaf> leaf(double width = 10, double height = 10, double x = 0,
                                      double y = 0) {
    auto object = std::make_shared<TestLeaf>(width, height);
    object->setX(x);
    object->setY(y);
    return object;
}

inline std::shared_ptr<velmora::display::Sprite> sprite(double x = 0, double y = 0) {
    auto object = std::make_shared<velmora::display::Sprite>();
    object->setX(x);
    object->setY(y);
    return object;
}

// A listener that writes "entry" into the log.
inline velmora::native::Function note(Log& log, std::string entry) {
    return velmora::native::Function::of([&log, entry] { log.push_back(entry); });
}

}  // namespace displaytest
