/*
 * Checks that the two markers stay mirrored through the centre and take no touches. The mock
 * position is twice the centre minus the real one, and moving either the real marker or the centre
 * updates it.
 */
#include "velmora/events/TouchMarker.h"

#include <gtest/gtest.h>

#include <memory>

#include "velmora/native/geom/Point.h"

namespace {

using velmora::events::TouchMarker;

void expectMarkers(const TouchMarker& marker, double realX, double realY, double mockX,
                   double mockY) {
    EXPECT_EQ(marker.realX(), realX);
    EXPECT_EQ(marker.realY(), realY);
    EXPECT_EQ(marker.mockX(), mockX);
    EXPECT_EQ(marker.mockY(), mockY);
}

TEST(TouchMarkerTest, MockMarkerMirrorsTheRealOneThroughTheCentre) {
    auto marker = TouchMarker::create();
    expectMarkers(*marker, 0, 0, 0, 0);
    EXPECT_EQ(marker->numChildren(), 2);

    marker->moveCenter(100, 100);
    marker->moveMarker(120, 90);
    // The mock marker is at 2 × 100 - 120 = 80 and 2 × 100 - 90 = 110.
    expectMarkers(*marker, 120, 90, 80, 110);
    // With the centre: both move by (10, 5), the centre to (110, 105).
    marker->moveMarker(130, 95, true);
    expectMarkers(*marker, 130, 95, 90, 115);
    marker->moveMarker(130, 95);
    expectMarkers(*marker, 130, 95, 90, 115);

    marker->moveMarker(60, 40);
    // Moving the centre leaves the real marker in place and recomputes the mock one: 2 × 50 - 60 =
    // 40 and 2 × 50 - 40 = 60.
    marker->moveCenter(50, 50);
    expectMarkers(*marker, 60, 40, 40, 60);
}

TEST(TouchMarkerTest, NeitherMarkerReceivesTouches) {
    auto marker = TouchMarker::create();
    marker->moveMarker(0, 0);
    for (int i = 0; i < marker->numChildren(); ++i) {
        EXPECT_FALSE(marker->getChildAt(i)->touchable());
    }
    EXPECT_EQ(marker->hitTest(velmora::native::geom::Point(0, 0), true), nullptr);
}

}  // namespace
