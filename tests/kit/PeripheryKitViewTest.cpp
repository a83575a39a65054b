/*
 * Drives two touchable panels and a page control through a launched test application and checks
 * what they draw and send. For the panels, a test places one on the screen with a label, a picture
 * and a counting receiver, then sends finger paths through the key window, so hit testing and
 * highlighting run as they do for real touches. Highlights clear on a timer, which is why tests
 * advance the driver's clock by 0.1 s before checking the normal look. The page control tests
 * mostly call the control directly and compare its sizes and dot images.
 */
#include <gtest/gtest.h>

#include "app/kit/TTHighlightView.h"
#include "app/kit/TTPageControl.h"
#include "app/kit/TTRoundedCornerView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/kit/KitTestApp.h"

namespace {

namespace Corner = ui::RectCorner;

// Stands in for the owner of a panel; the count tells whether a lift sent the action.
struct Receiver {
    int taps = 0;
    void tapped(ui::View&) { ++taps; }
};

class PeripheryKitViewTest : public ::testing::Test {
protected:
    // The screen has to exist before the launch, which takes it as its controller; `place` later
    // adds panels to its view.
    void SetUp() override {
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
    }
    // Gives the panel the two kinds of child a highlight changes and connects it to the receiver.
    // `label` and `picture` are replaced on each call, so they belong to the panel placed last.
    template <class Panel>
    std::shared_ptr<Panel> place(std::shared_ptr<Panel> panel) {
        label = ui::Label::create({10, 10, 40, 20});
        label->setText("面板");
        picture = ui::ImageView::create({60, 10, 20, 20});
        panel->addSubview(label);
        panel->addSubview(picture);
        screen->view()->addSubview(panel);
        panel->setTarget(receiver, &Receiver::tapped);
        return panel;
    }
    // A finger along `path` in the panel's own coordinates.
    void touch(const std::shared_ptr<ui::View>& panel, std::vector<ui::Point> path) {
        // The window expects its own coordinates. With a panel at (20, 100) on a screen that
        // starts at the window's origin, (50, 22) becomes (70, 122). The first point is where the
        // finger lands and the last where it lifts; a single point is a tap in place.
        for (auto& point : path) point = panel->convertPointTo(point, nullptr);
        driver.keyWindow()->sendTouch(path);
        // Runs only work that is already due, so the 0.1 s highlight is still visible when `touch`
        // returns.
        driver.runUntilIdle();
    }

