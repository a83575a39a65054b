#include "RenderTestSupport.h"

#include "platform/base/AtomicFile.h"

#include "platform/base/Bitmap.h"
#include "platform/base/Bundle.h"
#include "platform/base/Dispatch.h"
#include "platform/render/BandedPngWriter.h"
#include "platform/render/CairoImage.h"
#include "platform/render/ImageDrawing.h"
#include "platform/render/TextDrawing.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/ViewSnapshot.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

namespace rendertest {
namespace {

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kClear{0, 0, 0, 0};

std::shared_ptr<ui::View> coloured(const ui::Rect& frame, const ui::Color& color) {
    auto view = ui::View::create(frame);
    view->setBackgroundColor(color);
    return view;
}

using RenderViewTest = RenderTest;

TEST_F(RenderViewTest, DrawsAtTheScreenScaleWithTransparentBackground) {
    auto window = ui::Window::create({0, 0, 100, 80});
    window->addSubview(coloured({20, 20, 40, 30}, ui::Color::red()));
    const base::Bitmap picture = render::renderToBitmap(*window);
    ASSERT_EQ(picture.width(), 200);
    ASSERT_EQ(picture.height(), 160);
    EXPECT_TRUE(at(picture, 40, 35).near(kRed));
    EXPECT_TRUE(at(picture, 10, 10).near(kClear));
    // Edges are exact at whole points: nothing spills outside the frame.
    EXPECT_EQ(count(picture, {20, 20, 40, 30}, [](const Rgba& p) { return p.a > 0; }, true), 0);
}

// Each case places a red 20 × 20 view centred at (50, 50) in its own way and probes where it must and must not be.
struct PlacementCase {
    const char* name;
    std::function<void(ui::View& parent, ui::View& child)> setup;
    ui::Point inside;
    ui::Point outside;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class RenderPlacementTest : public RenderTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(RenderPlacementTest, DrawsWhereThePresentationPutsIt) {
    auto window = whiteWindow();
    auto parent = ui::View::create({0, 0, 100, 100});
    auto child = coloured({40, 40, 20, 20}, ui::Color::red());
    parent->addSubview(child);
    window->addSubview(parent);
    GetParam().setup(*parent, *child);
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, GetParam().inside.x, GetParam().inside.y).near(kRed)) << GetParam().name;
    EXPECT_TRUE(at(picture, GetParam().outside.x, GetParam().outside.y).near(kWhite)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderPlacementTest,
    ::testing::Values(
        PlacementCase{"plain", [](ui::View&, ui::View&) {}, {50, 50}, {35, 50}},
        PlacementCase{"scaled twice about its centre",
                      [](ui::View&, ui::View& c) { c.setTransform(ui::AffineTransform::makeScale(2, 2)); }, {35, 50},
                      {25, 50}},
        PlacementCase{"rotated 45 degrees: the corner reaches further",
                      [](ui::View&, ui::View& c) { c.setTransform(ui::AffineTransform::makeRotation(std::numbers::pi / 4)); },
                      {50, 38}, {41, 41}},
        PlacementCase{"parent bounds origin scrolls the child",
                      [](ui::View& p, ui::View&) { p.setBounds({30, 0, 100, 100}); }, {20, 50}, {50, 50}},
        PlacementCase{"layer animation shows its end position",
                      [](ui::View&, ui::View& c) {
                          c.addAnimation(ui::LayerAnimation::position({50, 50}, {80, 50}, 1.0), "move");
                      },
                      {80, 50}, {50, 50}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::to_string(info.index); });

TEST_F(RenderViewTest, HiddenAndTransparentViewsAreNotDrawn) {
    auto window = whiteWindow();
    auto hidden = coloured({0, 0, 50, 50}, ui::Color::red());
    hidden->setHidden(true);
    auto invisible = coloured({50, 0, 50, 50}, ui::Color::red());
    invisible->setAlpha(0);
    hidden->addSubview(coloured({0, 0, 10, 10}, ui::Color::blue()));
    window->addSubview(hidden);
    window->addSubview(invisible);
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_EQ(count(picture, {0, 0, 100, 100}, [](const Rgba& p) { return !p.near(kWhite); }), 0);
}

TEST_F(RenderViewTest, CornerRadiusLeavesTheCornersToWhatIsBehind) {
    auto window = ui::Window::create({0, 0, 60, 60});
    auto view = coloured({10, 10, 40, 40}, ui::Color::red());
    view->setCornerRadius(20);
    window->addSubview(view);
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, 11, 11).near(kClear));
    EXPECT_TRUE(at(picture, 48.5, 48.5).near(kClear));
    EXPECT_TRUE(at(picture, 30, 30).near(kRed));
    EXPECT_TRUE(at(picture, 30, 10.5).near(kRed)); // the middle of an edge is untouched by the rounding
}

TEST_F(RenderViewTest, OutlineMaskRoundsOnlyItsChosenCorners) {
    auto window = ui::Window::create({0, 0, 60, 60});
    auto view = coloured({10, 10, 40, 40}, ui::Color::red());
    view->setMaskPath(ui::BezierPath::withRoundedRect({0, 0, 40, 40}, ui::RectCorner::TopLeft, 20));
    view->addSubview(coloured({-5, -5, 50, 50}, ui::Color::red())); // a subview is cut by the same outline
    window->addSubview(view);
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, 11, 11).near(kClear)) << "rounded corner";
    EXPECT_TRUE(at(picture, 49, 11).near(kRed)) << "square top-right corner keeps its full extent";
    EXPECT_TRUE(at(picture, 11, 49).near(kRed)) << "square bottom-left corner";
    EXPECT_TRUE(at(picture, 49, 49).near(kRed)) << "square bottom-right corner";
    EXPECT_TRUE(at(picture, 52, 30).near(kClear)) << "nothing outside the outline";
}

TEST_F(RenderViewTest, AlphaBlendsAsOneGroup) {
    auto window = whiteWindow();
    auto single = coloured({0, 0, 40, 40}, ui::Color::red());
    single->setAlpha(0.5);
    // A half-transparent parent with two overlapping opaque children: only the top child shows through, blended
    // once with what is behind the parent, as a layer group does.
    auto group = ui::View::create({50, 0, 50, 50});
    group->setAlpha(0.5);
    group->addSubview(coloured({0, 0, 40, 40}, ui::Color::red()));
    group->addSubview(coloured({10, 10, 40, 40}, ui::Color::blue()));
    window->addSubview(single);
    window->addSubview(group);
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, 20, 20).near({255, 128, 128, 255}, 3)) << at(picture, 20, 20);
    EXPECT_TRUE(at(picture, 75, 25).near({128, 128, 255, 255}, 3)) << at(picture, 75, 25);
    EXPECT_TRUE(at(picture, 55, 5).near({255, 128, 128, 255}, 3)) << at(picture, 55, 5);
}

TEST_F(RenderViewTest, ClippingAndMaskLimitSubviews) {
    struct Case {
        const char* name;
        bool clips;
        std::optional<ui::Rect> mask;
        bool outsideShows;
        bool maskedOutShows;
    };
    const Case cases[] = {
        {"no clipping", false, std::nullopt, true, true},
        {"clips to bounds", true, std::nullopt, false, true},
        {"mask rect", false, ui::Rect{0, 0, 20, 40}, false, false},
    };
    for (const auto& c : cases) {
        auto window = whiteWindow();
        auto parent = coloured({20, 20, 40, 40}, ui::Color::clear());
        parent->setClipsToBounds(c.clips);
        parent->setMaskRect(c.mask);
        parent->addSubview(coloured({10, 10, 60, 20}, ui::Color::red())); // reaches past the parent's right edge
        window->addSubview(parent);
        const base::Bitmap picture = render::renderToBitmap(*window);
        EXPECT_TRUE(at(picture, 35, 35).near(kRed)) << c.name;
        EXPECT_EQ(at(picture, 70, 35).near(kRed), c.outsideShows) << c.name;
        EXPECT_EQ(at(picture, 50, 35).near(kRed), c.maskedOutShows) << c.name;
    }
}

TEST_F(RenderViewTest, BorderIsDrawnInsideTheEdgeOverSubviews) {
    auto window = whiteWindow();
    auto view = coloured({20, 20, 40, 40}, ui::Color::red());
    view->setBorderWidth(4);
    view->setBorderColor(ui::Color::blue());
    view->addSubview(coloured({0, 0, 40, 40}, ui::Color::green()));
    window->addSubview(view);
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, 21, 40).near(kBlue));
    EXPECT_TRUE(at(picture, 58.5, 40).near(kBlue));
    EXPECT_TRUE(at(picture, 40, 40).near({0, 255, 0, 255}));
    EXPECT_TRUE(at(picture, 19, 40).near(kWhite));
}

TEST_F(RenderViewTest, ScrollViewShowsContentAtItsOffset) {
    auto window = whiteWindow();
    auto scroll = ui::ScrollView::create({0, 0, 100, 100});
    scroll->setContentSize({100, 400});
    scroll->addSubview(coloured({0, 200, 100, 20}, ui::Color::red()));
    window->addSubview(scroll);
    scroll->setContentOffset({0, 150});
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, 50, 60).near(kRed));
    EXPECT_TRUE(at(picture, 50, 40).near(kWhite));
}

