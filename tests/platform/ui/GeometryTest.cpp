/*
 * Pins down the value types beneath the views: rectangle edges and set operations, affine
 * transforms, colours parsed from and written to hex, and font metrics. These are plain
 * calculations with no shared state, so the tests can run in any order. Odd input gets special
 * attention, since callers rely on it being normalised or refused.
 */
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ui::AffineTransform;
using ui::Point;
using ui::Rect;

// Trigonometric results carry rounding errors, so points are compared with a tolerance rather than
// with equality.
void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(UiGeometry, RectEdgesContainsAndHalfOpenFarEdges) {
    Rect r{10, 20, 30, 40};
    EXPECT_EQ(r.minX(), 10);
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.midY(), 40);
    EXPECT_TRUE(r.contains(Point{10, 20}));
    EXPECT_FALSE(r.contains(Point{40, 30})); // far edge is outside
    // With zero width the near and far edges coincide, so not even the origin is inside.
    EXPECT_FALSE(Rect(0, 0, 0, 10).contains(Point{0, 0}));
    // A negative size is read as the same area.
    EXPECT_EQ(Rect(40, 60, -30, -40).standardized(), r);
}

TEST(UiGeometry, IntersectionUnionInsetOffset) {
    Rect a{0, 0, 100, 50}, b{50, 25, 100, 100};
    EXPECT_TRUE(a.intersects(b));
    EXPECT_EQ(a.intersection(b), Rect(50, 25, 50, 25));
    EXPECT_FALSE(a.intersects(Rect(100, 0, 10, 10))); // touching edges do not overlap
    EXPECT_EQ(a.unionWith(b), Rect(0, 0, 150, 125));
    EXPECT_EQ(a.unionWith(Rect{}), a); // an empty rectangle adds nothing
    EXPECT_EQ(a.insetBy(10, 5), Rect(10, 5, 80, 40));
    // Insets run top, left, bottom, right, so the width is 100 - 2 - 4 = 94 and the height 50 - 1
    // - 3 = 46.
    EXPECT_EQ(a.insetBy(ui::EdgeInsets{1, 2, 3, 4}), Rect(2, 1, 94, 46));
    EXPECT_EQ(a.offsetBy(-5, 5), Rect(-5, 5, 100, 50));
}

TEST(UiGeometry, TransformsComposeInToolkitOrder) {
    // translate then scale: the scale applies first to a point, then the translation.
    AffineTransform t = AffineTransform::makeTranslation(10, 0).scale(2, 2);
    // Scaling (1, 1) gives (2, 2), and the translation then adds 10 to x.
    expectNear(t.apply(Point{1, 1}), Point{12, 2});
    AffineTransform r = AffineTransform::identity().rotate(std::numbers::pi / 2);
    expectNear(r.apply(Point{1, 0}), Point{0, 1});
    AffineTransform combined = t.concat(r);
    expectNear(combined.invert().apply(combined.apply(Point{3, -7})), Point{3, -7});
    // A singular transform has no inverse and comes back unchanged.
    AffineTransform flat = AffineTransform::makeScale(0, 1);
    EXPECT_EQ(flat.invert(), flat);
    // Applying a transform to a rectangle gives the upright box around the turned shape, here as
    // wide as the square's diagonal.
    Rect box = AffineTransform::makeRotation(std::numbers::pi / 4).apply(Rect{-1, -1, 2, 2});
    EXPECT_NEAR(box.width(), 2 * std::sqrt(2.0), 1e-9);
}

TEST(UiColor, HexFormsAndRejects) {
    struct Case {
        const char* text;
        std::optional<std::array<int, 4>> rgba;
    };
    // Six or eight digits are accepted, with or without a prefix, and alpha comes last: 80 in hex
    // is 128.
    const Case cases[] = {
        {"#c62424", std::array{198, 36, 36, 255}},
        {"C62424", std::array{198, 36, 36, 255}},
        {"0xFF000080", std::array{255, 0, 0, 128}},
        {"#fff", std::nullopt},
        {"#12345G", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto color = ui::Color::fromHex(c.text);
        // Stops the test on a mismatch, so past the continue both optionals hold a value.
        ASSERT_EQ(color.has_value(), c.rgba.has_value()) << c.text;
        if (!color) continue;
        EXPECT_EQ(color->red255(), (*c.rgba)[0]) << c.text;
        EXPECT_EQ(color->green255(), (*c.rgba)[1]) << c.text;
        EXPECT_EQ(color->blue255(), (*c.rgba)[2]) << c.text;
        EXPECT_EQ(color->alpha255(), (*c.rgba)[3]) << c.text;
    }
    EXPECT_EQ(ui::Color::fromRGB255(198, 36, 36).hexString(), "#C62424");
    // NaN becomes 0 like a negative value, and 0.5 * 255 = 127.5 rounds up to 128, written as 80.
    EXPECT_EQ(ui::Color(2.0, -1.0, NAN, 0.5).hexString(), "#FF000080"); // clamped
}

TEST(UiFont, LineHeightAndBoldNames) {
    EXPECT_EQ(ui::Font::systemFont(17).lineHeight(), 20);
    EXPECT_EQ(ui::Font::systemFont(12).lineHeight(), 14);
    EXPECT_EQ(ui::Font::systemFont(15).lineHeight(), 18);
    EXPECT_TRUE(ui::Font::boldSystemFont(12).isBold());
    // For a named font, boldness is taken from the name.
    EXPECT_TRUE(ui::Font::named("Helvetica-Bold", 14).isBold());
    EXPECT_FALSE(ui::Font::named("Helvetica", 14).isBold());
    EXPECT_EQ(ui::Font::systemFont(-3).pointSize(), 0); // nonsense sizes become 0
}

} // namespace
