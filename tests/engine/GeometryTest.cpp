/*
 * Checks the affine transform and rectangle arithmetic on small numbers that can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include "engine/Geometry.h"

using engine::AffineTransform;
using engine::Point;
using engine::Rect;

namespace {

void expectNear(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST(Geometry, ClockwiseRotationAndInverse) {
    // The left transform applies first: (1, 0) turns clockwise to (0, -1), with y pointing up, and
    // then moves by 10 to (10, -1).
    AffineTransform t = AffineTransform::rotationDegreesClockwise(90).concat(AffineTransform::translation(10, 0));
    expectNear(t.apply({1, 0}), {10, -1});
    expectNear(t.inverted().apply(t.apply({3, 4})), {3, 4});
}

TEST(Geometry, RectOverlapAndEdges) {
    Rect a(0, 0, 10, 10), b(5, 5, 10, 10), c(20, 20, 1, 1);
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    // Rectangles that do not meet give the default one.
    EXPECT_EQ(a.intersection(c), Rect());
    // The far corner still belongs to the rectangle.
    EXPECT_TRUE(a.containsPoint({10, 10}));
    EXPECT_FALSE(a.containsPoint({10.01f, 5}));
    EXPECT_EQ(AffineTransform::scaling(2, 3).applyToRect(a), Rect(0, 0, 20, 30));
}

}  // namespace