TEST_F(RenderViewTest, AbsurdGeometryDoesNotSpoilTheRestOfThePicture) {
    auto window = whiteWindow();
    const double huge = 1e12;
    auto giant = coloured({-huge, -huge, 2 * huge, 2 * huge}, ui::Color::blue());
    giant->setCornerRadius(huge);
    giant->setBorderWidth(huge);
    giant->setBorderColor(ui::Color::blue());
    window->addSubview(giant);
    auto broken = coloured({0, 0, 10, 10}, ui::Color::blue());
    broken->setTransform(ui::AffineTransform::makeScale(0, 0)); // not invertible: nothing to draw
    window->addSubview(broken);
    auto nan = coloured({std::nan(""), 0, 10, 10}, ui::Color::blue());
    window->addSubview(nan);
    auto stretched = ui::ImageView::create(ui::Image::solid(ui::Color::green(), {1, 1}));
    stretched->setFrame({-huge, 90, 2 * huge, 10});
    window->addSubview(stretched);
    window->addSubview(coloured({40, 40, 20, 20}, ui::Color::red()));
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, 50, 50).near(kRed));
    EXPECT_TRUE(at(picture, 10, 10).near(kBlue)) << at(picture, 10, 10); // drawn where it can be seen
    EXPECT_TRUE(at(picture, 10, 95).near({0, 255, 0, 255})) << at(picture, 10, 95);
}

// --- Images

// A 2 × 1 point picture, left half red and right half blue, at `scale` pixels per point.
std::shared_ptr<ui::Image> redBlueImage(double scale = 1) {
    const int w = static_cast<int>(20 * scale);
    const int h = static_cast<int>(10 * scale);
    base::Bitmap bitmap = base::Bitmap::filled(w, h, 0xff0000ff);
    for (int y = 0; y < h; ++y) {
        for (int x = w / 2; x < w; ++x) bitmap.setPixel(x, y, 0x0000ffff);
    }
    return ui::Image::fromBitmap(std::make_shared<base::Bitmap>(bitmap), scale);
}

TEST(RenderImageTest, ContentModesPlaceThePicture) {
    const ui::Rect bounds{0, 0, 40, 40};
    const ui::Size image{20, 10};
    struct Case {
        ui::ContentMode mode;
        ui::Rect expected;
    };
    const Case cases[] = {
        {ui::ContentMode::ScaleToFill, {0, 0, 40, 40}},    {ui::ContentMode::ScaleAspectFit, {0, 10, 40, 20}},
        {ui::ContentMode::ScaleAspectFill, {-20, 0, 80, 40}}, {ui::ContentMode::Center, {10, 15, 20, 10}},
        {ui::ContentMode::TopLeft, {0, 0, 20, 10}},        {ui::ContentMode::BottomRight, {20, 30, 20, 10}},
        {ui::ContentMode::Bottom, {10, 30, 20, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render::ImageDrawing::rectForContentMode(image, bounds, c.mode), c.expected)
            << static_cast<int>(c.mode);
    }
    // A picture without a size fills the bounds rather than dividing by zero.
    EXPECT_EQ(render::ImageDrawing::rectForContentMode({0, 0}, bounds, ui::ContentMode::ScaleAspectFit), bounds);
}

TEST_F(RenderViewTest, ImageViewDrawsItsScaledPicture) {
    struct Case {
        ui::ContentMode mode;
        double imageScale;
        ui::Point red, blue, empty;
    };
    const Case cases[] = {
        {ui::ContentMode::ScaleToFill, 1, {5, 35}, {35, 5}, {-1, -1}},
        {ui::ContentMode::ScaleAspectFit, 1, {10, 20}, {30, 20}, {20, 5}},
        // A 2x picture is 20 × 10 points however many pixels it has.
        {ui::ContentMode::Center, 2, {15, 20}, {25, 20}, {5, 20}},
    };
    for (const auto& c : cases) {
        auto window = whiteWindow({40, 40});
        auto imageView = ui::ImageView::create(redBlueImage(c.imageScale));
        imageView->setFrame({0, 0, 40, 40});
        imageView->setContentMode(c.mode);
        window->addSubview(imageView);
        const base::Bitmap picture = render::renderToBitmap(*window);
        EXPECT_TRUE(at(picture, c.red.x, c.red.y).near(kRed)) << static_cast<int>(c.mode);
        EXPECT_TRUE(at(picture, c.blue.x, c.blue.y).near(kBlue)) << static_cast<int>(c.mode);
        if (c.empty.x >= 0) {
            EXPECT_TRUE(at(picture, c.empty.x, c.empty.y).near(kWhite)) << static_cast<int>(c.mode);
        }
    }
}

TEST_F(RenderViewTest, AStretchableImageKeepsItsCapsWhole) {
    // 7 × 7 points at scale 2: a red top-left corner of 5 × 5 points, a green bottom-right point, blue elsewhere.
    base::Bitmap bitmap = base::Bitmap::filled(14, 14, 0x0000ffff);
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x) {
            if (x < 10 && y < 10) bitmap.setPixel(x, y, 0xff0000ff);
            if (x >= 12 && y >= 12) bitmap.setPixel(x, y, 0x00ff00ff);
        }
    }
    auto picture = ui::Image::fromBitmap(std::make_shared<base::Bitmap>(bitmap), 2);
    auto stretchable = picture->stretchableImage(5, 5);
    ASSERT_TRUE(stretchable->capInsets());
    EXPECT_EQ(*stretchable->capInsets(), (ui::EdgeInsets{5, 5, 1, 1}));
    EXPECT_FALSE(picture->capInsets());
    // Caps that leave no point to stretch stretch the picture as a whole.
    EXPECT_FALSE(picture->stretchableImage(7, 0)->capInsets());
    EXPECT_FALSE(picture->stretchableImage(-1, std::nan(""))->capInsets());

    auto window = whiteWindow({60, 40});
    auto imageView = ui::ImageView::create(stretchable);
    imageView->setFrame({0, 0, 60, 40});
    window->addSubview(imageView);
    const base::Bitmap drawn = render::renderToBitmap(*window);
    EXPECT_TRUE(at(drawn, 2, 2).near(kRed));
    EXPECT_TRUE(at(drawn, 4.5, 4.5).near(kRed));
    EXPECT_TRUE(at(drawn, 59.5, 39.5).near(kGreen));
    // Stretched as a whole, the picture would be red and green here.
    EXPECT_TRUE(at(drawn, 8, 8).near(kBlue));
    EXPECT_TRUE(at(drawn, 55, 37).near(kBlue));
}

TEST_F(RenderViewTest, AspectFillOverflowsOnlyWithoutClipping) {
    for (bool clips : {false, true}) {
        auto window = whiteWindow();
        auto imageView = ui::ImageView::create(redBlueImage());
        imageView->setFrame({30, 30, 40, 40});
        imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
        imageView->setClipsToBounds(clips);
        window->addSubview(imageView);
        const base::Bitmap picture = render::renderToBitmap(*window);
        EXPECT_TRUE(at(picture, 35, 50).near(kRed));
        EXPECT_EQ(at(picture, 20, 50).near(kRed), !clips);
    }
}

TEST(RenderImageTest, PicturesOutOfSightAreNotConverted) {
    struct Case {
        ui::Rect clip;
        ui::Rect destination;
        std::size_t converted;
    };
    const Case cases[] = {
        {{0, 0, 20, 20}, {0, 0, 10, 10}, 1},    // in sight
        {{0, 0, 20, 20}, {15, 15, 10, 10}, 1},  // partly in sight
        {{0, 0, 20, 20}, {40, 40, 10, 10}, 0},  // beyond the picture
        {{0, 0, 20, 20}, {-30, 0, 10, 10}, 0},  // before it
        {{0, 0, 5, 5}, {10, 10, 5, 5}, 0},      // inside the picture but outside the clip
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destination.x() << "," << c.destination.y());
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, c.clip.x(), c.clip.y(), c.clip.width(), c.clip.height());
        cairo_clip(cr);
        render::ImageDrawing images;
        const auto image = redBlueImage();
        images.draw(cr, *image, c.destination);
        EXPECT_EQ(images.cachedSurfaceCount(), c.converted);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

