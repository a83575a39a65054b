/*
 * Builds two kinds of popup on a 375 by 667 point window and compares their frames with numbers
 * worked out by hand, then follows one popup from showing to closing. Time is advanced past the
 * opening animation before frames are read. Creation without the needed parts is checked by the
 * empty pointer it returns.
 */
#include "app/product/KVRAddAlertView.h"
#include "app/product/KVROptometryAlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/product/PrescriptionTestSupport.h"

namespace {

// 375 × 667 points: card width W = 295, button width Wb = 130.5.
class PrescriptionPopupTest : public PrescriptionScreenTest {};

// Card height is buttonsY plus 40 for the button and 18 below it: 92 + 58 = 150, 132 + 58 = 190,
// 70 + 58 = 128. The card's top stays at 283.5 whatever its height, as if the card were 100 high
// and centred.
TEST_F(PrescriptionPopupTest, LeavePopupGeometry) {
    struct Case {
        const char* label;
        std::optional<std::string> title, message, left, right;
        double buttonsY;
        double cardHeight;
    };
    const Case cases[] = {
        {"title, two buttons (the editor's use)", "提示", std::nullopt, "不保存", "确定", 92, 150},
        {"title and message", "提示", "内容", "不保存", "确定", 132, 190},
        {"message only, right button only", std::nullopt, "内容", std::nullopt, "确定", 70, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto alert = KVRAddAlertView::create(c.title, c.message, c.left, c.right);
        ASSERT_TRUE(alert);
        driver.advance(0.25); // the pop-in (1.1, then back) is over
        EXPECT_EQ(alert->frame(), (ui::Rect{0, 0, 375, 667}));
        const auto card = alert->contentView()->frame();
        EXPECT_DOUBLE_EQ(card.x(), 40);
        EXPECT_DOUBLE_EQ(card.y(), (667 - 100) / 2.0);
        EXPECT_DOUBLE_EQ(card.width(), 295);
        EXPECT_DOUBLE_EQ(card.height(), c.cardHeight);
        EXPECT_EQ(alert->lineView()->frame(), (ui::Rect{12, 72, 271, 1}));
        EXPECT_EQ(static_cast<bool>(alert->leftButton()), c.left.has_value());
        if (alert->leftButton()) {
            EXPECT_EQ(alert->leftButton()->frame(), (ui::Rect{12, c.buttonsY, 130.5, 40}));
        }
        ASSERT_TRUE(alert->rightButton());
        // Side margins of 12 and a gap of 10 leave (295 − 24 − 10) / 2 = 130.5 for a button. The
        // right one keeps its x of 152.5 even when it stands alone.
        EXPECT_EQ(alert->rightButton()->frame(), (ui::Rect{295 - 12 - 130.5, c.buttonsY, 130.5, 40}));
        EXPECT_EQ(alert->rightButtonImg()->frame(), (ui::Rect{35, 10, 20, 20}));
    }
    // A popup needs at least one text and at least one button.
    EXPECT_FALSE(KVRAddAlertView::create("提示", std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(KVRAddAlertView::create(std::nullopt, std::nullopt, "取消", "确定"));
    EXPECT_EQ(KVRAddAlertView::iconX(568), 18);
    EXPECT_EQ(KVRAddAlertView::iconX(667), 35);
    EXPECT_EQ(KVRAddAlertView::iconX(736), 40);
}

TEST_F(PrescriptionPopupTest, NamePopupGeometryAndBlocks) {
    auto field = ui::TextField::create({18, 18, 375 - 116, 45});
    EXPECT_FALSE(KVROptometryAlertView::create(field, std::nullopt, std::nullopt));
    auto leftOnly = KVROptometryAlertView::create(field, "取消", std::nullopt);
    ASSERT_TRUE(leftOnly);
    driver.advance(0.25);
    EXPECT_FALSE(leftOnly->rightButton());
    EXPECT_EQ(leftOnly->leftButton()->frame(), (ui::Rect{12, 93, 130.5, 40}));
    EXPECT_DOUBLE_EQ(leftOnly->contentView()->frame().height(), 93 + 40 + 18);

    // The same field goes into a second popup, and the last geometry check finds it inside that
    // one's card.
    auto popup = KVROptometryAlertView::create(field, "取消", "确定");
    ASSERT_TRUE(popup);
    driver.advance(0.25);
    EXPECT_EQ(popup->contentView()->frame(), (ui::Rect{40, (667 - 100) / 2.0 - 60, 295, 151}));
    EXPECT_EQ(popup->rightButton()->frame(), (ui::Rect{375 - 80 - 12 - 130.5, 93, 130.5, 40}));
    EXPECT_EQ(popup->lineView()->frame(), (ui::Rect{12, 75, 375 - 104, 1}));
    EXPECT_EQ(popup->leftButtonImg()->frame().x(), 40);
    EXPECT_EQ(KVROptometryAlertView::iconX(568), 20);
    EXPECT_TRUE(field->isDescendantOf(popup->contentView().get()));

    int right = 0, dismissed = 0;
    popup->setRightBlock([&] { ++right; });
    popup->setDismissBlock([&] { ++dismissed; });
    popup->show();
    driver.runUntilIdle();
    ASSERT_TRUE(popup->superview());
    ASSERT_TRUE(driver.tap(popup->rightButton()));
    EXPECT_EQ(right, 1) << "the block runs at once";
    EXPECT_EQ(dismissed, 0);
    // The tap has already started the close, so this call comes in the middle of it; the dismiss
    // block must wait for the animation's end and run once.
    popup->dismiss(); // a second close while the first plays
    driver.advance(0.25);
    EXPECT_EQ(dismissed, 1) << "the popup closes once";
    EXPECT_FALSE(popup->superview());
}

} // namespace
