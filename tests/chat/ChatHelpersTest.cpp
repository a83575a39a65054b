// The chat's alert that reports to a block, and its hints and spinner on a screen.

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "app/chat/EMAlertView.h"
#include "app/chat/UIViewControllerHUD.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Screen.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Launches the test app around an empty view controller before each test. Alerts are followed
// through the driver, hints through the huds of the main window, and the spinner through the view
// it was shown in, so a test can tell the two kinds of hud apart.
class ChatHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
    }

    std::vector<std::shared_ptr<ui::ProgressHud>> windowHuds() const {
        return ui::ProgressHud::allHudsFor(ui::Application::shared().mainWindow());
    }

    // The height of 568 is the one the first hint test counts on; the test after it sets another
    // height itself.
    testing::UiDriver driver{testing::UiDriver::Options{{320, 568}, 2, false, 1'765'500'000.0}};
    std::shared_ptr<ui::ViewController> screen;
};

TEST_F(ChatHelpersTest, AlertButtonsAreNumberedCancelFirst) {
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::vector<std::string> buttons;
        int cancelIndex;
    };
    // A cancel title takes index 0 and pushes the others up by one, so "稍后" is button 2 in the
    // first case and button 1 in the second, where the cancel index is -1.
    const Case cases[] = {
        {"取消", {"删除", "稍后"}, {"取消", "删除", "稍后"}, 0},
        {std::nullopt, {"删除", "稍后"}, {"删除", "稍后"}, -1},
        {"知道了", {}, {"知道了"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<int> tapped;
        // Neither a button index nor the -1 for "no cancel button", so a block that never ran
        // cannot pass the check in the second case.
        int cancelSeen = -2;
        auto alert = EMAlertView::showAlertWithTitle("提示", "确定删除吗？",
                                                     [&](int index, EMAlertView& shown) {
                                                         tapped.push_back(index);
                                                         cancelSeen = shown.cancelButtonIndex();
                                                     },
                                                     c.cancel, c.others);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertButtonTitles(), c.buttons);
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        // Taps the last button: 2, then 1, then 0. In the third case that is the cancel button
        // itself, so cancelling has to reach the block too.
        ASSERT_TRUE(driver.tapAlertButton(c.buttons.back()));
        EXPECT_EQ(tapped, std::vector<int>{static_cast<int>(c.buttons.size()) - 1});
        EXPECT_EQ(cancelSeen, c.cancelIndex) << "the block can tell the cancel button by the alert it gets";
    }

    // No button at all: nothing shown, nothing returned.
    const std::size_t shown = driver.alerts().size();
    EXPECT_FALSE(EMAlertView::showAlertWithTitle("提示", "", {}, std::nullopt, {}));
    EXPECT_EQ(driver.alerts().size(), shown);
    // Made but not shown until asked; a tap without a block is fine.
    auto later = EMAlertView::initWithTitle("", "稍后显示", {}, std::string("好"));
    EXPECT_FALSE(later->isVisible());
    later->show();
    EXPECT_TRUE(driver.tapAlertButton("好"));
}

TEST_F(ChatHelpersTest, HintsStandBelowTheCentreLetTouchesThroughAndGoAfterTwoSeconds) {
    // The offsets below hold for this height only, so another screen size stops the test here.
    ASSERT_EQ(ui::Screen::main().size().height, 568);
    struct Case {
        std::optional<float> yOffset;
        double offset;
    };
    // A given offset is added to the default 200: 30 gives 230 and -50 gives 150.
    for (const Case& c : {Case{std::nullopt, 200}, Case{30.0f, 230}, Case{-50.0f, 150}}) {
        if (c.yOffset) UIViewControllerHUD::showHint(*screen, "已复制", *c.yOffset);
        else UIViewControllerHUD::showHint(*screen, "已复制");
        // Earlier hints are still up, since the clock does not advance in this loop; the newest is
        // the last in the list.
        auto hud = windowHuds().back();
        EXPECT_EQ(hud->yOffset(), c.offset);
        EXPECT_EQ(hud->mode(), ui::ProgressHudMode::Text);
        EXPECT_EQ(hud->margin(), 10);
        EXPECT_FALSE(hud->isUserInteractionEnabled());
        // The screen's centre is at 284, so the box centres are expected at 484, 514 and 434, give
        // or take a point.
        EXPECT_NEAR(hud->boxFrame().center().y, 568.0 / 2 + c.offset, 1);
    }
    EXPECT_EQ(windowHuds().size(), 3u) << "hints may overlap";
    EXPECT_FALSE(UIViewControllerTTLoading::HUD(*screen)) << "a hint is not the screen's spinner";

    // The screen below stays usable.
    auto button = ui::Button::create(ui::ButtonType::Custom, {100, 300, 120, 44});
    int taps = 0;
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    screen->view()->addSubview(button);
    EXPECT_TRUE(driver.tap(button));
    EXPECT_EQ(taps, 1);

    // No clock was advanced between the three hints, so they run out together: all there at 1.9
    // seconds, all gone at 2.4.
    driver.advance(1.9);
    EXPECT_EQ(windowHuds().size(), 3u);
    driver.advance(0.5);
    EXPECT_TRUE(windowHuds().empty());
}

TEST_F(ChatHelpersTest, HintsStandHigherOnScreensOfOtherHeights) {
    // Changed after the launch, so the offset has to follow the height at the moment the hint is
    // shown: 200 at 568, but 150 at 667.
    ui::Screen::main().setSize({375, 667});
    UIViewControllerHUD::showHint(*screen, "已发送");
    EXPECT_EQ(windowHuds().back()->yOffset(), 150);
}

TEST_F(ChatHelpersTest, HideHudHidesOnlyTheScreensSpinner) {
    UIViewControllerHUD::hideHud(*screen); // none: nothing happens
    UIViewControllerHUD::showHudInView(*screen, screen->view(), std::string("正在定位..."));
    // Kept so that its superview can still be asked for after the second spinner has taken its
    // place.
    auto first = UIViewControllerTTLoading::HUD(*screen);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), screen->view());
    EXPECT_TRUE(driver.isShowing("正在定位..."));

    // A second spinner hides the first.
    UIViewControllerHUD::showHudInView(*screen, screen->view(), std::string("发送中"));
    driver.advance(1);
    EXPECT_FALSE(first->superview());
    // Shown before hideHud so that both kinds of hud are up when it runs. A hint lasts two seconds
    // and only one passes below; a longer wait would remove the hint by itself and break the last
    // check.
    UIViewControllerHUD::showHint(*screen, "提示");
    UIViewControllerHUD::hideHud(*screen);
    driver.advance(1);
    EXPECT_TRUE(ui::ProgressHud::allHudsFor(screen->view()).empty()) << "the spinner leaves its view once hidden";
    EXPECT_EQ(windowHuds().size(), 1u) << "the hint stays";
}

} // namespace