// A view that clips to its bounds is skipped once neither it nor its shadow can show; one that reaches into sight,
// or whose shadow does, is still drawn.
TEST_F(RenderViewTest, ClippingViewsOutOfSightAreSkippedButWhatReachesIntoSightIsDrawn) {
    struct Case {
        const char* name;
        ui::Rect frame;
        bool shadow;
        Rgba probe; // at (95, 50)
    };
    const Case cases[] = {
        {"out of sight", {120, 40, 20, 20}, false, kWhite},
        {"out of sight, its shadow in sight", {120, 40, 20, 20}, true, Rgba{0, 0, 0, 255}},
        {"partly in sight", {90, 40, 20, 20}, false, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = whiteWindow();
        auto view = coloured(c.frame, ui::Color::red());
        view->setClipsToBounds(true);
        if (c.shadow) {
            view->setShadowColor(ui::Color::black());
            view->setShadowOpacity(1);
            view->setShadowOffset({-30, 0});
        }
        view->addSubview(coloured({0, 0, 20, 20}, ui::Color::red()));
        window->addSubview(view);
        const base::Bitmap picture = render::renderToBitmap(*window);
        EXPECT_TRUE(at(picture, 95, 50).near(c.probe));
    }
}

// A view that does not clip is a frame for its subviews: out of sight, its own drawing is skipped and each subview
// is still looked at, so one that reaches into sight is drawn.
TEST_F(RenderViewTest, ViewsOutOfSightAreNotDrawnButTheirSubviewsInSightAre) {
    auto window = whiteWindow();
    window->addSubview(coloured({10, 10, 20, 20}, ui::Color::red()));                // in sight
    window->addSubview(coloured({300, 10, 20, 20}, ui::Color::red()));               // beyond the right edge
    auto frameOnly = coloured({-200, 0, 100, 100}, ui::Color::blue());              // before the left edge
    frameOnly->addSubview(coloured({-50, 0, 20, 20}, ui::Color::blue()));            // further out still
    frameOnly->addSubview(coloured({260, 60, 20, 20}, ui::Color::red()));            // at (60, 60) in the window
    window->addSubview(frameOnly);
    render::Renderer renderer;
    const base::Bitmap picture = renderer.render(*window, 2);
    EXPECT_TRUE(at(picture, 20, 20).near(kRed));
    EXPECT_TRUE(at(picture, 70, 70).near(kRed));
    // The window, the view in sight and the subview reaching into sight.
    EXPECT_EQ(renderer.lastFrameStats().viewsDrawn, 3u);

    // A picture placed beyond its view's bounds by its content mode counts as that view's drawing.
    auto wide = ui::ImageView::create({-40, 40, 30, 10});
    wide->setImage(ui::Image::solid(ui::Color::red(), {100, 10}));
    wide->setContentMode(ui::ContentMode::Center);
    window->addSubview(wide);
    const base::Bitmap withPicture = renderer.render(*window, 2);
    EXPECT_TRUE(at(withPicture, 5, 45).near(kRed)) << "the picture overflows into sight";
    EXPECT_EQ(renderer.lastFrameStats().viewsDrawn, 4u);
}

// What lies under a later sibling that paints all that can be seen (its opaque background, or an opaque picture
// stretched over it, maybe inside a pager) is not drawn; a see-through, faded, turned, rounded or partial cover
// hides nothing.
TEST_F(RenderViewTest, ViewsUnderAnOpaqueCoverAreNotDrawn) {
    auto build = [](const std::function<std::shared_ptr<ui::View>()>& makeCover) {
        auto window = whiteWindow();
        auto feed = coloured({0, 0, 100, 100}, ui::Color::blue());
        for (int i = 0; i < 3; ++i) feed->addSubview(coloured({10, 10.0 + 30 * i, 80, 20}, ui::Color::red()));
        window->addSubview(feed);
        window->addSubview(makeCover());
        return window;
    };
    base::Bitmap opaqueGreen = base::Bitmap::filled(50, 50, 0x00FF00FF);
    render::Renderer renderer; // the opaque picture is made ready to draw with this renderer's support
    opaqueGreen.prepareForDrawing();
    auto opaquePicture = ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(opaqueGreen));
    auto translucentPicture = ui::Image::solid(ui::Color::green().withAlpha(0.5), {50, 50});
    // A two-page pager whose first page is the opaque picture, scrolled to `offset`.
    auto pagerAt = [&](double offset) {
        auto pager = ui::ScrollView::create({0, 0, 100, 100});
        pager->setContentSize({200, 100});
        auto page = ui::ImageView::create(opaquePicture);
        page->setFrame({0, 0, 100, 100});
        pager->addSubview(page);
        pager->setContentOffset({offset, 0});
        return std::static_pointer_cast<ui::View>(pager);
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::View>()> cover;
        bool hides;
    };
    const Case cases[] = {
        {"opaque background", [] { return coloured({0, 0, 100, 100}, ui::Color::green()); }, true},
        {"opaque picture on a pager's first page", [&] { return pagerAt(0); }, true},
        {"translucent background", [] { return coloured({0, 0, 100, 100}, ui::Color::green().withAlpha(0.5)); }, false},
        {"faded",
         [] {
             auto cover = coloured({0, 0, 100, 100}, ui::Color::green());
             cover->setAlpha(0.9);
             return cover;
         },
         false},
        {"rounded",
         [] {
             auto cover = coloured({0, 0, 100, 100}, ui::Color::green());
             cover->setCornerRadius(8);
             return cover;
         },
         false},
        {"turned",
         [] {
             auto cover = coloured({0, 0, 100, 100}, ui::Color::green());
             cover->setTransform(ui::AffineTransform::makeRotation(0.1));
             return cover;
         },
         false},
        {"part of the window", [] { return coloured({0, 0, 100, 60}, ui::Color::green()); }, false},
        {"translucent picture",
         [&] {
             auto view = ui::ImageView::create(translucentPicture);
             view->setFrame({0, 0, 100, 100});
             return std::static_pointer_cast<ui::View>(view);
         },
         false},
        {"pager scrolled past the opaque page", [&] { return pagerAt(50); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = build(c.cover);
        const base::Bitmap picture = renderer.render(*window, 2);
        // The feed and its three rows are drawn only when nothing hides them.
        const std::size_t underneath = c.hides ? 0 : 4;
        EXPECT_EQ(renderer.lastFrameStats().viewsDrawn, 2 + underneath + (c.cover()->subviews().empty() ? 0 : 1));
        if (c.hides) {
            EXPECT_TRUE(at(picture, 50, 20).near({0, 255, 0, 255}));
        }
    }
}

// A page stacked under an opaque page of its own size is not drawn, though the cover does not fill the window: all
// the page could show lies under it. A page with a row reaching out below the cover is drawn.
TEST_F(RenderViewTest, APageStackedUnderAnOpaquePageOfItsSizeIsNotDrawn) {
    render::Renderer renderer;
    auto drawnWith = [&](bool reachingOut) {
        auto window = whiteWindow();
        auto screen = ui::View::create({0, 0, 100, 60});
        auto page = coloured({0, 0, 100, 60}, ui::Color::blue());
        for (int i = 0; i < 3; ++i) page->addSubview(coloured({10, 5.0 + 15 * i, 80, 10}, ui::Color::red()));
        if (reachingOut) page->addSubview(coloured({10, 50, 80, 30}, ui::Color::red()));
        screen->addSubview(page);
        screen->addSubview(coloured({0, 0, 100, 60}, ui::Color::green()));
        window->addSubview(screen);
        const base::Bitmap picture = renderer.render(*window, 2);
        EXPECT_TRUE(at(picture, 50, 25).near({0, 255, 0, 255}));
        EXPECT_EQ(at(picture, 50, 70).near(kRed), reachingOut);
        return renderer.lastFrameStats().viewsDrawn;
    };
    const std::size_t stacked = drawnWith(false);
    EXPECT_EQ(drawnWith(true) - stacked, 5u) << "the page and its four rows";
}

// A view whose visible part a subview paints over opaquely draws neither its background nor its content (its
// picture is not even converted); a subview covering part of it, or see-through, leaves it drawn.
TEST_F(RenderViewTest, AViewUnderAnOpaqueSubviewSkipsItsOwnDrawing) {
    render::Renderer renderer;
    struct Case {
        const char* name;
        ui::Rect cover;
        ui::Color colour;
        bool drawsPicture;
    };
    const Case cases[] = {
        {"opaque, whole", {0, 0, 60, 60}, ui::Color::green(), false},
        {"opaque, beyond", {-10, -10, 80, 80}, ui::Color::green(), false},
        {"opaque, half", {0, 0, 60, 30}, ui::Color::green(), true},
        {"see-through", {0, 0, 60, 60}, ui::Color::green().withAlpha(0.5), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = whiteWindow();
        auto pictureView = ui::ImageView::create({20, 20, 60, 60});
        pictureView->setImage(ui::Image::solid(ui::Color::red(), {60, 60}));
        pictureView->setBackgroundColor(ui::Color::blue());
        pictureView->addSubview(coloured(c.cover, c.colour));
        window->addSubview(pictureView);
        const base::Bitmap picture = renderer.render(*window, 2);
        EXPECT_EQ(renderer.lastFrameStats().picturesConverted, c.drawsPicture ? 1u : 0u);
        // Low in the view: under the cover, the cover's half-blend over the picture, or the picture itself.
        const Rgba low = !c.drawsPicture ? Rgba{0, 255, 0, 255} : c.cover.height() < 60 ? kRed : Rgba{128, 128, 0, 255};
        EXPECT_TRUE(at(picture, 50, 65).near(low));
    }
}

// Looking for the pictures a frame would draw: only an undecoded one in sight, not hidden and not under an opaque
// cover (an undecoded picture whose file has no alpha is one), is decoded (as awaited background work, queued once); the others stay as they are. (Button backgrounds:
// image views would decode their pictures ahead on entering the window.)
TEST_F(RenderViewTest, PicturesOnShowAreDecodedAndOnlyThey) {
    render::Renderer renderer;
    const std::string png = *base::Bitmap::filled(8, 8, 0x00FF00FF).encodePng();
    auto window = whiteWindow();
    auto showing = [&](const ui::Rect& frame) {
        auto bitmap = base::Bitmap::decodeForDrawingLater(png);
        EXPECT_TRUE(bitmap && !bitmap->isDecoded());
        auto button = ui::Button::create(ui::ButtonType::Custom, frame);
        button->setBackgroundImage(ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap))),
                                   ui::ControlState::Normal);
        return button;
    };
    auto shown = showing({10, 10, 20, 20});
    auto outOfSight = showing({150, 10, 20, 20});
    auto hidden = showing({40, 10, 20, 20});
    hidden->setHidden(true);
    auto page = ui::View::create({0, 50, 100, 50});
    auto covered = showing({10, 10, 20, 20});
    page->addSubview(covered);
    for (const auto& view : {shown, outOfSight, hidden}) window->addSubview(view);
    window->addSubview(page);
    window->addSubview(coloured({0, 50, 100, 50}, ui::Color::blue()));
    // A picture whose file says it has no transparency covers what lies beneath it before it is decoded itself.
    auto underPicture = showing({70, 10, 20, 20});
    window->addSubview(underPicture);
    const std::string rgbPng = *base::Bitmap::encodePngRows(
        4, 4, [](int, std::uint8_t* scratch) { return static_cast<const std::uint8_t*>(std::memset(scratch, 200, 12)); },
        base::Bitmap::PngCompression::Fast, base::Bitmap::PngChannels::Rgb);
    auto opaquePicture = ui::Image::fromDataDecodedLater(rgbPng);
    ASSERT_TRUE(opaquePicture && opaquePicture->declaresOpaque() && !opaquePicture->isDecoded());
    auto opaqueCover = ui::ImageView::create({60, 0, 40, 40});
    opaqueCover->setImageWithURL("", opaquePicture); // a placeholder is not decoded ahead: nothing races the walk
    window->addSubview(opaqueCover);
    window->setHidden(false); // on the screen

    EXPECT_EQ(renderer.decodePicturesOnShow({window}, {100, 100}, 2).decoding, 2u) << "the cover's and one other";
    EXPECT_EQ(renderer.decodePicturesOnShow({window}, {100, 100}, 2).decoding, 0u) << "queued once";
    base::dispatch::waitForBackgroundIdle();
    EXPECT_TRUE(shown->currentBackgroundImage()->isDecoded());
    for (const auto& view : {outOfSight, hidden, covered, underPicture}) {
        EXPECT_FALSE(view->currentBackgroundImage()->isDecoded());
    }
    EXPECT_EQ(renderer.decodePicturesOnShow({window}, {100, 100}, 2).decoding, 0u);
    const base::Bitmap picture = renderer.render(*window, 2);
    EXPECT_TRUE(at(picture, 20, 20).near({0, 255, 0, 255}));
    EXPECT_TRUE(at(picture, 80, 20).near({200, 200, 200, 255}));
    EXPECT_FALSE(underPicture->currentBackgroundImage()->isDecoded()) << "not drawn either";
}

