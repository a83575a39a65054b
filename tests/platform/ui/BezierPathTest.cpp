/*
 * Checks which points lie inside rounded rectangles and the shape layers that use them. The tests
 * build a path from a rectangle, a set of corners and a radius, then probe points near the tips,
 * arcs and edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/BezierPath.h"
#include "platform/ui/ShapeLayer.h"

namespace {

using ui::BezierPath;
using ui::Point;
using ui::Rect;
namespace Corner = ui::RectCorner;

struct ContainsCase {
    const char* name;
    ui::RectCorners corners;
    Point point;
    bool inside;
};

// A 100 x 44 outline with radius 8: a corner point is cut only where that corner is rounded.
TEST(BezierPathTest, RoundedCornersCutOnlyTheirOwnCorner) {
    // With radius 8 the top left arc is centred on (8, 8). The point (0.5, 0.5) is about 10.6 away
    // and is cut off, while (3, 3) is about 7.1 away and stays. The top and left edges count as
    // inside, the right edge does not.
    const ContainsCase cases[] = {
        {"square corner keeps its tip", Corner::BottomLeft, {0.5, 0.5}, true},
        {"rounded corner loses its tip", Corner::TopLeft, {0.5, 0.5}, false},
        {"rounded corner keeps the arc's inside", Corner::TopLeft, {3, 3}, true},
        {"top right tip", Corner::TopRight, {99.5, 0.5}, false},
        {"bottom left tip", Corner::BottomLeft, {0.5, 43.5}, false},
        {"bottom right tip", Corner::BottomRight, {99.5, 43.5}, false},
        {"edge between corners", Corner::AllCorners, {50, 0}, true},
        {"side between corners", Corner::AllCorners, {0, 22}, true},
        {"far edge is outside", Corner::None, {100, 22}, false},
        {"outside the rectangle", Corner::None, {-1, 22}, false},
    };
    for (const auto& c : cases) {
        auto path = BezierPath::withRoundedRect({0, 0, 100, 44}, c.corners, 8);
        EXPECT_EQ(path->contains(c.point), c.inside) << c.name;
        // Rounding cuts points but leaves the bounds at the full rectangle.
        EXPECT_EQ(path->bounds(), Rect(0, 0, 100, 44)) << c.name;
    }
}

TEST(BezierPathTest, RadiusIsLimitedAndBadRadiiMeanSquareCorners) {
    auto big = BezierPath::withRoundedRect({10, 10, 40, 20}, Corner::AllCorners, 50);
    // The limit is half the shorter side: 20 / 2 = 10.
    EXPECT_DOUBLE_EQ(big->cornerRadius(), 10);
    EXPECT_TRUE(big->contains({30, 20}));
    EXPECT_FALSE(big->contains({10.5, 10.5}));

    // Infinity is not limited to half the side as 50 was, but gives square corners like NaN, zero
    // and negative values.
    for (double bad : {-4.0, 0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto path = BezierPath::withRoundedRect({0, 0, 10, 10}, Corner::AllCorners, bad);
        EXPECT_EQ(path->roundedCorners(), Corner::None);
        EXPECT_TRUE(path->contains({0, 0}));
    }
    EXPECT_TRUE(BezierPath::withRect({0, 0, 10, 10})->contains({0, 0}));
}

TEST(ShapeLayerTest, FillsOnlyItsPath) {
    ui::ShapeLayer layer;
    // A layer without a path contains no point.
    EXPECT_FALSE(layer.contains({1, 1}));
    layer.path = BezierPath::withRoundedRect({0, 0, 20, 20}, Corner::TopLeft, 5);
    EXPECT_FALSE(layer.contains({0.2, 0.2}));
    EXPECT_TRUE(layer.contains({19, 19}));
}

} // namespace
