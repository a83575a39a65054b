#include <gtest/gtest.h>

#include "app/kit/TTAppearance.h"
#include "app/launch/TTGuidePages.h"
#include "app/launch/TTGuideView.h"
#include "app/launch/TTGuideViewController.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "tests/kit/KitTestApp.h"

namespace {

testing::UiDriver::Options phone(double width, double height) {
    testing::UiDriver::Options options;
    options.screenSize = {width, height};
    return options;
}

class PeripheryGuideTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
    }
    testing::UiDriver driver{phone(320, 568)};
    std::shared_ptr<ui::ViewController> screen;
};

TEST(PeripheryGuideRules, PageFollowsTheOffsetAndPicturesFollowTheScreen) {
    const std::pair<double, int> pages[] = {{0, 0}, {159, 0}, {160, 1}, {330, 1}, {480, 2}, {640, 2}};
    for (auto [offset, page] : pages) EXPECT_EQ(TTGuidePages::pageForOffset(offset, 320), page) << offset;
    EXPECT_EQ(TTGuidePages::pageForOffset(100, 0), 0);

    struct Case {
        ui::Size size;
        double scale;
        const char* file;
    };
    const Case screens[] = {
        {{320, 568}, 2, "guide_1@2x.png"},
        {{320, 480}, 2, "guide_4_1@2x.png"},
        {{375, 667}, 2, "guide_4_1@2x.png"},
    };
    for (const auto& c : screens) {
        ui::Screen::main().setSize(c.size);
        ui::Screen::main().setScale(c.scale);
        EXPECT_EQ(TTGuideViewController::pictureFileName(1), c.file) << c.size.height;
    }
    ui::Screen::main().resetForTesting();
}