// A named picture shown by a view that is built but not in a window is not decoded; once the view enters the
// window where it can be seen it is decoded in the background, and drawn; out of sight, when first drawn.
TEST_F(RenderViewTest, PicturesAreDecodedWhenTheirViewEntersTheWindow) {
    const auto resources =
        std::filesystem::temp_directory_path() / ("kelvora-render-resources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(resources / "images");
    std::ofstream(resources / "images" / "badge.png", std::ios::binary)
        << *base::Bitmap::filled(8, 8, 0xFF0000FF).encodePng();
    base::Bundle::main().setResourcePath(resources);
    ui::Image::clearNamedCache();

    auto window = whiteWindow();
    auto card = ui::View::create({0, 0, 100, 100});
    auto badge = ui::ImageView::create({40, 10, 8, 8});
    badge->setImage(ui::Image::named("badge"));
    card->addSubview(badge);
    ASSERT_TRUE(badge->image());
    base::dispatch::waitForBackgroundIdle();
    EXPECT_FALSE(badge->image()->isDecoded()) << "built, not in a window";
    window->addSubview(card);
    base::dispatch::waitForBackgroundIdle();
    EXPECT_TRUE(badge->image()->isDecoded());
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, 44, 14).near(kRed));

    // On a later page of a pager, out of the window's sight, the picture waits until it is drawn.
    std::ofstream(resources / "images" / "page.png", std::ios::binary)
        << *base::Bitmap::filled(8, 8, 0x0000FFFF).encodePng();
    auto pager = ui::ScrollView::create(window->bounds());
    auto laterPage = ui::ImageView::create({window->bounds().width() + 10, 10, 8, 8});
    laterPage->setImage(ui::Image::named("page"));
    pager->addSubview(laterPage);
    window->addSubview(pager);
    base::dispatch::waitForBackgroundIdle();
    EXPECT_FALSE(laterPage->image()->isDecoded()) << "out of sight";
    pager->setContentOffset({window->bounds().width(), 0});
    const base::Bitmap scrolled = render::renderToBitmap(*window);
    EXPECT_TRUE(at(scrolled, 14, 14).near(kBlue));

    ui::Image::clearNamedCache();
    base::Bundle::main().setResourcePath({});
    std::filesystem::remove_all(resources);
}

// Pictures made ready to draw where they were decoded are drawn as they are: no conversion at draw time, the same
// picture on screen, and an opaque one gives back exactly its pixels from the one copy it keeps.
TEST(RenderImageTest, PicturesPreparedOffTheMainLoopDrawWithoutConversion) {
    render::Renderer renderer; // registers the drawing support
    base::Bitmap opaque = base::Bitmap::filled(10, 10, 0x2080C0FF);
    opaque.setPixel(9, 9, 0xFF0000FF);
    const base::Bitmap original = opaque;
    base::Bitmap translucent = base::Bitmap::filled(10, 10, 0x2080C080);
    for (base::Bitmap* bitmap : {&opaque, &translucent}) bitmap->prepareForDrawing();
    EXPECT_FALSE(opaque.holdsRgbaPixels());
    EXPECT_TRUE(translucent.holdsRgbaPixels());
    EXPECT_EQ(opaque, original);

    render::ImageDrawing images;
    const render::SurfacePtr surface = render::CairoImage::createSurface(20, 10);
    cairo_t* cr = cairo_create(surface.get());
    images.draw(cr, *ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(opaque)), {0, 0, 10, 10});
    images.draw(cr, *ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(translucent)), {10, 0, 10, 10});
    cairo_destroy(cr);
    EXPECT_EQ(images.conversionCount(), 0u);
    const base::Bitmap drawn = render::CairoImage::bitmapFromSurface(surface.get());
    EXPECT_TRUE(Rgba::of(drawn.pixelAt(2, 2)).near({0x20, 0x80, 0xC0, 0xFF}));
    EXPECT_TRUE(Rgba::of(drawn.pixelAt(9, 9)).near(kRed));
    EXPECT_TRUE(Rgba::of(drawn.pixelAt(15, 5)).near({0x20, 0x80, 0xC0, 0x80}, 3));

    // Decoded straight into cairo's form: the same pixels back, and the same picture drawn (a translucent one
    // premultiplied on the way).
    for (const bool opaqueSource : {true, false}) {
        const base::Bitmap& source = opaqueSource ? original : translucent;
        const auto decoded = base::Bitmap::decodeForDrawing(*source.encodePng());
        ASSERT_TRUE(decoded);
        // An opaque picture is drawn from an RGB surface (no blending), a translucent one from a premultiplied one.
        const render::SurfacePtr form = render::CairoImage::surfaceOf(decoded->drawingForm());
        EXPECT_EQ(cairo_image_surface_get_format(form.get()),
                  opaqueSource ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(*decoded, source);
        render::ImageDrawing direct;
        const render::SurfacePtr target = render::CairoImage::createSurface(10, 10);
        cairo_t* paint = cairo_create(target.get());
        direct.draw(paint, *ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(*decoded)), {0, 0, 10, 10});
        cairo_destroy(paint);
        EXPECT_EQ(direct.conversionCount(), 0u);
        EXPECT_TRUE(Rgba::of(render::CairoImage::bitmapFromSurface(target.get()).pixelAt(4, 4))
                        .near(Rgba::of(source.pixelAt(4, 4)), 1));
    }
}

