/*
 * These tests check how a text field moves between idle and editing, whom it asks on the way and
 * what it reports afterwards. A scripted delegate logs each question and answers from switches the
 * test flips, while the fixture records the control events in a separate list. Comparing the two
 * lists shows that a refused step is asked about but not reported. The keyboard is shared by all
 * tests, so it is reset before and after each one, and its notifications are checked once the main
 * run loop is idle.
 */
#include "UiCoreFixture.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

using base::Utf16Range;
using ui::ControlEvent;
using ui::TextField;

// Logs every question and answers from its switches.
struct ScriptedDelegate : ui::TextFieldDelegate {
    std::vector<std::string> log;
    // Each switch is read at the moment of the question, so a test can refuse a step and then
    // allow the same step on the same field.
    bool allowBegin = true, allowEnd = true, allowReturn = true, allowClear = true;
    std::size_t maxLength = 1000; // UTF-16 units, the usual "at most N characters" rule

    bool textFieldShouldBeginEditing(TextField&) override {
        log.push_back("should-begin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(TextField&) override { log.push_back("did-begin"); }
    bool textFieldShouldEndEditing(TextField&) override {
        log.push_back("should-end");
        return allowEnd;
    }
    void textFieldDidEndEditing(TextField&) override { log.push_back("did-end"); }
    // The length is that of the text after the change: what is there, less the replaced range,
    // plus the new text. With a limit of 3, adding "0" to "138" gives 3 - 0 + 1 = 4 and is
    // refused. The range has to lie within the current text for the subtraction to hold.
    bool shouldChangeCharacters(TextField& field, Utf16Range range, const std::string& replacement) override {
        log.push_back("change " + std::to_string(range.location) + "," + std::to_string(range.length) + " '" +
                      replacement + "'");
        return base::utf16Length(field.text()) - range.length + base::utf16Length(replacement) <= maxLength;
    }
    bool textFieldShouldClear(TextField&) override {
        log.push_back("should-clear");
        return allowClear;
    }
    bool textFieldShouldReturn(TextField&) override {
        log.push_back("should-return");
        return allowReturn;
    }
};

class UiTextField : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, and the keyboard is reset before the field exists so
        // that nothing carries over from an earlier test.
        UiCoreTest::SetUp();
        ui::Keyboard::shared().resetForTesting();
        field = TextField::create({0, 0, 200, 30});
        delegate = std::make_shared<ScriptedDelegate>();
        field->setDelegate(delegate);
        // Having an action for EditingDidEndOnExit also changes behaviour: it makes Return end the
        // editing in every test of this fixture.
        for (auto [event, name] : {std::pair{ControlEvent::EditingDidBegin, "EditingDidBegin"},
                                   std::pair{ControlEvent::EditingChanged, "EditingChanged"},
                                   std::pair{ControlEvent::EditingDidEnd, "EditingDidEnd"},
                                   std::pair{ControlEvent::EditingDidEndOnExit, "EditingDidEndOnExit"}}) {
            field->addAction(event, [this, name = std::string(name)](ui::Control&) { events.push_back(name); });
        }
    }
    void TearDown() override {
        ui::Keyboard::shared().resetForTesting();
        UiCoreTest::TearDown();
    }

    std::shared_ptr<TextField> field;
    std::shared_ptr<ScriptedDelegate> delegate;
    std::vector<std::string> events;
};

TEST_F(UiTextField, BeginningAndEndingEditingAskTheDelegateInOrder) {
    delegate->allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->insertText("x")); // typing needs editing
    delegate->allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    delegate->allowEnd = false;
    EXPECT_FALSE(field->resignFirstResponder());
    delegate->allowEnd = true;
    EXPECT_TRUE(field->resignFirstResponder());
    // The refused attempts leave a bare "should-begin" and a bare "should-end". The refused
    // insertText adds nothing, as the delegate is not consulted outside editing.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"should-begin", "should-begin", "did-begin", "should-end",
                                                       "should-end", "did-end"}));
    EXPECT_EQ(events, (std::vector<std::string>{"EditingDidBegin", "EditingDidEnd"}));
}

