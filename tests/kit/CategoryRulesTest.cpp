/*
 * Checks small helper rules for colours, view frames, view trees, images, dashed lines and view
 * snapshots. Where a rule has several edge cases, a test walks a table of inputs and expected
 * results; otherwise it calls the helper directly and compares exact sizes, pixels or shared
 * pointers. The tests build their own views and images. The snapshot drawer is set on the
 * ui::ViewSnapshot class and so outlives a test, which is why the last test clears it before its
 * first case and again after using one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "app/kit/TPCustomTool.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIImageColor.h"
#include "app/kit/UIImageExt.h"
#include "app/kit/UIViewDDAddition.h"
#include "app/kit/UIViewScreenshots.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewSnapshot.h"

namespace {

// The text after its first character is read as one hexadecimal number, and its low three bytes
// become red, green and blue. "#fff" gives 0x000FFF, so 0, 15 and 255 instead of white;
// "#80c62424" gives 0x80C62424, whose top byte 0x80 is dropped.
TEST(ColorHelpTest, HexTextsReadAsOneNumber) {
    struct Case {
        std::string text;
        int red, green, blue;
    };
    // Reading stops at the first character that is not a hexadecimal digit: "xyz" behind six
    // digits changes nothing, while the second # in "##c62424" ends the number before it starts
    // and leaves black. Texts with no digits are black too, not an error.
    const Case cases[] = {
        {"#c62424", 198, 36, 36},
        {"c62424", 6, 36, 36},     // the first character is skipped whatever it is: five digits remain
        {"#fff", 0, 15, 255},      // three digits are one number, not a short form
        {"#80c62424", 198, 36, 36}, // alpha is never read from the text
        {"#C62424xyz", 198, 36, 36},
        {"#", 0, 0, 0},
        {"", 0, 0, 0},
        {"##c62424", 0, 0, 0},
        {"#ffffffffff", 255, 255, 255}, // too many digits saturate
    };
    for (const auto& c : cases) {
        ui::Color color = UIColorHelp::colorFromHexString(c.text);
        EXPECT_EQ(color.red255(), c.red) << c.text;
        EXPECT_EQ(color.green255(), c.green) << c.text;
        EXPECT_EQ(color.blue255(), c.blue) << c.text;
        EXPECT_DOUBLE_EQ(color.a, 1) << c.text;
    }
    // Opacity comes from the second argument and is 1 when that is left out.
    EXPECT_DOUBLE_EQ(UIColorHelp::colorFromHexString("#c62424", 0.5).a, 0.5);
}

// Right, bottom and centre setters move the view and keep its size: right 100 with width 30 gives
// x 70, bottom 100 with height 40 gives y 60, and centre x 50 gives 50 - 15 = 35. Width and height
// keep the origin, so the right or bottom edge moves instead.
TEST(ViewGeometryTest, SettersMoveOrResizeOnlyWhatTheyName) {
    struct Case {
        const char* name;
        void (*set)(ui::View&, double);
        double value;
        ui::Rect expected;
    };
    // Every case starts from a view at (10, 20) sized 30 × 40.
    const Case cases[] = {
        {"left", &UIViewDDAddition::setLeft, 5, {5, 20, 30, 40}},
        {"top", &UIViewDDAddition::setTop, 5, {10, 5, 30, 40}},
        {"right", &UIViewDDAddition::setRight, 100, {70, 20, 30, 40}},
        {"right unchanged", &UIViewDDAddition::setRight, 40, {10, 20, 30, 40}},
        {"bottom", &UIViewDDAddition::setBottom, 100, {10, 60, 30, 40}},
        {"centerX", &UIViewDDAddition::setCenterX, 50, {35, 20, 30, 40}},
        {"centerY", &UIViewDDAddition::setCenterY, 50, {10, 30, 30, 40}},
        {"width", &UIViewDDAddition::setWidth, 50, {10, 20, 50, 40}},
        {"height", &UIViewDDAddition::setHeight, 10, {10, 20, 30, 10}},
    };
    for (const auto& c : cases) {
        // A fresh view for each row, so no setter starts from the frame an earlier one left.
        ui::View view({10, 20, 30, 40});
        c.set(view, c.value);
        EXPECT_EQ(view.frame(), c.expected) << c.name;
    }
    ui::View view({10, 20, 30, 40});
    EXPECT_DOUBLE_EQ(UIViewDDAddition::right(view), 40);
    EXPECT_DOUBLE_EQ(UIViewDDAddition::bottom(view), 60);
    // Origin and size together replace the whole frame, so a setter that disturbed the other half
    // would show here.
    UIViewDDAddition::setOrigin(view, {1, 2});
    UIViewDDAddition::setSize(view, {3, 4});
    EXPECT_EQ(view.frame(), (ui::Rect{1, 2, 3, 4}));
}

// Nests root, middle and label in that order, with the tag on the label, so the reach of a lookup
// shows: the descendant search goes down two levels, the ancestor search goes up and does not see
// the label below middle, and the tag search looks at direct subviews alone.
TEST(ViewTreeTest, LookupsSearchTheWayTheyPromise) {
    auto root = ui::View::create({0, 0, 100, 100});
    auto middle = ui::View::create();
    auto label = ui::Label::create();
    label->setTag(7);
    middle->addSubview(label);
    root->addSubview(middle);

    EXPECT_EQ(UIViewDDAddition::descendantOrSelfWithClass<ui::Label>(root), label);
    EXPECT_EQ(UIViewDDAddition::ancestorOrSelfWithClass<ui::Label>(label), label);
    EXPECT_FALSE(UIViewDDAddition::ancestorOrSelfWithClass<ui::Label>(middle));
    EXPECT_FALSE(UIViewDDAddition::subviewWithTag(*root, 7)) << "no deeper search";
    EXPECT_EQ(UIViewDDAddition::subviewWithTag(*middle, 7), label);

    auto outer = std::make_shared<ui::ViewController>();
    auto inner = std::make_shared<ui::ViewController>();
    outer->addChildViewController(inner);
    outer->view()->addSubview(inner->view());
    inner->view()->addSubview(root);
    // The lookup climbs from label through middle and root to inner's view and stops at inner. For
    // a controller's own root view it yields the controller around it; the outermost view has
    // none, so the result is null.
    EXPECT_EQ(UIViewDDAddition::viewController(*label), inner);
    EXPECT_EQ(UIViewDDAddition::viewController(*inner->view()), outer) << "a root view finds its container";
    EXPECT_FALSE(UIViewDDAddition::viewController(*outer->view()));

    UIViewDDAddition::removeAllSubviews(*middle);
    EXPECT_TRUE(middle->subviews().empty());
    auto& framed = UIViewDDAddition::roundedCornerAndBorderView(*root);
    EXPECT_TRUE(framed.clipsToBounds());
    EXPECT_DOUBLE_EQ(framed.cornerRadius(), 5);
    EXPECT_DOUBLE_EQ(framed.borderWidth(), 1);
}

// The picture is scaled by the larger of the two side ratios, so it covers the target, then
// centred; what sticks out has a negative origin and is cut off. For 400 × 360 into 170 × 180 the
// ratios are 0.425 and 0.5: it becomes 200 × 180 at x (170 - 200) / 2 = -15. A smaller picture is
// enlarged, as 50 × 50 shows.
TEST(ImageScalingTest, AspectFillCentresAndCrops) {
    struct Case {
        ui::Size size;
        ui::Size target;
        ui::Rect drawn;
    };
    const Case cases[] = {
        {{200, 100}, {100, 100}, {-50, 0, 200, 100}},
        {{100, 200}, {100, 100}, {0, -50, 100, 200}},
        {{50, 50}, {100, 100}, {0, 0, 100, 100}},
        {{400, 360}, {170, 180}, {-15, 0, 200, 180}},
    };
    for (const auto& c : cases) EXPECT_EQ(UIImageExt::aspectFillRect(c.size, c.target), c.drawn);

    // Left half red, right half blue: cropping a 200 × 100 picture to 100 × 100 keeps its middle.
    ui::ImageContext context({200, 100});
    context.fillRect({0, 0, 100, 100}, ui::Color::red());
    context.fillRect({100, 0, 100, 100}, ui::Color::blue());
    auto cropped = UIImageExt::imageByScalingAndCroppingForSize(context.makeImage(), {100, 100});
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->size(), (ui::Size{100, 100}));
    // The crop starts 50 points into the source, so x 10 shows source column 60, which is red, and
    // x 90 shows column 140, which is blue. Pixel values hold red in the top byte and alpha in the
    // lowest.
    EXPECT_EQ(cropped->bitmap().pixelAt(10, 50), 0xFF0000FFu);
    EXPECT_EQ(cropped->bitmap().pixelAt(90, 50), 0x0000FFFFu);
}

// The expected sizes follow two steps: shrink in proportion until the height fits the maximum,
// then cut the width to 170. 400 × 360 with 180 halves to 200 × 180 and is cut to 170 × 180; 100 ×
// 400 with 200 halves to 50 × 200 and needs no cut; 300 × 90 already fits in height, so just its
// width changes. A maximum of zero or less counts as 180.
TEST(ImageScalingTest, DefaultSizeCapsTheWidthAndNeverEnlarges) {
    struct Case {
        ui::Size size;
        float maxHeight;
        ui::Size expected;
    };
    const Case cases[] = {
        {{400, 360}, 180, {170, 180}},
        {{400, 360}, 0, {170, 180}},
        {{400, 360}, -5, {170, 180}},
        {{100, 90}, 180, {100, 90}},
        {{300, 90}, 180, {170, 90}},
        {{100, 400}, 200, {50, 200}},
    };
    for (const auto& c : cases) {
        auto image = ui::Image::solid(ui::Color::red(), c.size);
        auto scaled = UIImageExt::imageByScalingToDefaultSizeAccordingToHeight(image, c.maxHeight);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->size(), c.expected) << ui::toString(c.size) << " " << c.maxHeight;
    }
    auto same = ui::Image::solid(ui::Color::red(), {100, 90});
    // Compares the shared pointers: a picture that already has the target size comes back as the
    // same object.
    EXPECT_EQ(UIImageExt::imageByScalingAndCroppingForSize(same, {100, 90}), same);
    EXPECT_EQ(UIImageExt::imageByScalingToDefaultSize(ui::Image::solid(ui::Color::red(), {400, 360}))->size(),
              (ui::Size{170, 180}));
    EXPECT_EQ(UIImageExt::fixOrientation(same), same) << "an upright photo is returned as it is";
    EXPECT_FALSE(UIImageExt::imageByScalingToDefaultSize(nullptr));
}

TEST(ImageColorTest, ImagesFromColours) {
    auto dot = UIImageColor::imageWithColor(ui::Color::red());
    EXPECT_EQ(dot->size(), (ui::Size{1, 1}));
    EXPECT_DOUBLE_EQ(dot->scale(), 1);
    auto tag = UIImageColor::buttonImageFromColor(ui::Color::fromRGB255(180, 149, 103), {90, 35});
    EXPECT_EQ(tag->size(), (ui::Size{90, 35}));
    // The size is in points and stays 20 × 10 although this image's scale is 2, unlike the plain
    // dot at scale 1.
    auto rounded = UIImageColor::imageWithSize({20, 10}, 1, ui::Color::white(), ui::Color::red(), 3);
    EXPECT_EQ(rounded->size(), (ui::Size{20, 10}));
    EXPECT_DOUBLE_EQ(rounded->scale(), 2);
    // The result takes the asked size even where the proportions differ: 90 × 35 becomes 45 × 10.
    EXPECT_EQ(UIImageColor::imageWithImage(tag, {45, 10})->size(), (ui::Size{45, 10}));
    EXPECT_FALSE(UIImageColor::imageWithImage(nullptr, {45, 10}));
}

// The view sits at (40, 60), so a layer frame at (0, 0) shows that the line is placed in the
// view's own coordinates and not in its parent's.
TEST(DashLineTest, EachCallAddsOneDashedSegmentOverTheView) {
    auto view = ui::View::create({40, 60, 200, 20});
    const auto colour = ui::Color::fromRGB255(221, 221, 221);
    auto layer = TPCustomTool::drawDashLine(view, 4, 2, colour, {0, 10}, {200, 10});
    ASSERT_TRUE(layer);
    // Stops the test here if the count is wrong, since front() on an empty vector is undefined.
    ASSERT_EQ(view->sublayers().size(), 1u);
    EXPECT_EQ(view->sublayers().front(), layer);
    // As big as the view's bounds, centred in its frame size: it covers the view exactly.
    EXPECT_EQ(layer->frame, (ui::Rect{0, 0, 200, 20}));
    EXPECT_EQ(layer->fillColor, ui::Color::clear());
    EXPECT_EQ(layer->strokeColor, colour);
    EXPECT_DOUBLE_EQ(layer->lineWidth, 1);
    EXPECT_EQ(layer->lineJoin, ui::LineJoin::Round);
    EXPECT_EQ(layer->lineDashPattern, (std::vector<double>{4, 2}));
    ASSERT_TRUE(layer->path && layer->path->isLine());
    EXPECT_EQ(layer->path->linePoints(), (std::vector<ui::Point>{{0, 10}, {200, 10}}));
    EXPECT_FALSE(layer->path->contains({100, 10})) << "a line encloses nothing";

    TPCustomTool::drawDashLine(view, 3, 3, colour, {0, 0}, {0, 20});
    EXPECT_EQ(view->sublayers().size(), 2u) << "nothing removes the earlier line";
    EXPECT_FALSE(TPCustomTool::drawDashLine(nullptr, 4, 2, colour, {}, {}));
}

// The picture has its origin at (0, 0), yet it is cut with the frame, which is in the parent's
// coordinates. For the frame (20, 30, 120, 80) the 120 × 80 picture overlaps from x 20 to 120 and
// y 30 to 80, which leaves 100 × 50; a frame starting at x 200 misses it and gives null.
TEST(ViewSnapshotTest, TheViewsPictureIsCutToItsFrame) {
    // Without a renderer the picture is a plain one of the view's size in its background colour.
    ui::ViewSnapshot::setDrawer({});
    struct Case {
        const char* name;
        ui::Rect frame;
        std::optional<ui::Size> picture;
    };
    const Case cases[] = {
        {"at the origin: the whole picture", {0, 0, 120, 80}, ui::Size{120, 80}},
        {"offset: only the overlap, from the offset", {20, 30, 120, 80}, ui::Size{100, 50}},
        {"outside its own picture: nothing", {200, 0, 120, 80}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = ui::View::create(c.frame);
        view->setBackgroundColor(ui::Color::red());
        auto picture = UIViewScreenshots::p_getFullScreenshotsWithView(view);
        ASSERT_EQ(static_cast<bool>(picture), c.picture.has_value());
        if (!picture) continue;
        EXPECT_EQ(picture->size(), *c.picture);
        EXPECT_DOUBLE_EQ(picture->scale(), 1);
        EXPECT_EQ(picture->bitmap().pixelAt(0, 0), 0xFF0000FFu);
    }
    EXPECT_FALSE(UIViewScreenshots::p_getFullScreenshotsWithView(nullptr));
    // A view without width gives no picture, just like a null view.
    EXPECT_FALSE(UIViewScreenshots::p_getFullScreenshotsWithView(ui::View::create({0, 0, 0, 10})));

    // With a drawer installed, the picture is what it draws for the view's bounds at scale 1.
    std::vector<std::pair<ui::Size, double>> asked;
    ui::ViewSnapshot::setDrawer([&asked](const ui::View& view, double scale) -> std::optional<base::Bitmap> {
        asked.emplace_back(view.bounds().size, scale);
        return base::Bitmap::filled(static_cast<int>(view.bounds().width()), static_cast<int>(view.bounds().height()),
                                    0x00FF00FF);
    });
    auto picture = UIViewScreenshots::p_getFullScreenshotsWithView(ui::View::create({0, 0, 30, 20}));
    // Removed before the next assertion that can leave the test early, so no later snapshot calls
    // a drawer whose captured list is gone.
    ui::ViewSnapshot::setDrawer({});
    ASSERT_TRUE(picture);
    EXPECT_EQ(asked, (std::vector<std::pair<ui::Size, double>>{{{30, 20}, 1.0}}));
    // (29, 19) is the last pixel of the 30 × 20 picture, so the drawn bitmap came through at full
    // size.
    EXPECT_EQ(picture->bitmap().pixelAt(29, 19), 0x00FF00FFu);
}

} // namespace