// Converted pictures are kept within a bound of bytes, least recently drawn out first; a picture larger than the
// bound is drawn but not kept.
TEST(RenderImageTest, ConvertedPicturesAreKeptWithinABoundOfBytes) {
    const std::size_t pictureBytes = 10 * 10 * 4;
    render::ImageDrawing images(2 * pictureBytes);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(surface);
    const auto a = ui::Image::solid(ui::Color::red(), {10, 10});
    const auto b = ui::Image::solid(ui::Color::blue(), {10, 10});
    const auto c = ui::Image::solid(ui::Color::green(), {10, 10});
    images.draw(cr, *a, {0, 0, 10, 10});
    images.draw(cr, *b, {0, 0, 10, 10});
    images.draw(cr, *a, {0, 0, 10, 10}); // a is now the most recently drawn
    EXPECT_EQ(images.conversionCount(), 2u);
    images.draw(cr, *c, {0, 0, 10, 10}); // over the bound: b goes
    EXPECT_EQ(images.conversionCount(), 3u);
    EXPECT_EQ(images.cachedSurfaceCount(), 2u);
    EXPECT_EQ(images.cachedSurfaceBytes(), 2 * pictureBytes);
    images.draw(cr, *a, {0, 0, 10, 10});
    EXPECT_EQ(images.conversionCount(), 3u) << "a was kept";
    images.draw(cr, *b, {0, 0, 10, 10});
    EXPECT_EQ(images.conversionCount(), 4u) << "b was converted again";

    const auto large = ui::Image::solid(ui::Color::red(), {20, 20});
    images.draw(cr, *large, {0, 0, 20, 20});
    EXPECT_EQ(images.conversionCount(), 5u);
    EXPECT_LE(images.cachedSurfaceBytes(), 2 * pictureBytes);
    cairo_surface_flush(surface);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    EXPECT_EQ(pixels[15 * 20 + 15], 0xFFFF0000u) << "the large picture was drawn";
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Surfaces of pictures that are gone (rows scrolled away let go of theirs) are dropped when asked (the renderer
// asks after every frame), well below the bound; those of pictures still held stay.
TEST(RenderImageTest, SurfacesOfPicturesThatAreGoneAreDropped) {
    render::ImageDrawing images;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cairo_t* cr = cairo_create(surface);
    const auto kept = ui::Image::solid(ui::Color::red(), {10, 10});
    images.draw(cr, *kept, {0, 0, 10, 10});
    for (int i = 0; i < 5; ++i) {
        const auto passing = ui::Image::solid(ui::Color::fromRGB255(i * 40, 0, 255), {10, 10});
        images.draw(cr, *passing, {0, 0, 10, 10});
    }
    EXPECT_EQ(images.cachedSurfaceCount(), 6u);
    images.dropSurfacesOfGonePictures();
    EXPECT_EQ(images.cachedSurfaceCount(), 1u);
    images.draw(cr, *kept, {0, 0, 10, 10});
    EXPECT_EQ(images.conversionCount(), 6u) << "the picture still held was kept";
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

class CountedRows : public ui::TableViewDataSource {
public:
    explicit CountedRows(int rows) : rows_(rows) {}
    int numberOfRows(ui::TableView&, int) override { return rows_; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override {
        auto cell = table.dequeueReusableCell("row");
        cell->textLabel()->setText("Row " + std::to_string(indexPath.row));
        return cell;
    }

private:
    int rows_;
};

// A scrolled table draws its visible cells only: what a picture of it costs does not grow with its rows.
TEST_F(RenderViewTest, AScrolledTableDrawsOnlyItsVisibleCells) {
    std::vector<std::size_t> drawn;
    for (const int rows : {50, 5000}) {
        auto window = whiteWindow({320, 220});
        auto table = ui::TableView::create({0, 0, 320, 220});
        auto source = std::make_shared<CountedRows>(rows);
        table->registerCell(
            "row", [](const std::string& id) { return ui::TableViewCell::create(ui::TableViewCellStyle::Default, id); });
        table->setRowHeight(44);
        table->setDataSource(source);
        window->addSubview(table);
        table->layoutIfNeeded();
        table->setContentOffset({0, 44 * 20 + 22});
        render::Renderer renderer;
        const base::Bitmap picture = renderer.render(*window, 2);
        ASSERT_FALSE(picture.isEmpty());
        drawn.push_back(renderer.lastFrameStats().viewsDrawn);
        // Five rows fill the table; half rows at both ends make six.
        EXPECT_LE(table->visibleCells().size(), 6u);
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    EXPECT_LT(drawn[0], 40u);
}

// --- Text

ui::Rect inkBox(const base::Bitmap& picture, double scale) {
    int x0 = picture.width(), y0 = picture.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Rgba p = Rgba::of(picture.pixelAt(x, y));
            if (p.a > 0 && (p.r < 160 || p.g < 160 || p.b < 160)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) return {};
    return {x0 / scale, y0 / scale, (x1 - x0 + 1) / scale, (y1 - y0 + 1) / scale};
}

using RenderTextTest = RenderTest;

// Fonts loaded on other threads while this one draws text (as the renderer's text thread does during launch) leave
// the text drawn as it is without them.
TEST_F(RenderTextTest, FontsLoadedOnAnotherThreadWhileTextIsDrawn) {
    SKIP_WITHOUT_CJK_FONT();
    auto window = whiteWindow({200, 60});
    auto label = ui::Label::create({10, 10, 180, 40});
    label->setText("首页 Frames 镜框");
    window->addSubview(label);
    const base::Bitmap before = render::renderToBitmap(*window);
    std::vector<std::thread> warmUps;
    for (int i = 0; i < 3; ++i) {
        warmUps.emplace_back([bold = i % 2 == 1] {
            const render::SurfacePtr scratch = render::CairoImage::createSurface(1, 1);
            cairo_t* cr = cairo_create(scratch.get());
            cairo_scale(cr, 2, 2);
            render::TextDrawing::loadFont(cr, bold ? ui::Font::boldSystemFont(17) : ui::Font::systemFont(17));
            cairo_destroy(cr);
        });
    }
    std::vector<base::Bitmap> during;
    for (int i = 0; i < 3; ++i) during.push_back(render::renderToBitmap(*window));
    for (auto& thread : warmUps) thread.join();
    EXPECT_GT(count(before, {10, 10, 180, 40}, isInk), 40);
    for (const auto& picture : during) EXPECT_EQ(picture, before);
}

// Every thread draws text with the one font map (the renderer looks fonts up and rasterises text on a thread of its
// own): text drawn on several threads at once is the text one thread draws alone.
TEST_F(RenderTextTest, TextDrawnOnSeveralThreadsAtOnceIsTheSame) {
    SKIP_WITHOUT_CJK_FONT();
    auto draw = [](int size) {
        const render::SurfacePtr surface = render::CairoImage::createSurface(240, 60);
        cairo_t* cr = cairo_create(surface.get());
        cairo_scale(cr, 2, 2);
        render::TextDrawing::Style style;
        style.font = ui::Font::systemFont(size);
        style.color = ui::Color::black();
        render::TextDrawing::drawLine(cr, "首页 Frames 镜框", {0, 0, 120, 30}, style);
        cairo_destroy(cr);
        cairo_surface_flush(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        return std::string(reinterpret_cast<const char*>(data),
                           std::size_t(cairo_image_surface_get_stride(surface.get())) * 60);
    };
    const std::vector<int> sizes{11, 13, 15, 17};
    std::vector<std::string> alone;
    for (int size : sizes) alone.push_back(draw(size));
    std::vector<std::string> together(sizes.size() * 3);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < together.size(); ++i) {
        threads.emplace_back([&, i] { together[i] = draw(sizes[i % sizes.size()]); });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < together.size(); ++i) EXPECT_EQ(together[i], alone[i % sizes.size()]) << i;
    EXPECT_NE(alone[0], alone[1]);
}

TEST_F(RenderTextTest, LabelGlyphsStayInsideTheirFrame) {
    SKIP_WITHOUT_CJK_FONT();
    struct Case {
        const char* text;
        int lines;
        ui::Rect frame;
    };
    const Case cases[] = {
        {"Kelvora 眼镜", 1, {10, 10, 150, 30}},
        // Far too long for one line: truncated with an ellipsis inside the frame.
        {"A very long product name that cannot fit 一副很长很长的眼镜名称", 1, {10, 10, 120, 24}},
        // Wrapped over several lines.
        {"镜片 镜框 验光 配镜 售后 评价 购物车 优惠券 地址", 0, {10, 10, 80, 90}},
    };
    for (const auto& c : cases) {
        auto window = whiteWindow({200, 120});
        auto label = ui::Label::create(c.frame);
        label->setText(c.text);
        label->setNumberOfLines(c.lines);
        window->addSubview(label);
        const base::Bitmap picture = render::renderToBitmap(*window);
        EXPECT_GT(count(picture, c.frame, isInk), 40) << c.text;
        EXPECT_EQ(count(picture, c.frame, isInk, true), 0) << c.text;
    }
}

TEST_F(RenderTextTest, WrappedLabelUsesSeveralLines) {
    SKIP_WITHOUT_CJK_FONT();
    auto window = whiteWindow({200, 200});
    auto label = ui::Label::create({0, 0, 80, 200});
    label->setText("镜片 镜框 验光 配镜 售后 评价 购物车 优惠券 地址");
    label->setNumberOfLines(0);
    window->addSubview(label);
    const ui::Rect ink = inkBox(render::renderToBitmap(*window), scale());
    EXPECT_GT(ink.height(), 3 * label->font().lineHeight());
    EXPECT_LE(ink.width(), 80);
}

TEST_F(RenderTextTest, AlignmentPlacesTheText) {
    SKIP_WITHOUT_CJK_FONT();
    struct Case {
        ui::TextAlignment alignment;
        double expectedMidX;
    };
    const Case cases[] = {{ui::TextAlignment::Left, 20}, {ui::TextAlignment::Center, 100}, {ui::TextAlignment::Right, 180}};
    for (const auto& c : cases) {
        auto window = whiteWindow({200, 40});
        auto label = ui::Label::create({0, 0, 200, 40});
        label->setText("眼镜店"); // about 51 points wide at 17 points
        label->setTextAlignment(c.alignment);
        window->addSubview(label);
        const ui::Rect ink = inkBox(render::renderToBitmap(*window), scale());
        ASSERT_FALSE(ink.isEmpty());
        const double model = ui::TextMetrics::width("眼镜店", label->font());
        const double expected = c.alignment == ui::TextAlignment::Left    ? model / 2
                                : c.alignment == ui::TextAlignment::Right ? 200 - model / 2
                                                                          : 100;
        EXPECT_NEAR(ink.midX(), expected, 6) << static_cast<int>(c.alignment);
    }
}

// Blanks at a title's ends are drawn at the widths the layout measured, whatever the font's blanks measure: two
// titles padded to sit side by side on one frame ("3    " over "   秒") do not draw over each other.
TEST_F(RenderTextTest, BlanksAtALinesEndsKeepTheirMeasuredRoom) {
    SKIP_WITHOUT_CJK_FONT();
    auto reddish = [](const Rgba& p) { return p.r > 180 && p.g < 90 && p.b < 90; };
    auto bluish = [](const Rgba& p) { return p.b > 180 && p.r < 90 && p.g < 90; };
    auto window = whiteWindow({30, 30});
    for (const auto& [title, colour] : {std::pair{"3    ", ui::Color::red()}, std::pair{"   秒", ui::Color::blue()}}) {
        auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 30, 30});
        button->titleLabel()->setFont(ui::Font::systemFont(12));
        button->setTitle(title);
        button->setTitleColor(colour);
        window->addSubview(button);
    }
    const base::Bitmap picture = render::renderToBitmap(*window);
    int redRight = -1, blueLeft = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Rgba p = Rgba::of(picture.pixelAt(x, y));
            if (reddish(p)) redRight = std::max(redRight, x);
            if (bluish(p)) blueLeft = std::min(blueLeft, x);
        }
    }
    ASSERT_GE(redRight, 0) << "the number is drawn";
    ASSERT_LT(blueLeft, picture.width()) << "the sign is drawn";
    EXPECT_LT(redRight, blueLeft) << "the number ends before the sign begins";

    // A glyph after blanks in a left-aligned label begins as far right of where it begins without them as the
    // blanks measure; a glyph before blanks in a right-aligned label ends that far left.
    auto inkOf = [&](const char* text, ui::TextAlignment alignment) {
        auto line = whiteWindow({100, 30});
        auto label = ui::Label::create({0, 0, 100, 30});
        label->setFont(ui::Font::systemFont(20));
        label->setTextAlignment(alignment);
        label->setText(text);
        line->addSubview(label);
        return inkBox(render::renderToBitmap(*line), scale());
    };
    const double blanks = ui::TextMetrics::width("      ", ui::Font::systemFont(20));
    EXPECT_NEAR(inkOf("      甲", ui::TextAlignment::Left).minX() - inkOf("甲", ui::TextAlignment::Left).minX(), blanks,
                0.5);
    EXPECT_NEAR(inkOf("甲", ui::TextAlignment::Right).maxX() - inkOf("甲      ", ui::TextAlignment::Right).maxX(),
                blanks, 0.5);
}

// The lines drawn are the lines measured: a bubble's text wrapped by character just before a comma keeps the comma
// on the line before, with the character it follows.
TEST_F(RenderTextTest, ClosingPunctuationIsDrawnOnTheLineBefore) {
    SKIP_WITHOUT_CJK_FONT();
    const ui::Font font = ui::Font::systemFont(14);
    auto window = whiteWindow({220, 60});
    auto label = ui::Label::create({0, 0, 200, 2 * font.lineHeight()});
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::CharWrap);
    label->setText("感谢您的反馈！我们已经记下了，会尽快改进。");
    window->addSubview(label);
    const ui::TextLayout layout = label->textLayout();
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].text, "感谢您的反馈！我们已经记下");
    EXPECT_EQ(layout.lines[1].text, "了，会尽快改进。");

    const base::Bitmap picture = render::renderToBitmap(*window);
    const double h = font.lineHeight();
    const double firstLineEnd = ui::TextMetrics::width("感谢您的反馈！我们已经记下", font);
    EXPECT_GT(count(picture, {0, 0, firstLineEnd, h}, isInk), 100) << "the first line";
    EXPECT_EQ(count(picture, {firstLineEnd + 1, 0, 200 - firstLineEnd - 1, h}, isInk), 0)
        << "nothing drawn after the first line's last character";
    // The second line begins with a character whose strokes reach its top half, not a comma at its foot.
    EXPECT_GT(count(picture, {0, h, 14, h / 2}, isInk), 10) << "the second line's first character";
}