TEST_F(UiTextField, TypingGoesThroughTheDelegateWithUtf16Ranges) {
    ASSERT_TRUE(field->becomeFirstResponder());
    // Drops the questions asked while editing began, so the log compared below holds changes
    // alone.
    delegate->log.clear();
    int notifications = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        TextField::kTextDidChangeNotification, field.get(), [&](const base::Notification&) { ++notifications; });

    EXPECT_TRUE(field->insertText("a"));
    EXPECT_TRUE(field->insertText("😀"));
    EXPECT_TRUE(field->insertText("b"));
    EXPECT_EQ(field->text(), "a😀b");
    EXPECT_TRUE(field->deleteBackward()); // b
    EXPECT_TRUE(field->deleteBackward()); // the whole emoji, two UTF-16 units
    field->setSelectedRange({0, 1});
    EXPECT_TRUE(field->insertText("你好")); // replaces the selection
    EXPECT_EQ(field->text(), "你好");
    EXPECT_EQ(field->selectedRange(), (Utf16Range{2, 0}));
    field->setSelectedRange({0, 0});
    EXPECT_FALSE(field->deleteBackward()); // nothing before the caret: nobody is asked
    // Ranges count UTF-16 units: the emoji goes in at 1 and takes two, so "b" lands at 3. Deleting
    // the emoji asks for 1,2 in one step, not for half of it.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"change 0,0 'a'", "change 1,0 '😀'", "change 3,0 'b'",
                                                       "change 3,1 ''", "change 1,2 ''", "change 0,1 '你好'"}));
    // Three insertions, two deletions and one replacement make six. Moving the selection and the
    // deletion at the start of the text add none.
    EXPECT_EQ(notifications, 6);
    EXPECT_EQ(std::count(events.begin(), events.end(), "EditingChanged"), 6);
}

TEST_F(UiTextField, RefusedChangesLeaveTextAndEventsAlone) {
    delegate->maxLength = 3;
    ASSERT_TRUE(field->becomeFirstResponder());
    // Removes the EditingDidBegin event, so that the count below is the number of accepted
    // characters.
    events.clear();
    for (const char* typed : {"1", "3", "8", "0"}) field->insertText(typed);
    EXPECT_EQ(field->text(), "138");
    // The emoji would make 3 + 2 = 5 units, so it is refused whole.
    EXPECT_FALSE(field->insertText("😀"));
    EXPECT_EQ(events.size(), 3u);
    // setText in code asks nobody and sends nothing.
    delegate->log.clear();
    // Eleven characters go past the limit of 3 because the limit lives in the delegate, which is
    // not asked here. The caret moves to the new end.
    field->setText("13800138000");
    EXPECT_TRUE(delegate->log.empty());
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(field->selectedRange(), (Utf16Range{11, 0}));
}

TEST_F(UiTextField, ReturnKeyAndClearButton) {
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("abc");
    events.clear();
    delegate->allowReturn = false;
    // A refused Return sends no event and leaves the field editing, which the next press relies
    // on.
    EXPECT_FALSE(field->pressReturn());
    EXPECT_TRUE(events.empty());
    delegate->allowReturn = true;
    // A field with actions for "did end on exit" loses the keyboard on return.
    EXPECT_TRUE(field->insertText("\n") == false);
    EXPECT_EQ(events, (std::vector<std::string>{"EditingDidEndOnExit", "EditingDidEnd"}));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "abc");

    delegate->allowClear = false;
    // The field has already lost the focus, so clearing does not depend on editing, though the
    // delegate can still refuse it.
    EXPECT_FALSE(field->clearText());
    delegate->allowClear = true;
    EXPECT_TRUE(field->clearText());
    EXPECT_EQ(field->text(), "");
}

