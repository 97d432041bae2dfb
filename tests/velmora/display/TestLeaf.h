// Test stand-ins for the display tree: a leaf with fixed bounds in its own
// space (in place of quads and images), and a log that listeners and
// disposals write into.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "native/Value.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"

namespace displaytest {

using Log = std::vector<std::string>;

// A leaf whose own bounds are the rectangle (left, top, width, height).
class TestLeaf : public velmora::display::DisplayObject {
public:
    TestLeaf(double width, double height, double left = 0, double top = 0, Log* log = nullptr,
             std::string label = "")
        : mBounds(left, top, width, height), mLog(log), mLabel(std::move(label)) {}

    std::shared_ptr<Rectangle> getBounds(DisplayObject* targetSpace,
                                         const std::shared_ptr<Rectangle>& resultRect) override {
        auto result = resultRect ? resultRect : std::make_shared<Rectangle>();
        getTransformationMatrix(targetSpace, mMatrix);
        const Matrix& m = *mMatrix;
        double minX = 1e308, minY = 1e308, maxX = -1e308, maxY = -1e308;
        for (double x : {mBounds.left(), mBounds.right()}) {
            for (double y : {mBounds.top(), mBounds.bottom()}) {
                const double tx = m.a * x + m.c * y + m.tx;
                const double ty = m.b * x + m.d * y + m.ty;
                minX = std::min(minX, tx);
                maxX = std::max(maxX, tx);
                minY = std::min(minY, ty);
                maxY = std::max(maxY, ty);
            }
        }
        result->setTo(minX, minY, maxX - minX, maxY - minY);
        return result;
    }

    void dispose() override {
        if (mLog) mLog->push_back("dispose " + mLabel);
        DisplayObject::dispose();
    }

private:
    Rectangle mBounds;
    std::shared_ptr<Matrix> mMatrix = std::make_shared<Matrix>();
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
inline native::Function note(Log& log, std::string entry) {
    return native::Function::of([&log, entry] { log.push_back(entry); });
}

}  // namespace displaytest