TEST_F(RenderTextTest, AttributedRangesColourTheirCharacters) {
    SKIP_WITHOUT_CJK_FONT();
    auto window = whiteWindow({200, 40});
    auto label = ui::Label::create({0, 0, 200, 40});
    ui::AttributedString text("红红红蓝蓝蓝");
    text.setForegroundColor(ui::Color::red(), {0, 3});
    text.setForegroundColor(ui::Color::blue(), {3, 3});
    label->setAttributedText(text);
    window->addSubview(label);
    const base::Bitmap picture = render::renderToBitmap(*window);
    const double split = ui::TextMetrics::width("红红红", label->font());
    auto reddish = [](const Rgba& p) { return p.r > 200 && p.g < 80 && p.b < 80; };
    auto bluish = [](const Rgba& p) { return p.b > 200 && p.r < 80 && p.g < 80; };
    EXPECT_GT(count(picture, {0, 0, split, 40}, reddish), 20);
    EXPECT_EQ(count(picture, {0, 0, split, 40}, bluish), 0);
    EXPECT_GT(count(picture, {split, 0, 200 - split, 40}, bluish), 20);
    EXPECT_EQ(count(picture, {split, 0, 200 - split, 40}, reddish), 0);
}

TEST_F(RenderTextTest, ButtonTitleTakesTheColourOfItsState) {
    SKIP_WITHOUT_CJK_FONT();
    const ui::Color normal = *ui::Color::fromHex("#333333");
    const ui::Color highlighted = *ui::Color::fromHex("#1a7f37");
    const ui::Color selected = *ui::Color::fromHex("#c62424");
    const ui::Color disabled = *ui::Color::fromHex("#2050d0");
    struct Case {
        const char* name;
        std::function<void(ui::Button&)> state;
        ui::Color expected;
    };
    const Case cases[] = {
        {"normal", [](ui::Button&) {}, normal},
        {"highlighted", [](ui::Button& b) { b.setHighlighted(true); }, highlighted},
        {"selected", [](ui::Button& b) { b.setSelected(true); }, selected},
        {"disabled", [](ui::Button& b) { b.setEnabled(false); }, disabled},
    };
    for (const auto& c : cases) {
        auto window = whiteWindow({120, 44});
        auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 120, 44});
        button->setTitle("购买");
        button->setTitleColor(normal);
        button->setTitleColor(highlighted, ui::ControlState::Highlighted);
        button->setTitleColor(selected, ui::ControlState::Selected);
        button->setTitleColor(disabled, ui::ControlState::Disabled);
        c.state(*button);
        window->addSubview(button);
        const base::Bitmap picture = render::renderToBitmap(*window);
        const Rgba want = Rgba::of(c.expected);
        const int exact = count(picture, {0, 0, 120, 44}, [&](const Rgba& p) { return p.near(want, 10); });
        EXPECT_GT(exact, 10) << c.name;
        for (const auto& other : cases) {
            if (other.name == c.name) continue;
            const Rgba unwanted = Rgba::of(other.expected);
            EXPECT_EQ(count(picture, {0, 0, 120, 44}, [&](const Rgba& p) { return p.near(unwanted, 10); }), 0)
                << c.name << " shows the colour of " << other.name;
        }
    }
}

TEST_F(RenderTextTest, ChineseTextIsDrawnWithRealGlyphs) {
    SKIP_WITHOUT_CJK_FONT();
    // Distinct characters give distinct pictures: missing glyphs would all be drawn as the same box.
    auto draw = [&](const char* text) {
        auto window = whiteWindow({60, 30});
        auto label = ui::Label::create({0, 0, 60, 30});
        label->setText(text);
        window->addSubview(label);
        return render::renderToBitmap(*window);
    };
    const base::Bitmap a = draw("镜");
    const base::Bitmap b = draw("眼");
    EXPECT_GT(count(a, {0, 0, 60, 30}, isInk), 20);
    EXPECT_FALSE(a == b);
}

TEST_F(RenderTextTest, BrokenTextIsDrawnWithoutHarm) {
    auto window = whiteWindow({200, 40});
    auto label = ui::Label::create({0, 0, 200, 40});
    ui::AttributedString text(std::string("ab\xff\xfe\xc3 镜片\xe9\x95"));
    text.setForegroundColor(ui::Color::red(), {0, 100});
    label->setAttributedText(text);
    window->addSubview(label);
    auto empty = ui::Label::create({0, 0, 0, 0});
    empty->setText("看不见");
    window->addSubview(empty);
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_EQ(count(picture, {0, 0, 200, 40}, isInk, true), 0);
    if (render::TextDrawing::hasPreferredFamily()) {
        EXPECT_GT(count(picture, {0, 0, 200, 40}, isInk), 20);
    }
}

// --- Files

using RenderSnapshotTest = RenderTest;

TEST_F(RenderSnapshotTest, WritesAPngOfTheWindowAtScreenScale) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelvora-render-" + std::to_string(::getpid()));
    const auto path = dir / "nested" / "window.png";
    auto window = ui::Window::create({0, 0, 30, 20});
    window->setBackgroundColor(ui::Color::red());
    ASSERT_TRUE(render::snapshot(*window, path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto decoded = base::Bitmap::decode(bytes.str());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 60);
    EXPECT_EQ(decoded->height(), 40);
    EXPECT_TRUE(Rgba::of(decoded->pixelAt(30, 20)).near(kRed));
    std::filesystem::remove_all(dir);
}

// The fonts of the text on show are looked up ahead of the first frame: each size and weight once, a few at a time,
// hidden and empty labels left out, and all of them again at another scale. Text a frame would not draw loads no
// font: out of sight, or under an opaque cover (the tabs under the first launch's full-screen guide).
TEST_F(RenderSnapshotTest, FontsOnShowAreLoadedOnceEach) {
    auto window = ui::Window::create({0, 0, 100, 100});
    auto tabs = ui::View::create({0, 0, 100, 100});
    window->addSubview(tabs);
    auto add = [&](const ui::Font& font, const std::string& text, bool hidden, const ui::Rect& frame = {0, 0, 100, 20}) {
        auto label = ui::Label::create(frame);
        label->setFont(font);
        label->setText(text);
        label->setHidden(hidden);
        tabs->addSubview(label);
    };
    add(ui::Font::systemFont(12), "一", false);
    add(ui::Font::systemFont(12), "二", false);
    add(ui::Font::boldSystemFont(15), "三", false);
    add(ui::Font::systemFont(20), "hidden", true);
    add(ui::Font::systemFont(21), "", false);
    add(ui::Font::systemFont(22), "out of sight", false, {0, 150, 100, 20});
    auto covered = ui::Label::create({0, 40, 100, 20});
    covered->setFont(ui::Font::systemFont(23));
    covered->setText("under the guide");
    window->addSubview(covered);
    auto guide = ui::View::create({0, 30, 100, 70});
    guide->setBackgroundColor(ui::Color::white());
    window->addSubview(guide);
    window->makeKeyAndVisible();
    const std::vector<std::shared_ptr<ui::Window>> windows{window};
    const ui::Size screen{100, 100};
    render::Renderer renderer;
    EXPECT_EQ(renderer.loadFontsOnShow(windows, screen, 2, 1), 1u);
    EXPECT_EQ(renderer.loadFontsOnShow(windows, screen, 2, 10), 1u);
    EXPECT_EQ(renderer.loadFontsOnShow(windows, screen, 2, 10), 0u);
    EXPECT_EQ(renderer.loadFontsOnShow(windows, screen, 3, 10), 2u);
    // Uncovered, the label shows: its font loads.
    guide->setHidden(true);
    EXPECT_EQ(renderer.loadFontsOnShow(windows, screen, 3, 10), 1u);
    window->setHidden(true);
}

