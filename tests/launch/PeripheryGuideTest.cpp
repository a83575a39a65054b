#include <gtest/gtest.h>

#include "app/kit/TTAppearance.h"
#include "app/launch/TTGuidePages.h"
#include "app/launch/TTGuideView.h"
#include "app/launch/TTGuideViewController.h"
#include "platform/base/UserDefaults.h"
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
    EXPECT_EQ(guide->scrollView->contentSize(), ui::Size(960, 0));
    EXPECT_EQ(guide->scrollView->subviews().size(), 4u); // three pictures and the button
    EXPECT_EQ(guide->pageControl->numberOfPages(), 3);
    EXPECT_FALSE(guide->pageControl->isUserInteractionEnabled());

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
    EXPECT_EQ(guide->scrollView->contentSize(), ui::Size(1280, 0));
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

    TTAppearance::setAppearanceForWindow(window);
    for (const auto& item : tabs->tabBar()->items()) {
        EXPECT_EQ(item->titleColor(ui::ControlState::Normal), ui::Color::fromRGB255(150, 150, 150));
        EXPECT_EQ(item->titleColor(ui::ControlState::Selected), ui::Color::fromRGB255(221, 77, 28));
    }
    EXPECT_EQ(tabs->tabBar()->barTintColor(), ui::Color::fromRGB255(20, 24, 26));
    const auto bars = TTAppearance::navigationBarsIn(window);
    ASSERT_EQ(bars.size(), 4u);
    for (const auto& bar : bars) {
        EXPECT_EQ(bar->barTintColor(), ui::Color::fromRGB255(51, 51, 51));
        EXPECT_EQ(bar->titleColor(), ui::Color::white());
    }

    TTAppearance::setNavigationBarAppearance();
    TTAppearance::setNavigationBarAppearance();
    for (const auto& bar : bars) {
        EXPECT_EQ(bar->backgroundColor(), ui::Color::fromRGB255(253, 253, 253));
        int lines = 0;
        for (const auto& subview : bar->subviews()) {
            if (subview->accessibilityIdentifier() != TTAppearance::kBarLineIdentifier) continue;
            ++lines;
            EXPECT_EQ(subview->frame(), ui::Rect(0, 43, 320, 1));
        }
        EXPECT_EQ(lines, 1);
    }

    auto avatar = ui::Image::solid(ui::Color::red(), {30, 30});
    TTAppearance::setAvatar(avatar, window);
    EXPECT_EQ(tabs->tabBar()->items()[3]->image(), avatar);
    EXPECT_EQ(tabs->tabBar()->items()[3]->selectedImage(), avatar);
}

} // namespace
