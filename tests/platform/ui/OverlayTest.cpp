/*
 * Puts HUDs, toasts and text fields on one window and checks what is left after set amounts of
 * time. A test shows an overlay, moves the driver's clock on by its delay and fade, then compares
 * two answers: the list a class gives for a view (allHudsFor, allHudsIn) and what the driver finds
 * on screen. The two can differ, since a hidden HUD may stay in its view. Expected positions are
 * worked out for a window 375 wide and 667 high.
 */
#include <gtest/gtest.h>

#include "platform/base/NotificationCenter.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace {

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }
    testing::UiDriver driver;
    // Members are built in declaration order and destroyed in reverse, so the window is made after
    // the driver and let go before it.
    std::shared_ptr<ui::Window> window = ui::Window::create();
};

TEST_F(OverlayTest, ProgressHudHidesAfterItsDelayAndTellsItsDelegateWhenTheFadeEnds) {
    struct Hidden : ui::ProgressHudDelegate {
        void hudWasHidden(ui::ProgressHud&) override { ++count; }
        int count = 0;
    };
    auto delegate = std::make_shared<Hidden>();
    auto hud = ui::ProgressHud::showAddedTo(window, true);
    hud->setLabelText("加载中");
    hud->setDelegate(delegate);
    EXPECT_EQ(driver.progressHuds().size(), 1u);
    EXPECT_TRUE(driver.find("加载中"));
    EXPECT_EQ(hud->boxFrame().center(), window->bounds().center());

    // Hiding has two stages: at 2.0 s the HUD stops counting as showing and its fade starts; the
    // delegate hears of it kAnimationDuration later, and by then the HUD has left the window.
    hud->hide(true, 2.0);
    driver.advance(2.0);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(delegate->count, 0) << "the fade is still running";
    driver.advance(ui::ProgressHud::kAnimationDuration);
    EXPECT_EQ(delegate->count, 1);
    EXPECT_TRUE(ui::ProgressHud::allHudsFor(window).empty());
}

TEST_F(OverlayTest, HidingAllHudsOfAViewCountsThemAndHudsStayWithoutRemoveOnHide) {
    auto first = ui::ProgressHud::showAddedTo(window, false);
    auto second = ui::ProgressHud::showAddedTo(window, false);
    EXPECT_EQ(ui::ProgressHud::allHudsFor(window), (std::vector<std::shared_ptr<ui::ProgressHud>>{first, second}));
    // Without animation both are gone on return, so the clock need not move. With none left,
    // hideFor answers false.
    EXPECT_EQ(ui::ProgressHud::hideAllFor(window, false), 2u);
    EXPECT_TRUE(ui::ProgressHud::allHudsFor(window).empty());
    EXPECT_FALSE(ui::ProgressHud::hideFor(window, false));

    // Added by hand, this HUD stays a subview after hiding, unlike those from showAddedTo above.
    auto kept = ui::ProgressHud::create(window);
    bool completed = false;
    kept->setCompletionBlock([&] { completed = true; });
    window->addSubview(kept);
    kept->setMode(ui::ProgressHudMode::Text);
    kept->show(false);
    kept->hide(false);
    EXPECT_TRUE(completed);
    EXPECT_EQ(ui::ProgressHud::allHudsFor(window).size(), 1u) << "still there, transparent";
    EXPECT_TRUE(driver.progressHuds().empty()) << "but not on screen";
}

TEST_F(OverlayTest, TextHudTurnsIntoAMessageAndDismissesItselfAtTheBottom) {
    auto hud = ui::TextHud::create(ui::TextHudStyle::Dark);
    hud->setText("正在加载");
    hud->showInView(window);
    EXPECT_EQ(driver.textHuds().size(), 1u);

    // Becomes a success message: no spinner, placed above the bottom margin, gone after a second.
    auto shown = ui::TextHud::allHudsIn(window).front();
    shown->setIndicator(ui::TextHudIndicator::None);
    shown->setText("成功");
    shown->setPosition(ui::TextHudPosition::BottomCenter);
    shown->setMarginInsets({0, 0, 667 / 2.0, 0});
    // The third inset is the bottom one: 667 - 333.5 puts the HUD's lower edge at 333.5.
    EXPECT_DOUBLE_EQ(shown->boxFrame().maxY(), 667 - 667 / 2.0);
    shown->dismissAfterDelay(1.0);
    driver.advance(1.0 + ui::TextHud::kAnimationDuration);
    EXPECT_TRUE(ui::TextHud::allHudsIn(window).empty());
}