// The text of the labels a waited-for frame shows is rasterised ahead on the renderer's own thread: each text in a
// font once a scale, labels out of sight, hidden, empty or under an opaque cover left out, and only when asked. The
// frame drawn after it is the same picture.
TEST_F(RenderSnapshotTest, TextOnShowIsRasterisedAheadOnceEach) {
    auto window = ui::Window::create({0, 0, 100, 100});
    window->setBackgroundColor(ui::Color::white());
    auto add = [&](const ui::Rect& frame, const ui::Font& font, const std::string& text) {
        auto label = ui::Label::create(frame);
        label->setFont(font);
        label->setText(text);
        window->addSubview(label);
        return label;
    };
    add({0, 0, 100, 20}, ui::Font::systemFont(12), "一二");
    add({0, 20, 100, 20}, ui::Font::systemFont(12), "一二"); // the same text and font
    add({0, 40, 100, 20}, ui::Font::boldSystemFont(12), "一二");
    add({0, 60, 100, 20}, ui::Font::systemFont(12), "");
    add({0, 200, 100, 20}, ui::Font::systemFont(12), "out of sight");
    add({0, 60, 100, 20}, ui::Font::systemFont(12), "hidden")->setHidden(true);
    add({0, 80, 100, 20}, ui::Font::systemFont(14), "covered");
    auto cover = ui::View::create({0, 80, 100, 20});
    cover->setBackgroundColor(ui::Color::blue());
    window->addSubview(cover);
    window->makeKeyAndVisible();
    const std::vector<std::shared_ptr<ui::Window>> windows{window};

    render::Renderer renderer;
    EXPECT_EQ(renderer.decodePicturesOnShow(windows, {100, 100}, 2).textsRasterizing, 0u) << "not asked";
    EXPECT_EQ(renderer.decodePicturesOnShow(windows, {100, 100}, 2, true).textsRasterizing, 2u);
    EXPECT_EQ(renderer.decodePicturesOnShow(windows, {100, 100}, 2, true).textsRasterizing, 0u) << "once";
    EXPECT_EQ(renderer.decodePicturesOnShow(windows, {100, 100}, 3, true).textsRasterizing, 2u) << "another scale";
    const base::Bitmap drawn = renderer.render(*window, 2);
    render::Renderer fresh;
    EXPECT_EQ(drawn, fresh.render(*window, 2));
    window->setHidden(true);
}

// A screenshot drawn and compressed band by band is the picture of the screen drawn whole: shapes, text, pictures,
// shadows and translucent groups that cross the bands' edges (every 128 points at scale 2) included.
TEST_F(RenderSnapshotTest, ScreenshotDrawnInBandsEqualsTheScreenDrawnWhole) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelvora-bands-" + std::to_string(::getpid()));
    auto window = ui::Window::create({0, 0, 120, 401});
    window->setBackgroundColor(ui::Color::white());
    for (double edge : {128.0, 256.0, 384.0}) {
        auto card = coloured({6, edge - 17, 100, 30}, ui::Color(0.2, 0.5, 0.9, 1));
        card->setCornerRadius(9);
        card->setBorderWidth(1.5);
        card->setBorderColor(ui::Color::red());
        card->setShadowColor(ui::Color::black());
        card->setShadowOpacity(0.4);
        card->setShadowRadius(3);
        card->setShadowOffset({0, 2});
        window->addSubview(card);
        auto label = ui::Label::create({10, edge - 9, 100, 20});
        label->setText("边缘 Edge 128");
        label->setFont(ui::Font::boldSystemFont(15));
        window->addSubview(label);
    }
    auto veil = coloured({60, 100, 50, 200}, ui::Color(1, 0.8, 0, 1));
    veil->setAlpha(0.5);
    window->addSubview(veil);
    base::Bitmap gradient = base::Bitmap::filled(37, 53, 0);
    for (int y = 0; y < 53; ++y)
        for (int x = 0; x < 37; ++x) {
            gradient.setPixel(x, y, (std::uint32_t(x * 6) << 24) | (std::uint32_t(y * 4) << 16) | 0x80FF);
        }
    auto picture = ui::ImageView::create({20, 230, 61, 87});
    picture->setImage(ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(gradient)));
    window->addSubview(picture);
    window->makeKeyAndVisible();
    const std::vector<std::shared_ptr<ui::Window>> windows{window};

    render::Renderer renderer;
    const base::Bitmap whole = renderer.renderScreen(windows, {120, 401}, 2);
    ASSERT_TRUE(renderer.writeScreenPng(windows, {120, 401}, 2, dir / "bands.png"));
    const auto banded = base::Bitmap::decode(*base::AtomicFile::read(dir / "bands.png"));
    ASSERT_TRUE(banded);
    ASSERT_EQ(banded->height(), 802);
    // Everything matches exactly, except that a stretched picture's filter, sampling in fixed point from a band's
    // own origin, may round a channel one step differently.
    int differentOutsideThePicture = 0, largestDifference = 0;
    const ui::Rect pictureInPixels{40, 460, 122, 174};
    for (int y = 0; y < banded->height(); ++y) {
        for (int x = 0; x < banded->width(); ++x) {
            const Rgba a = Rgba::of(banded->pixelAt(x, y)), b = Rgba::of(whole.pixelAt(x, y));
            const int difference =
                std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
            largestDifference = std::max(largestDifference, difference);
            if (difference && !pictureInPixels.contains({x + 0.5, y + 0.5})) ++differentOutsideThePicture;
        }
    }
    EXPECT_EQ(differentOutsideThePicture, 0);
    EXPECT_LE(largestDifference, 1);

    // Again, with its band surfaces made ahead while a screenshot is prepared (or kept from the first): the same file.
    renderer.decodePicturesOnShow(windows, {120, 401}, 2, true);
    base::dispatch::waitForBackgroundIdle();
    ASSERT_TRUE(renderer.writeScreenPng(windows, {120, 401}, 2, dir / "again.png"));
    EXPECT_EQ(base::AtomicFile::read(dir / "again.png"), base::AtomicFile::read(dir / "bands.png"));
    std::filesystem::remove_all(dir);
}

// The band surfaces made ahead for a screenshot serve it and the next one: one set in all, whether the screenshot
// comes after the background made them or before it began (then the screenshot makes its own, and the background
// none). A second set beside the first would cost a screen's worth of memory at the very moment of the screenshot.
TEST_F(RenderSnapshotTest, AScreenshotMakesOneSetOfBandsWhenItComesBeforeTheirPreparation) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelvora-prepared-" + std::to_string(::getpid()));
    auto window = ui::Window::create({0, 0, 120, 401});
    window->setBackgroundColor(ui::Color::white());
    window->addSubview(coloured({10, 100, 80, 250}, ui::Color::red()));
    window->makeKeyAndVisible();
    const std::vector<std::shared_ptr<ui::Window>> windows{window};

    for (const bool backgroundFirst : {true, false}) {
        SCOPED_TRACE(backgroundFirst ? "made ahead" : "screenshot first");
        // Work ahead of the preparation holds the background pool (every worker, and some queued) until released.
        std::mutex mutex;
        std::condition_variable released;
        bool release = backgroundFirst;
        for (int i = 0; i < 8; ++i) {
            base::dispatch::background([&] {
                std::unique_lock lock(mutex);
                released.wait(lock, [&] { return release; });
            });
        }
        render::Renderer renderer;
        const std::size_t before = render::BandedPngWriter::setsMade();
        renderer.decodePicturesOnShow(windows, {120, 401}, 2, true);
        if (backgroundFirst) base::dispatch::waitForBackgroundIdle();
        ASSERT_TRUE(renderer.writeScreenPng(windows, {120, 401}, 2, dir / "first.png"));
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        base::dispatch::waitForBackgroundIdle();
        ASSERT_TRUE(renderer.writeScreenPng(windows, {120, 401}, 2, dir / "second.png"));
        EXPECT_EQ(render::BandedPngWriter::setsMade() - before, 1u);
        EXPECT_EQ(base::AtomicFile::read(dir / "first.png"), base::AtomicFile::read(dir / "second.png"));
    }
    window->setHidden(true);
    std::filesystem::remove_all(dir);
}