    testing::UiDriver driver;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<ui::ImageView> picture;
};

const ui::Color kHighlightGrey = ui::Color::fromWhite(TTRoundedCornerView::kHighlightGrey);

TEST_F(PeripheryKitViewTest, RoundedCornerMaskCutsBackTheSidesWithoutRoundedCorners) {
    struct Case {
        const char* name;
        ui::RectCorners corners;
        // Expected bounds of the mask path in the view's coordinates. With radius 8, a side
        // without rounded corners moves in by 8: top corners only leaves y 0 to 36, bottom only 8
        // to 44, none 8 to 36.
        ui::Rect outline;
    };
    const Case cases[] = {
        {"top corners", Corner::TopLeft | Corner::TopRight, {0, 0, 100, 36}},
        {"bottom corners", Corner::BottomLeft | Corner::BottomRight, {0, 8, 100, 36}},
        {"no corner", Corner::None, {0, 8, 100, 28}},
        {"all corners", Corner::AllCorners, {0, 0, 100, 44}},
    };
    for (const auto& c : cases) {
        auto view = TTRoundedCornerView::create({0, 0, 100, 44});
        view->addRoundedCorners(c.corners, 8);
        // Fatal, since the checks below dereference the mask.
        ASSERT_TRUE(view->mask()) << c.name;
        EXPECT_EQ(view->mask()->frame, ui::Rect(0, 0, 100, 44)) << c.name;
        EXPECT_EQ(view->mask()->path->bounds(), c.outline) << c.name;
        EXPECT_EQ(view->roundedPath, view->mask()->path) << c.name;
        EXPECT_EQ(view->mask()->path->roundedCorners(), c.corners) << c.name;
        EXPECT_DOUBLE_EQ(view->cornerRadius(), 8) << c.name;
        // The strip cut from a side without rounded corners is hidden and takes no touch.
        EXPECT_EQ(view->mask()->contains({50, 2}), c.outline.y() == 0) << c.name;
        // The probe at y = 42 lies in the bottom strip from 36 to 44. It is inside only when the
        // outline reaches 44: 8 + 36 for the bottom corners does, 0 + 36 for the top corners does
        // not.
        EXPECT_EQ(view->mask()->contains({50, 42}), c.outline.y() + c.outline.height() == 44) << c.name;
    }
    // Without a call to `addRoundedCorners` the outline is the full bounds, with nothing cut back.
    auto plain = TTRoundedCornerView::create({0, 0, 100, 44});
    EXPECT_EQ(plain->roundedPath->bounds(), ui::Rect(0, 0, 100, 44));
    EXPECT_DOUBLE_EQ(plain->borderWidth(), 0.5);
    EXPECT_NEAR(plain->borderColor().r, 0.792157, 1e-6);
}

TEST_F(PeripheryKitViewTest, RoundedCornerTouchesCountAgainstTheOutline) {
    auto panel = place(TTRoundedCornerView::create({20, 100, 100, 44}));
    panel->addRoundedCorners(Corner::AllCorners, 8);

    // Began in the cut-off corner: no highlight; lifted inside: the action is still sent.
    touch(panel, {{0.5, 0.5}, {50, 22}});
    // The point (0.5, 0.5) is 7.5 from the corner circle's centre (8, 8) on both axes, about 10.6
    // away and so beyond the radius of 8, although it is within the view's rectangle.
    EXPECT_NE(panel->backgroundColor(), kHighlightGrey);
    // The start of the touch decides the highlight and the lift decides the action; the two are
    // judged separately.
    EXPECT_EQ(receiver->taps, 1);

    // Began inside: highlighted with its label and picture, cleared 0.1 s after lifting.
    touch(panel, {{50, 22}});
    EXPECT_EQ(receiver->taps, 2);
    EXPECT_EQ(panel->backgroundColor(), kHighlightGrey);
    EXPECT_TRUE(label->isHighlighted());
    EXPECT_TRUE(picture->isHighlighted());
    driver.advance(0.1);
    EXPECT_EQ(panel->backgroundColor(), ui::Color::white());
    EXPECT_FALSE(label->isHighlighted());
    EXPECT_FALSE(picture->isHighlighted());

    // Lifted in the cut-off corner: outside, no action.
    touch(panel, {{50, 22}, {99.5, 43.5}});
    EXPECT_EQ(receiver->taps, 2);
    // The highlight has to clear after a lift outside too, even though no action was sent.
    driver.advance(0.1);
    EXPECT_EQ(panel->backgroundColor(), ui::Color::white());
}

TEST_F(PeripheryKitViewTest, HighlightViewSendsOnlyForALiftInsideToALivingTargetWithTheAction) {
    auto panel = place(TTHighlightView::create({20, 100, 100, 44}));
    touch(panel, {{50, 22}});
    EXPECT_EQ(receiver->taps, 1);
    EXPECT_TRUE(label->isHighlighted());
    // This panel dims its picture through alpha, whereas the rounded one sets the picture's
    // highlighted state.
    EXPECT_DOUBLE_EQ(picture->alpha(), TTHighlightView::kDimmedImageAlpha);
    driver.advance(0.1);
    EXPECT_FALSE(label->isHighlighted());
    EXPECT_DOUBLE_EQ(picture->alpha(), 1.0);

    // Left and came back: the lift inside still counts.
    touch(panel, {{50, 22}, {50, 200}, {50, 20}});
    EXPECT_EQ(receiver->taps, 2);
    // Lifted outside.
    touch(panel, {{50, 22}, {50, 200}});
    EXPECT_EQ(receiver->taps, 2);

    // A target without the action, or one that is gone, receives nothing; the highlight still clears.
    panel->action = nullptr;
    touch(panel, {{50, 22}});
    panel->setTarget(receiver, &Receiver::tapped);
    // Drops the fixture's reference, so `receiver` is null from here on and must not be read; the
    // remaining checks look at the panel alone.
    receiver.reset();
    touch(panel, {{50, 22}});
    driver.advance(0.1);
    EXPECT_FALSE(label->isHighlighted());
    EXPECT_DOUBLE_EQ(picture->alpha(), 1.0);
}

TEST_F(PeripheryKitViewTest, PageControlSizeFollowsTheCurrentImage) {
    auto control = TTPageControl::create({0, 0, 200, 36});
    EXPECT_EQ(control->sizeForNumberOfPages(3), (ui::Size{20, 36})); // no image: only the gaps
    control->setImageCurrent(ui::Image::solid(ui::Color::red(), {12, 12}));
    // The figures follow pages * 6 + (pages - 1) * 10, where 6 is half the image's width of 12:
    // three pages give 18 + 20 = 38. Zero pages give 0, not -10.
    const std::pair<int, double> cases[] = {{0, 0}, {1, 6}, {3, 38}, {4, 54}};
    for (auto [pages, width] : cases) {
        EXPECT_EQ(control->sizeForNumberOfPages(pages), (ui::Size{width, 36})) << pages;
    }
}

TEST_F(PeripheryKitViewTest, PageControlDotsShowTheirImages) {
    auto control = TTPageControl::create({0, 0, 200, 36});
    auto normal = ui::Image::solid(ui::Color::gray(), {6, 6});
    auto current = ui::Image::solid(ui::Color::red(), {6, 6});
    control->setImageNormal(normal);
    control->setImageCurrent(current);
    control->setNumberOfPages(4);
    control->setCurrentPage(2);
    screen->view()->addSubview(control);

    // Reads the dots afresh on each call, in subview order. The vectors compare shared pointers,
    // so a dot must show the very image object that was set, not one that looks alike.
    auto images = [&] {
        std::vector<std::shared_ptr<ui::Image>> shown;
        for (const auto& dot : control->subviews()) shown.push_back(control->imageViewForSubview(*dot)->image());
        return shown;
    };
    EXPECT_EQ(images(), (std::vector<std::shared_ptr<ui::Image>>{normal, normal, current, normal}));
    // One image view per dot, however often the dots are redrawn.
    control->updateDots();
    // A redraw has to reuse the dot's image view; adding a new one each time would stack them.
    for (const auto& dot : control->subviews()) EXPECT_EQ(dot->subviews().size(), 1u);

    auto replaced = ui::Image::solid(ui::Color::blue(), {6, 6});
    control->setImageNormal(replaced);
    // Setting an image redraws the dots at once, without a call to `updateDots`, and the current
    // dot keeps its own image.
    EXPECT_EQ(images(), (std::vector<std::shared_ptr<ui::Image>>{replaced, replaced, current, replaced}));
    // Moving the page changes two dots: the one left goes back to the normal image and the new one
    // takes the current image.
    control->setCurrentPage(0);
    EXPECT_EQ(images(), (std::vector<std::shared_ptr<ui::Image>>{current, replaced, replaced, replaced}));
}

} // namespace