TEST_F(UiTextField, MovingBetweenFieldsKeepsTheKeyboardUp) {
    std::vector<std::string> keyboard;
    auto& centre = base::NotificationCenter::defaultCenter();
    // A null sender listens to the keyboard whoever posts. The ASSERT inside leaves just this
    // lambda, so a failed one skips the push_back and the test goes on.
    auto shown = centre.addObserver(ui::Keyboard::kWillShowNotification, nullptr, [&](const base::Notification& n) {
        const ui::Rect* end = n.get<ui::Rect>(ui::Keyboard::kFrameEndKey);
        ASSERT_NE(end, nullptr);
        keyboard.push_back("show at " + std::to_string(int(end->y())));
    });
    auto hidden = centre.addObserver(ui::Keyboard::kWillHideNotification, nullptr,
                                     [&](const base::Notification&) { keyboard.push_back("hide"); });
    auto other = TextField::create();
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // Letting the loop run dry first gives a pending hide the chance to arrive. The list must
    // still hold a single show, so passing the focus on neither hides the keyboard nor shows it
    // twice.
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(keyboard, std::vector<std::string>{"show at 451"}); // 667 − 216
    other->resignFirstResponder();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(keyboard, (std::vector<std::string>{"show at 451", "hide"}));

    // A field destroyed while typing takes the keyboard with it.
    ASSERT_TRUE(other->becomeFirstResponder());
    // Drops the test's reference while the field is still first responder, without resigning it.
    other.reset();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(keyboard, (std::vector<std::string>{"show at 451", "hide", "show at 451", "hide"}));
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
}

TEST_F(UiTextField, SecureTextShowsBulletsPerCharacterAndDisabledFieldsCannotEdit) {
    field->setSecureTextEntry(true);
    // Three characters but four UTF-16 units, so three bullets prove that characters are counted.
    field->setText("pa😀");
    EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022");
    field->setEnabled(false);
    EXPECT_FALSE(field->becomeFirstResponder());
}

TEST_F(UiTextField, AFingerLiftedInsideTakesTheFocusUnlessTheDelegateOrADisabledFieldRefuses) {
    // The third argument is where the finger lifts: x = 300 is outside the field's width of 200.
    tap(*field, {10, 10}, ui::Point{300, 10}); // slid off before lifting
    EXPECT_FALSE(field->isFirstResponder());
    delegate->allowBegin = false;
    tap(*field, {10, 10});
    EXPECT_FALSE(field->isFirstResponder());
    delegate->allowBegin = true;
    field->setEnabled(false);
    tap(*field, {10, 10});
    EXPECT_FALSE(field->isFirstResponder());
    field->setEnabled(true);
    tap(*field, {10, 10});
    EXPECT_TRUE(field->isFirstResponder());
    // Of the four taps just the last one begins editing, so there is a single event.
    EXPECT_EQ(events, (std::vector<std::string>{"EditingDidBegin"}));
}

TEST_F(UiTextField, SideViewsShowByMode) {
    auto icon = ui::View::create({0, 0, 20, 20});
    field->setLeftView(icon);
    field->setLeftViewMode(ui::TextFieldViewMode::WhileEditing);
    // The mode takes effect at layout, so each check comes after a layout pass. Outside editing
    // the icon has no superview and the text starts at 0.
    field->layoutIfNeeded();
    EXPECT_EQ(icon->superview(), nullptr);
    EXPECT_EQ(field->textRectForBounds(field->bounds()).x(), 0);
    field->becomeFirstResponder();
    field->layoutIfNeeded();
    EXPECT_EQ(icon->superview(), field);
    // The icon keeps its size and is centred in the height of 30: (30 - 20) / 2 = 5. The text then
    // starts where the icon ends, at 20.
    EXPECT_EQ(icon->frame(), ui::Rect(0, 5, 20, 20));
    EXPECT_EQ(field->textRectForBounds(field->bounds()).x(), 20);
}

} // namespace