// Band surfaces handed to the writer are drawn into and left for the next picture; ones that do not fit the picture
// are replaced. The file is the same either way.
TEST(RenderImageTest, BandSurfacesAreKeptForTheNextPictureOfTheirSize) {
    auto draw = [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.2, 0.6, 1);
        cairo_rectangle(cr, 5, 40, 30, 70);
        cairo_fill(cr);
    };
    const auto plain = render::BandedPngWriter::encode(40, 100, 32, draw);
    ASSERT_TRUE(plain);
    render::BandedPngWriter::Bands bands = render::BandedPngWriter::makeBands(40, 100, 32);
    ASSERT_FALSE(bands.empty());
    const auto first = bands.front();
    EXPECT_EQ(render::BandedPngWriter::encode(40, 100, 32, draw, &bands), plain);
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front(), first) << "kept, not made again";
    EXPECT_EQ(cairo_image_surface_get_height(first.get()), 32);

    render::BandedPngWriter::Bands narrow = render::BandedPngWriter::makeBands(20, 100, 32);
    const auto narrowFirst = narrow.front();
    EXPECT_EQ(render::BandedPngWriter::encode(40, 100, 32, draw, &narrow), plain);
    ASSERT_FALSE(narrow.empty());
    EXPECT_NE(narrow.front(), narrowFirst);
    EXPECT_EQ(cairo_image_surface_get_width(narrow.front().get()), 40);
    EXPECT_TRUE(render::BandedPngWriter::makeBands(0, 100, 32).empty());
}

// A screen's bands share one huge page: somewhat fewer rows each, laid out one after the other in one block. The
// picture drawn through them is the same.
TEST(RenderImageTest, ScreenSizedBandsShareOneBlockAndDrawTheSamePicture) {
    const int width = 750, height = 1334, preferred = 256;
    const int rows = render::BandedPngWriter::bandRowsFor(width, height, preferred);
    EXPECT_LE(rows, preferred);
    EXPECT_GE(rows * 2, preferred);
    const render::BandedPngWriter::Bands bands = render::BandedPngWriter::makeBands(width, height, rows);
    ASSERT_GE(bands.size(), 2u);
    const std::size_t bandBytes = static_cast<std::size_t>(cairo_image_surface_get_stride(bands[0].get())) * rows;
    EXPECT_LE(bandBytes * bands.size(), base::PageBlock::kHugePageSize);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(cairo_image_surface_get_data(bands[i].get()), cairo_image_surface_get_data(bands[0].get()) +
                                                                    i * bandBytes);
    }

    auto draw = [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.9, 0.3, 0.1);
        cairo_arc(cr, 375, 667, 300, 0, 6.2832);
        cairo_fill(cr);
    };
    render::BandedPngWriter::Bands kept = bands;
    const auto inBlock = render::BandedPngWriter::encode(width, height, rows, draw, &kept);
    const auto plain = render::BandedPngWriter::encode(width, height, preferred, draw);
    ASSERT_TRUE(inBlock && plain);
    const auto a = base::Bitmap::decode(*inBlock), b = base::Bitmap::decode(*plain);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pixels(), b->pixels());
    EXPECT_EQ(a->pixelAt(375, 667), b->pixelAt(375, 667));
    EXPECT_NE(a->pixelAt(375, 667), a->pixelAt(5, 5));
    // Rows that would have to shrink below half of those asked for keep the asked number.
    EXPECT_EQ(render::BandedPngWriter::bandRowsFor(4000, 3000, preferred), preferred);
}

// A surface large enough for a block of its own starts clear, and its pixels last as long as it does.
TEST(RenderImageTest, LargeSurfacesStartClearAndOwnTheirPixels) {
    render::SurfacePtr surface = render::CairoImage::createSurface(1000, 1000);
    ASSERT_TRUE(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    EXPECT_TRUE(std::all_of(data, data + static_cast<std::size_t>(stride) * 1000, [](unsigned char b) { return !b; }));
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    const base::Bitmap bitmap = render::CairoImage::bitmapFromSurface(surface.get());
    EXPECT_EQ(bitmap.pixelAt(999, 999), 0x0000FFFFu) << "opaque blue";

    auto block = base::PageBlock::allocate(base::PageBlock::kHugePageSize);
    ASSERT_TRUE(block);
    EXPECT_FALSE(render::CairoImage::surfaceInBlock(block, block->size() - 100, 100, 100)) << "past the block's end";
    EXPECT_FALSE(render::CairoImage::surfaceInBlock(nullptr, 0, 10, 10));
    render::SurfacePtr inBlock = render::CairoImage::surfaceInBlock(block, 4096, 100, 100);
    ASSERT_TRUE(inBlock);
    block.reset(); // the surface keeps the memory
    cr = cairo_create(inBlock.get());
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(render::CairoImage::bitmapFromSurface(inBlock.get()).pixelAt(99, 99), 0x000000FFu) << "opaque black";
}

// The PNG written straight from a drawing surface holds what the surface's bitmap holds: opaque, clear and
// half-transparent pixels alike (the surface keeps them premultiplied, the file straight).
TEST(RenderImageTest, PngOfASurfaceMatchesItsBitmap) {
    const render::SurfacePtr surface = render::CairoImage::createSurface(6, 3);
    ASSERT_TRUE(surface);
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 2, 3);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.2, 0.6, 1, 0.4);
    cairo_rectangle(cr, 2, 0, 2, 3);
    cairo_fill(cr);
    cairo_destroy(cr); // the last two columns stay clear
    const base::Bitmap bitmap = render::CairoImage::bitmapFromSurface(surface.get());
    ASSERT_FALSE(bitmap.isEmpty());
    EXPECT_TRUE(Rgba::of(bitmap.pixelAt(3, 1)).near({51, 153, 255, 102}, 3));
    const auto png = render::CairoImage::encodePng(surface.get(), base::Bitmap::PngCompression::Fast);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(base::Bitmap::decode(*png), bitmap);
    // Back into a surface and out again, the picture is unchanged.
    const render::SurfacePtr again = render::CairoImage::surfaceFromBitmap(bitmap);
    EXPECT_EQ(render::CairoImage::bitmapFromSurface(again.get()), bitmap);

    // An opaque surface written without its alpha channel reads back as the same opaque pixels.
    const render::SurfacePtr opaque = render::CairoImage::createSurface(5, 2);
    cairo_t* paint = cairo_create(opaque.get());
    cairo_set_source_rgb(paint, 0.1, 0.5, 0.9);
    cairo_paint(paint);
    cairo_set_source_rgb(paint, 1, 1, 0);
    cairo_rectangle(paint, 4, 1, 1, 1);
    cairo_fill(paint);
    cairo_destroy(paint);
    const auto rgb = render::CairoImage::encodePng(opaque.get(), base::Bitmap::PngCompression::Fast,
                                                   render::CairoImage::Opacity::Opaque);
    ASSERT_TRUE(rgb.has_value());
    EXPECT_EQ(static_cast<unsigned char>((*rgb)[25]), 2) << "colour type: RGB without alpha";
    EXPECT_EQ(base::Bitmap::decode(*rgb), render::CairoImage::bitmapFromSurface(opaque.get()));
}

TEST_F(RenderSnapshotTest, FailsCleanlyWhereNothingCanBeWritten) {
    auto window = ui::Window::create({0, 0, 30, 20});
    EXPECT_FALSE(render::snapshot(*window, "/proc/kelvora-cannot-write-here/window.png"));
    // An empty window has no picture to write.
    auto empty = ui::Window::create({0, 0, 0, 0});
    empty->setFrame({0, 0, 0, 0});
    EXPECT_TRUE(render::renderToBitmap(*empty).isEmpty());
}

TEST_F(RenderViewTest, ShapeLayersStrokeTheirDashedLineOverTheView) {
    auto window = ui::Window::create({0, 0, 100, 20});
    auto strip = coloured({0, 0, 100, 20}, ui::Color::white());
    window->addSubview(strip);
    auto layer = std::make_shared<ui::ShapeLayer>();
    layer->frame = {0, 0, 100, 20};
    layer->fillColor = ui::Color::clear();
    layer->strokeColor = ui::Color::red();
    layer->lineWidth = 2;
    layer->lineDashPattern = {10, 10};
    layer->path = ui::BezierPath::withLine({0, 10}, {100, 10});
    strip->addSublayer(layer);
    const base::Bitmap picture = render::renderToBitmap(*window);
    // Dashes at 0-10, 20-30, …; gaps between them; nothing off the line.
    for (double x : {5.0, 25.0, 85.0}) EXPECT_TRUE(at(picture, x, 10).near(kRed)) << x;
    for (double x : {15.0, 35.0, 95.0}) EXPECT_TRUE(at(picture, x, 10).near(kWhite)) << x;
    EXPECT_TRUE(at(picture, 5, 4).near(kWhite));
}

TEST_F(RenderViewTest, AViewPictureIsItsOwnBoundsWhateverItsPlace) {
    auto window = ui::Window::create({0, 0, 200, 200});
    auto panel = coloured({50, 60, 40, 30}, ui::Color::white());
    panel->setTransform(ui::AffineTransform::makeScale(2, 2));
    panel->addSubview(coloured({0, 0, 10, 10}, ui::Color::red()));
    window->addSubview(panel);
    render::Renderer renderer;
    const base::Bitmap picture = renderer.renderView(*panel, 1);
    ASSERT_EQ(picture.width(), 40);
    ASSERT_EQ(picture.height(), 30);
    EXPECT_TRUE(Rgba::of(picture.pixelAt(5, 5)).near(kRed));
    EXPECT_TRUE(Rgba::of(picture.pixelAt(20, 20)).near(kWhite));

    // Installed, the renderer is what view pictures are drawn with.
    render::installViewSnapshots();
    auto image = ui::ViewSnapshot::imageOfView(*panel, 1);
    ui::ViewSnapshot::setDrawer({});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (ui::Size{40, 30}));
    EXPECT_TRUE(Rgba::of(image->bitmap().pixelAt(5, 5)).near(kRed));
}

} // namespace
} // namespace rendertest