TEST_F(PeripheryGuideTest, GuideControllerShowsOncePerInstallationAndLeavesPastTheLastPage) {
    TTGuideViewController::showGuide();
    driver.runUntilIdle();
    auto guide = std::dynamic_pointer_cast<TTGuideViewController>(driver.visibleViewController());
    ASSERT_TRUE(guide);
    EXPECT_TRUE(base::UserDefaults::standard().boolForKey(TTGuideViewController::kShownDefaultsKey));
    EXPECT_EQ(guide->scrollView->contentSize(), (ui::Size{960, 0}));
    EXPECT_EQ(guide->scrollView->subviews().size(), 4u); // three pictures and the button
    EXPECT_EQ(guide->pageControl->numberOfPages(), 3);
    EXPECT_FALSE(guide->pageControl->isUserInteractionEnabled());
    EXPECT_EQ(guide->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
    // Three dots 6 points wide with 8 points between them, centred in the 260-point control at (30, 568 − 50).
    EXPECT_EQ(guide->pageControl->frame(), ui::Rect(30, 518, 260, 50));
    EXPECT_DOUBLE_EQ(guide->pageControl->indicatorDiameter(), 6);
    EXPECT_DOUBLE_EQ(guide->pageControl->indicatorMargin(), 8);
    guide->pageControl->layoutIfNeeded();
    const auto& dots = guide->pageControl->subviews();
    ASSERT_EQ(dots.size(), 3u);
    const double firstDot = (260 - (3 * 6 + 2 * 8)) / 2.0;
    for (std::size_t i = 0; i < dots.size(); ++i) {
        EXPECT_EQ(dots[i]->frame(), ui::Rect(firstDot + 14.0 * static_cast<double>(i), 22, 6, 6)) << "dot " << i;
    }

    driver.drag(guide->scrollView, {-330, 0});
    driver.advance(1);
    EXPECT_EQ(guide->pageControl->currentPage(), 1);
    driver.drag(guide->scrollView, {-400, 0}); // bounces past the last page: beyond 704
    driver.advance(1);
    EXPECT_EQ(driver.visibleViewController(), screen);

    // Later calls, also after a new launch reads the defaults again, show nothing.
    base::UserDefaults::standard().resetForTesting();
    TTGuideViewController::showGuide();
    driver.runUntilIdle();
    EXPECT_EQ(driver.visibleViewController(), screen);
}

TEST_F(PeripheryGuideTest, GuideViewFollowsItsPagesAndFadesOutPastTheLast) {
    auto guide = TTGuideView::create({0, 0, 320, 480});
    screen->view()->addSubview(guide);
    EXPECT_EQ(guide->scrollView->contentSize(), (ui::Size{1280, 0}));
    EXPECT_EQ(guide->pageControl->numberOfPages(), 4);
    EXPECT_EQ(guide->pageControl->frame(), ui::Rect(30, 415, 260, 50));

    driver.drag(guide->scrollView, {-700, 0});
    driver.advance(1);
    EXPECT_EQ(guide->pageControl->currentPage(), 2);
    driver.drag(guide->scrollView, {-400, 0});
    EXPECT_DOUBLE_EQ(guide->alpha(), 0);
    EXPECT_EQ(guide->superview(), screen->view());
    driver.advance(TTGuideView::kFadeDuration);
    EXPECT_EQ(guide->superview(), nullptr);
}

TEST_F(PeripheryGuideTest, AppearancePresetsStyleTheTabBarAndEveryNavigationBar) {
    auto tabs = ui::TabBarController::create();
    std::vector<std::shared_ptr<ui::ViewController>> stacks;
    for (int i = 0; i < 4; ++i) stacks.push_back(ui::NavigationController::create(std::make_shared<ui::ViewController>()));
    tabs->setViewControllers(stacks);
    auto window = driver.keyWindow();
    window->setRootViewController(tabs);
    driver.runUntilIdle();
    ui::Application::shared().setApplicationSupportsShakeToEdit(false);

    TTAppearance::setAppearanceForWindow(window);
    EXPECT_TRUE(ui::Application::shared().applicationSupportsShakeToEdit());
    for (const auto& item : tabs->tabBar()->items()) {
        EXPECT_EQ(item->titleColor(ui::ControlState::Normal), ui::Color::fromRGB255(150, 150, 150));
        EXPECT_EQ(item->titleColor(ui::ControlState::Selected), ui::Color::fromRGB255(221, 77, 28));
    }
    EXPECT_EQ(tabs->tabBar()->barTintColor(), ui::Color::fromRGB255(20, 24, 26));
    ASSERT_TRUE(tabs->tabBar()->selectionIndicatorImage());
    EXPECT_EQ(tabs->tabBar()->selectionIndicatorImage()->bitmap().pixelAt(0, 0), 0u) << "an empty selection picture";
    const auto bars = TTAppearance::navigationBarsIn(window);
    ASSERT_EQ(bars.size(), 4u);
    for (const auto& bar : bars) {
        EXPECT_EQ(bar->barTintColor(), ui::Color::fromRGB255(51, 51, 51));
        EXPECT_EQ(bar->tintColor(), ui::Color::white());
        EXPECT_EQ(bar->titleColor(), ui::Color::white());
        EXPECT_EQ(bar->titleShadowColor(), ui::Color::black());
        EXPECT_EQ(bar->backButtonTitleOffset(), (ui::Point{0, -60}));
    }

    TTAppearance::setNavigationBarAppearance();
    TTAppearance::setNavigationBarAppearance();
    auto expectLightLook = [](const ui::NavigationBar& bar) {
        EXPECT_EQ(bar.backgroundColor(), ui::Color::fromRGB255(253, 253, 253));
        int lines = 0;
        for (const auto& subview : bar.subviews()) {
            if (subview->accessibilityIdentifier() != TTAppearance::kBarLineIdentifier) continue;
            ++lines;
            EXPECT_EQ(subview->frame(), ui::Rect(0, 43, 320, 1));
            EXPECT_EQ(subview->backgroundColor(), ui::Color::fromRGB255(134, 134, 134));
        }
        EXPECT_EQ(lines, 1);
    };
    for (const auto& bar : bars) expectLightLook(*bar);

    auto avatar = ui::Image::solid(ui::Color::red(), {30, 30});
    TTAppearance::setAvatar(avatar, window);
    EXPECT_EQ(tabs->tabBar()->items()[3]->image(), avatar);
    EXPECT_EQ(tabs->tabBar()->items()[3]->selectedImage(), avatar);
}

TEST_F(PeripheryGuideTest, AppearancePresetsHoldForBarsBuiltLater) {
    // The window's root is a navigation stack: the tab bar presets are asked for by themselves.
    TTAppearance::setAppearanceForWindow(driver.keyWindow());
    TTAppearance::setTabBarAppearanceForWindow(driver.keyWindow());
    TTAppearance::setNavigationBarAppearance();

    // A screen pushed later comes in a stack of its own; its bar takes every preset, in the order they were made.
    auto stack = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    auto bar = stack->navigationBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->barTintColor(), ui::Color::fromRGB255(51, 51, 51));
    EXPECT_EQ(bar->titleColor(), ui::Color::white());
    EXPECT_EQ(bar->titleShadowColor(), ui::Color::black());
    EXPECT_EQ(bar->backButtonTitleOffset(), (ui::Point{0, -60}));
    EXPECT_EQ(bar->backgroundColor(), ui::Color::fromRGB255(253, 253, 253));
    int lines = 0;
    for (const auto& subview : bar->subviews()) lines += subview->accessibilityIdentifier() == TTAppearance::kBarLineIdentifier;
    EXPECT_EQ(lines, 1);

    // Its back button's title is moved out of sight; the title carries the shadow.
    stack->pushViewController(std::make_shared<ui::ViewController>(), false);
    ASSERT_TRUE(bar->backButton());
    EXPECT_EQ(bar->backButton()->titleEdgeInsets(), (ui::EdgeInsets{-60, 0, 60, 0}));

    // A tab bar built later has no selection picture and colours the titles of items it gets afterwards.
    auto tabs = ui::TabBarController::create();
    tabs->setViewControllers({std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>()});
    auto tabBar = tabs->tabBar();
    ASSERT_TRUE(tabBar->selectionIndicatorImage());
    EXPECT_EQ(tabBar->selectionIndicatorImage()->bitmap().pixelAt(0, 0), 0u);
    ASSERT_EQ(tabBar->itemButtons().size(), 2u);
    EXPECT_EQ(tabBar->itemButtons()[0]->titleColor(ui::ControlState::Normal), ui::Color::fromRGB255(150, 150, 150));
    EXPECT_EQ(tabBar->itemButtons()[0]->titleColor(ui::ControlState::Selected), ui::Color::fromRGB255(221, 77, 28));
}

} // namespace