TEST_F(OverlayTest, ToastsSitWhereAskedAndLeaveWhenTheirDurationPasses) {
    struct Case {
        std::string position;
        double (*edge)(const ui::Rect&);
        double expected;
    };
    // A position the toast does not know, such as "sideways", is placed as "bottom" is.
    const Case cases[] = {
        {"center", [](const ui::Rect& r) { return r.midY(); }, 667 / 2.0},
        {"top", [](const ui::Rect& r) { return r.minY(); }, ui::Toast::kEdgeMargin},
        {"bottom", [](const ui::Rect& r) { return r.maxY(); }, 667 - ui::Toast::kEdgeMargin},
        {"sideways", [](const ui::Rect& r) { return r.maxY(); }, 667 - ui::Toast::kEdgeMargin},
    };
    for (const auto& c : cases) {
        auto toast = ui::Toast::show(window, "网络连接失败", 1.0, c.position);
        ASSERT_TRUE(toast);
        EXPECT_DOUBLE_EQ(c.edge(toast->frame()), c.expected) << c.position;
        EXPECT_DOUBLE_EQ(toast->frame().midX(), 375 / 2.0);
        EXPECT_EQ(driver.toasts().size(), 1u);
        driver.advance(0.99);
        EXPECT_EQ(driver.toasts().size(), 1u);
        // The toast goes at exactly 1.0 s with no fade to wait for, so the next case again finds a
        // single toast.
        driver.advance(0.01);
        EXPECT_TRUE(driver.toasts().empty()) << c.position;
    }
    EXPECT_EQ(ui::Toast::show(nullptr, "x", 1.0, "center"), nullptr);
}

TEST_F(OverlayTest, KeyboardNotificationsFollowTheFirstResponder) {
    std::vector<std::string> seen;
    auto& centre = base::NotificationCenter::defaultCenter();
    // Declared after seen, so the tokens are destroyed before the list their observers write to.
    std::vector<base::ObserverToken> tokens;
    for (const char* name : {ui::Keyboard::kWillShowNotification, ui::Keyboard::kWillHideNotification,
                             ui::Keyboard::kWillChangeFrameNotification}) {
        tokens.push_back(centre.addObserver(name, nullptr, [&](const base::Notification& n) {
            // A missing end frame is recorded as "?" instead of being dereferenced. The top edge
            // tells the states apart: 451 (667 less a height of 216) when up, 667 when below the
            // screen.
            const auto* end = n.get<ui::Rect>(ui::Keyboard::kFrameEndKey);
            seen.push_back(n.name + " " + (end ? std::to_string(static_cast<int>(end->minY())) : "?"));
        }));
    }
    auto first = ui::TextField::create({10, 100, 200, 30});
    auto second = ui::TextField::create({10, 140, 200, 30});
    window->addSubview(first);
    window->addSubview(second);

    EXPECT_TRUE(driver.typeText(first, "ab"));
    EXPECT_EQ(first->text(), "ab");
    EXPECT_TRUE(driver.typeText(second, "c"));
    EXPECT_EQ(seen, (std::vector<std::string>{"UIKeyboardWillChangeFrameNotification 451",
                                              "UIKeyboardWillShowNotification 451"}))
        << "moving to the next field keeps the keyboard up";
    // Leaving the fields altogether adds two more notifications to the two above, and the hide one
    // comes last.
    window->endEditing(true);
    driver.runUntilIdle();
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.back(), "UIKeyboardWillHideNotification 667");
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
}

} // namespace
