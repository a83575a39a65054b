// The traffic reward popup: its headline, its card scaled to the screen, and closing by itself after two seconds
// with the dismiss block running while it is still on the window.

#include <gtest/gtest.h>

#include <memory>

#include "app/rewards/KVRGetFlowView.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

class FlowTestApp : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        window_ = ui::Window::create();
        window_->setRootViewController(std::make_shared<ui::ViewController>());
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }

private:
    std::shared_ptr<ui::Window> window_;
};

class GetFlowViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch([] { return std::make_shared<FlowTestApp>(); });
    }
    testing::UiDriver driver;
};

TEST_F(GetFlowViewTest, HeadlineNamesTheAmountWithItsSign) {
    EXPECT_EQ(KVRGetFlowView::headline(200), "恭喜您获得200兆流量");
    EXPECT_EQ(KVRGetFlowView::headline(0), "恭喜您获得0兆流量");
    EXPECT_EQ(KVRGetFlowView::headline(-5), "恭喜您获得-5兆流量");
}

TEST_F(GetFlowViewTest, CardScalesWithTheScreenWidth) {
    auto popup = KVRGetFlowView::initWithFlow(200);
    popup->show();
    driver.settle();
    EXPECT_DOUBLE_EQ(popup->contentView()->frame().width(), 316.40625);
    EXPECT_DOUBLE_EQ(popup->contentView()->frame().height(), 158.203125);
    auto headline = std::dynamic_pointer_cast<ui::Label>(driver.find("恭喜您获得200兆流量"));
    ASSERT_TRUE(headline);
    EXPECT_DOUBLE_EQ(headline->font().pointSize(), 19.921875);
    EXPECT_TRUE(driver.isShowing("[我的]-[我的流量]"));
}

TEST_F(GetFlowViewTest, ClosesAfterTwoSecondsRunningItsBlockFirst) {
    int calls = 0;
    bool onWindowWhenCalled = false;
    {
        auto popup = KVRGetFlowView::initWithFlow(50);
        std::weak_ptr<KVRGetFlowView> weak = popup;
        popup->setDismissBlock([&calls, &onWindowWhenCalled, weak] {
            ++calls;
            onWindowWhenCalled = weak.lock() && weak.lock()->superview() != nullptr;
        });
        popup->show();
    }
    driver.advance(1.9);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(driver.findAllOfType<KVRGetFlowView>().size(), 1u);
    driver.advance(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onWindowWhenCalled);
    EXPECT_TRUE(driver.findAllOfType<KVRGetFlowView>().empty());

    // Without a block it simply goes; one never shown still runs its block.
    KVRGetFlowView::initWithFlow(1)->show();
    int unseen = 0;
    KVRGetFlowView::initWithFlow(2)->setDismissBlock([&unseen] { ++unseen; });
    driver.advance(2);
    EXPECT_TRUE(driver.findAllOfType<KVRGetFlowView>().empty());
    EXPECT_EQ(unseen, 1);
}

// The block lets the login screen close itself: a popup dismissed before its time (and dismissed again) runs it
// once, and its own timer later closes nothing more.
TEST_F(GetFlowViewTest, ADismissBeforeItsTimeRunsTheBlockOnce) {
    int calls = 0;
    auto popup = KVRGetFlowView::initWithFlow(30);
    popup->setDismissBlock([&calls] { ++calls; });
    popup->show();
    driver.advance(0.5);
    popup->dismiss();
    popup->dismiss();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(driver.findAllOfType<KVRGetFlowView>().empty());
    driver.advance(2);
    EXPECT_EQ(calls, 1);
}

} // namespace
