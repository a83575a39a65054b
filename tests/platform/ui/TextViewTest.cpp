/*
 * Exercises a text view's typing path, its focus and its size, with the state that the base
 * fixture resets around each test. Typed text and deletions go through the view to its delegate,
 * which may refuse them, and an accepted change is then reported to the delegate and to the
 * notification centre. Typing needs the view to be first responder, while setText works at any
 * time and reports to neither.
 */
#include "UiCoreFixture.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"

#include <gtest/gtest.h>

namespace {

class UiTextView : public uitest::UiCoreTest {
protected:
    void TearDown() override {
        // The keyboard is shared by the whole process and the base fixture does not reset it, so
        // it is reset here.
        ui::Keyboard::shared().resetForTesting();
        UiCoreTest::TearDown();
    }
};

// Refuses the return key and anything past 10 UTF-16 units, as review forms do.
struct ReviewRules : ui::TextViewDelegate {
    std::vector<std::string> log;
    bool shouldChangeText(ui::TextView& view, base::Utf16Range range, const std::string& replacement) override {
        if (replacement == "\n") return false;
        // The replaced range goes away, so its length is taken off first. "好看👍" is 2 + 2 = 4
        // units, and adding "1234567" would make 11, which is refused.
        return base::utf16Length(view.text()) - range.length + base::utf16Length(replacement) <= 10;
    }
    void textViewDidChange(ui::TextView& view) override { log.push_back(view.text()); }
};

TEST_F(UiTextView, TypingFollowsTheDelegateAndPostsChanges) {
    auto view = ui::TextView::create({0, 0, 200, 100});
    auto rules = std::make_shared<ReviewRules>();
    view->setDelegate(rules);
    int posted = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        ui::TextView::kTextDidChangeNotification, nullptr, [&](const base::Notification&) { ++posted; });

    EXPECT_FALSE(view->insertText("x")); // not editing yet
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->insertText("好看"));
    EXPECT_FALSE(view->insertText("\n"));
    EXPECT_TRUE(view->insertText("👍"));
    EXPECT_FALSE(view->insertText("1234567"));
    EXPECT_TRUE(view->deleteBackward());
    EXPECT_EQ(rules->log, (std::vector<std::string>{"好看", "好看👍", "好看"}));
    // Two insertions and one deletion were accepted, and the refused attempts neither post nor
    // log.
    EXPECT_EQ(posted, 3);

    view->setText("set in code"); // no delegate, no notification
    EXPECT_EQ(posted, 3);
    view->setEditable(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->becomeFirstResponder());
}

TEST_F(UiTextView, ATapOnAnEditableViewTakesTheFocus) {
    auto view = ui::TextView::create({0, 0, 200, 100});
    view->setEditable(false);
    tap(*view, {10, 10});
    EXPECT_FALSE(view->isFirstResponder());
    view->setEditable(true);
    tap(*view, {10, 10});
    EXPECT_TRUE(view->isFirstResponder());
}

TEST_F(UiTextView, SizeThatFitsWrapsWithinTheInsets) {
    auto view = ui::TextView::create({0, 0, 60, 10});
    view->setFont(ui::Font::systemFont(10));
    view->setText("你好世界你好"); // 60 points of text in 50 points of room: two lines
    // Five characters fill the 50 points and the sixth wraps, so the height is 24 of text plus 16
    // of insets, whatever the frame's own height of 10.
    EXPECT_EQ(view->sizeThatFits({60, 0}), (ui::Size{60, 12 * 2 + 16}));
    view->setText("");
    EXPECT_EQ(view->sizeThatFits({60, 0}).height, 12 + 16); // an empty view keeps one line
}

} // namespace
