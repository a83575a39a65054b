/*
 * Shows alerts and action sheets, taps their buttons through a test driver, and checks what the
 * driver, delegate and handlers then report. The alert view tests expect a tap to have taken full
 * effect by the time it returns. The controller test instead has to advance the driver's clock,
 * because presentation and dismissal are timed transitions and the action handler runs only after
 * the second one.
 */
#include <gtest/gtest.h>

#include "platform/testing/UiDriver.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Both callbacks append to one list, so a test can check their order as well as their arrival: the
// click must come before the dismissal.
class Clicks : public ui::AlertViewDelegate {
public:
    void clickedButtonAtIndex(ui::AlertView&, int index) override { events.push_back("click " + std::to_string(index)); }
    void didDismiss(ui::AlertView&, int index) override { events.push_back("dismissed " + std::to_string(index)); }
    std::vector<std::string> events;
};

class AlertTest : public ::testing::Test {
protected:
    testing::UiDriver driver;
};

TEST_F(AlertTest, AlertViewButtonsAreNumberedWithTheCancelButtonFirst) {
    struct Case {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::string tapped;
        int index;
        int cancelIndex;
    };
    // A cancel title takes index 0 and shifts the others up by one, so "C", at position 2 in its
    // list, is button 3. With no cancel title the others start at 0 and the cancel index is -1.
    const Case cases[] = {
        {"cancel and one other", "取消", {"查看"}, "查看", 1, 0},
        {"cancel tapped", "取消", {"查看"}, "取消", 0, 0},
        {"single button", std::nullopt, {"我知道了"}, "我知道了", 0, -1},
        {"several others", "Cancel", {"A", "B", "C"}, "C", 3, 0},
    };
    for (const auto& c : cases) {
        auto delegate = std::make_shared<Clicks>();
        // Starts at -1, which no button uses, so a handler that never runs can't pass for a tap on
        // button 0.
        int handled = -1;
        auto alert = ui::AlertView::create("提示", "message", delegate, c.cancel, c.others);
        alert->setClickHandler([&](ui::AlertView&, int index) { handled = index; });
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex) << c.name;
        alert->show();
        // Must stop the test on failure, since front() below is undefined on an empty list.
        ASSERT_EQ(driver.alerts().size(), 1u) << c.name;
        EXPECT_EQ(driver.alerts().front()->alertTitle(), "提示");
        EXPECT_TRUE(driver.find("message")) << "the alert is on screen";
        EXPECT_TRUE(driver.tapAlertButton(c.tapped)) << c.name;
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"click " + std::to_string(c.index),
                                                              "dismissed " + std::to_string(c.index)}))
            << c.name;
        EXPECT_EQ(handled, c.index) << c.name;
        EXPECT_TRUE(driver.alerts().empty()) << c.name;
        EXPECT_FALSE(driver.find("message")) << c.name;
    }
}

TEST_F(AlertTest, AlertViewStaysAliveWhileShownAndAddedButtonsFollowOn) {
    std::weak_ptr<ui::AlertView> weak;
    {
        auto alert = ui::AlertView::create("t", "m", {}, "Cancel");
        // Cancel already holds index 0, so the added button gets 1.
        EXPECT_EQ(alert->addButton("Retry"), 1);
        // A weak pointer observes the alert without owning it; once the block ends, the test
        // itself no longer keeps it alive.
        weak = alert;
        alert->show();
    }
    ASSERT_FALSE(weak.expired()) << "the application keeps a shown alert";
    EXPECT_TRUE(driver.tap("Retry")) << "its buttons are real buttons";
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(driver.tapAlertButton("Retry"));
}

TEST_F(AlertTest, AlertControllerRunsTheHandlerAfterTheDismissal) {
    auto root = std::make_shared<ui::ViewController>();
    auto window = ui::Window::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    std::vector<std::string> ran;
    auto sheet = ui::AlertController::create("Photo", "", ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(ui::AlertAction::create("Cancel", ui::AlertActionStyle::Cancel, [&](ui::AlertAction&) { ran.push_back("cancel"); }));
    sheet->addAction(ui::AlertAction::create("Camera", ui::AlertActionStyle::Default, [&](ui::AlertAction&) { ran.push_back("camera"); }));
    sheet->addAction(ui::AlertAction::create("Delete", ui::AlertActionStyle::Destructive));
    // A second cancel-style action is accepted, but the titles expected below leave it out.
    sheet->addAction(ui::AlertAction::create("Second cancel", ui::AlertActionStyle::Cancel));
    ASSERT_TRUE(root->presentViewController(sheet, true));
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_TRUE(driver.alerts().front()->isActionSheet());
    EXPECT_EQ(driver.alerts().front()->alertButtonTitles(), (std::vector<std::string>{"Cancel", "Camera", "Delete"}));

    // Lets the presentation finish before the tap, so the next advance covers only the dismissal.
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(root->view()->superview(), window) << "the sheet shows over the screen it covers";

    EXPECT_TRUE(driver.tapAlertButton("Camera"));
    EXPECT_TRUE(driver.alerts().empty());
    // The tap removes the sheet from the driver's list at once, while the handler stays pending
    // until the clock moves.
    EXPECT_TRUE(ran.empty()) << "the handler waits for the dismissal";
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(ran, (std::vector<std::string>{"camera"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

} // namespace
