// The chat's input toolbar and its panels on a bare screen, worked through the window's touch path and the
// on-screen keyboard: heights, the growing text input and its limits, sending, the emoji panel's editing, panel
// switching, and the hold-to-talk phases with the recording overlay.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/chat/DXChatBarMoreView.h"
#include "app/chat/DXFaceView.h"
#include "app/chat/DXMessageToolBar.h"
#include "app/chat/DXRecordView.h"
#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/FacialView.h"
#include "app/chat/XHMessageTextView.h"
#include "platform/base/Locale.h"
#include "platform/base/Utf16Text.h"
#include "platform/media/AudioDevices.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "tests/kit/KitTestApp.h"
#include "tests/platform/media/ToneFiles.h"

namespace {

// What the chat screen hears from its toolbar, in order.
class ToolbarOwner : public DXMessageToolBarDelegate {
public:
    // Each call is added to a list, so the tests can check the order of calls as well as their
    // values.
    void didChangeFrameToHeight(double toHeight) override { heights.push_back(toHeight); }
    void didStyleChangeToRecord(bool changedToRecord) override { events.push_back(changedToRecord ? "voice" : "text"); }
    void didSendText(const std::string& text) override { sent.push_back(text); }
    void didStartRecordingVoiceAction(ui::View& recordView) override {
        events.push_back("start");
        // The meter's state is sampled at the moment of the call, which shows whether the overlay
        // was stopped before or after the owner was told. The cast relies on the toolbar passing
        // its DXRecordView.
        metering.push_back(static_cast<DXRecordView&>(recordView).isMetering());
    }
    void didCancelRecordingVoiceAction(ui::View& recordView) override {
        events.push_back("cancel");
        metering.push_back(static_cast<DXRecordView&>(recordView).isMetering());
    }
    void didFinishRecoingVoiceAction(ui::View& recordView) override {
        events.push_back("finish");
        metering.push_back(static_cast<DXRecordView&>(recordView).isMetering());
    }
    // The drag calls take no meter sample, so the metering list is shorter than the event list
    // whenever the finger crosses the button's edge.
    void didDragOutsideAction(ui::View&) override { events.push_back("outside"); }
    void didDragInsideAction(ui::View&) override { events.push_back("inside"); }

    std::vector<double> heights;
    std::vector<std::string> events;
    std::vector<bool> metering;
    std::vector<std::string> sent;
};

constexpr double kWidth = 375;

class InputToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the toolbar is built, because the tests compare the Chinese titles of its
        // buttons.
        ASSERT_TRUE(base::Locale::setCurrent("zh_CN"));
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
        // At the bottom of the screen, as the chat screen places it.
        const double height = screen->view()->bounds().height();
        toolbar = DXMessageToolBar::initWithFrame({0, height - 46, kWidth, 46});
        toolbar->setDelegate(owner);
        screen->view()->addSubview(toolbar);
        driver.runUntilIdle();
    }
    void TearDown() override {
        // The recorder, the audio devices and the locale outlive a test. The hold-to-talk test
        // starts a recording from a microphone file, which must not reach the next test.
        EMCDDeviceManager::sharedInstance().resetForTesting();
        media::AudioDevices::resetForTesting();
        base::Locale::resetCurrent();
    }

    // The grid's key of the face at `index` (the grid and its send key have tag 0 too).
    static std::shared_ptr<ui::Button> key(const FacialView& grid, int index) {
        for (const auto& view : grid.subviews()) {
            auto button = std::dynamic_pointer_cast<ui::Button>(view);
            if (button && button != grid.sendKey() && button->tag() == index) return button;
        }
        // Null when no key has the tag. The tests use the result unchecked, so an index must stay
        // below the 35 faces.
        return nullptr;
    }

    // The bar grows by moving its top edge, so this value should stay the same through every
    // change of height.
    double bottom() const { return toolbar->frame().maxY(); }
    void tap(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(driver.tap(view));
        driver.advance(1); // keyboard and button animations end
    }
    DXFaceView& faceView() const { return static_cast<DXFaceView&>(*toolbar->faceView()); }
    std::string text() const { return toolbar->inputTextView()->text(); }

    testing::UiDriver driver;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<DXMessageToolBar> toolbar;
    std::shared_ptr<ToolbarOwner> owner = std::make_shared<ToolbarOwner>();
};

TEST_F(InputToolbarTest, HeightsHaveTheirFloorAndTheTextInputItsLimits) {
    // The floor holds at creation (30 becomes 46) and again at each later frame change (10 becomes
    // 46).
    auto small = DXMessageToolBar::initWithFrame({0, 0, 320, 30});
    EXPECT_EQ(small->frame().height(), 46);
    small->setFrame({0, 0, 320, 10});
    EXPECT_EQ(small->frame().height(), 46);
    // The limit itself is capped: 250 is stored as 200.
    small->setMaxTextInputViewHeight(250);
    EXPECT_EQ(small->maxTextInputViewHeight(), 200);

    // The top row's controls, for a bar 375 wide.
    EXPECT_EQ(toolbar->styleChangeButton()->frame(), ui::Rect(8, 5, 36, 36));
    // Counted from the right edge: 375 - 8 - 36 = 331 for this button and 331 - 8 - 36 = 287 for
    // the face button. The text input fills what is left, from 50 to 277, ten points short of the
    // face button.
    EXPECT_EQ(toolbar->moreButton()->frame(), ui::Rect(331, 5, 36, 36));
    EXPECT_EQ(toolbar->faceButton()->frame(), ui::Rect(287, 5, 36, 36));
    EXPECT_EQ(toolbar->inputTextView()->frame(), ui::Rect(50, 5, 227, 36));
    EXPECT_TRUE(toolbar->recordButton()->isHidden());

    // Lines typed grow the bar upwards to 200 points of text input and no further; deleting shrinks it to 36.
    const double startBottom = bottom();
    tap(toolbar->inputTextView());
    // The tap brought up the keyboard and with it a height report. Clearing the list makes sure
    // that the last report checked below comes from the text growing.
    owner->heights.clear();
    std::string lines = "第一行";
    for (int i = 0; i < 12; ++i) lines += "\n很长的一行字";
    toolbar->inputTextView()->setText(lines); // pasted: no Send key involved
    // The toolbar's handler is called by hand, since the text was set by code and not typed.
    toolbar->textViewDidChange(*toolbar->inputTextView());
    // The remembered height is the capped one, not that of all 13 lines, so later differences are
    // taken from what is really shown.
    EXPECT_EQ(toolbar->previousTextViewContentHeight(), 200);
    EXPECT_EQ(toolbar->inputTextView()->frame().height(), 200);
    EXPECT_EQ(bottom(), startBottom) << "the bar grows upwards";
    // The row of 46, plus the text input's growth of 200 - 36 = 164, plus the keyboard's 216. The
    // space below the row belongs to the bar's own frame.
    EXPECT_EQ(toolbar->frame().height(), 46 + 164 + 216);
    EXPECT_EQ(toolbar->moreButton()->frame().y(), 5 + 164) << "buttons keep to the row's bottom";
    ASSERT_FALSE(owner->heights.empty());
    EXPECT_EQ(owner->heights.back(), toolbar->frame().height());

    while (!text().empty()) ASSERT_TRUE(driver.deleteBackward());
    // Deleting runs through the keyboard one character at a time, so the height is worked out anew
    // on the way down, and the space for the keyboard stays.
    EXPECT_EQ(toolbar->inputTextView()->frame().height(), 36);
    EXPECT_EQ(toolbar->frame().height(), 46 + 216);
}

TEST_F(InputToolbarTest, SendKeySendsTheWholeTextAndNeverTypesALineBreak) {
    tap(toolbar->inputTextView());
    EXPECT_FALSE(driver.typeIntoFocused("\n")) << "the Send key is disabled on an empty text";
    EXPECT_TRUE(owner->sent.empty());

    ASSERT_TRUE(driver.typeIntoFocused("你好 Kelvora"));
    // The line break stands for the Send key. The toolbar takes it as the order to send and keeps
    // it out of the text.
    driver.typeIntoFocused("\n");
    EXPECT_EQ(owner->sent, std::vector<std::string>{"你好 Kelvora"});
    EXPECT_EQ(text(), "");
    EXPECT_EQ(toolbar->inputTextView()->frame().height(), 36);
    EXPECT_EQ(toolbar->inputTextView()->text().find('\n'), std::string::npos);
}

TEST_F(InputToolbarTest, EmojiPanelAddsAndDeletesWholeEmoji) {
    tap(toolbar->faceButton());
    ASSERT_EQ(toolbar->activityButtomView(), toolbar->faceView());
    // Taken once and used throughout: the panel is kept when the keyboard replaces it, not built
    // anew.
    auto grid = faceView().facialView();

    tap(toolbar->inputTextView());
    driver.typeIntoFocused("ab");
    tap(toolbar->faceButton());
    tap(key(*grid, 0)); // U+1F60A
    EXPECT_EQ(text(), "ab\xF0\x9F\x98\x8A");
    // Two letters and one surrogate pair make 2 + 2 = 4 units. Deleting a single unit would leave
    // half an emoji behind.
    EXPECT_EQ(base::utf16Length(text()), 4u);

    tap(grid->deleteKey());
    EXPECT_EQ(text(), "ab") << "the emoji goes whole";
    tap(grid->deleteKey());
    EXPECT_EQ(text(), "a");
    // The first of these two taps removes the "a", the second finds an empty text.
    tap(grid->deleteKey());
    tap(grid->deleteKey());
    EXPECT_EQ(text(), "") << "deleting from nothing does nothing";

    // An emoji the panel does not offer is still taken off whole, never half a surrogate pair.
    toolbar->inputTextView()->setText("x\xF0\x9F\x98\x80");
    tap(grid->deleteKey());
    EXPECT_EQ(text(), "x");

    // The panel's send key sends nothing while the text is empty, the whole text otherwise.
    toolbar->inputTextView()->setText("");
    tap(grid->sendKey());
    EXPECT_TRUE(owner->sent.empty());
    // Index 34 is the last face on the grid. A lone emoji counts as text and can be sent.
    tap(key(*grid, 34));
    tap(grid->sendKey());
    EXPECT_EQ(owner->sent, std::vector<std::string>{"\xF0\x9F\x91\x8D"}); // U+1F44D
    EXPECT_EQ(text(), "");
}

TEST_F(InputToolbarTest, PanelsTakeTurnsBelowTheTopRow) {
    const double start = bottom();
    struct Step {
        const char* tap;
        double height; // the bar's height afterwards
        const char* below; // "face", "more", "keyboard" or ""
    };
    // Each step starts from the state the one before has left, so their order matters. The height
    // is the row of 46 plus 200 for the faces, 80 for the more panel or 216 for the keyboard.
    // Tapping the button of the open panel brings back the keyboard, tapping the other one swaps
    // the panels, and the switch to voice leaves nothing below the row.
    const Step steps[] = {
        {"face", 46 + 200, "face"},  {"face", 46 + 216, "keyboard"}, {"more", 46 + 80, "more"},
        {"face", 46 + 200, "face"},  {"more", 46 + 80, "more"},      {"more", 46 + 216, "keyboard"},
        {"switch", 46, ""},          {"switch", 46 + 216, "keyboard"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.tap) + " to " + step.below);
        const std::string name = step.tap;
        tap(name == "face" ? toolbar->faceButton() : name == "more" ? toolbar->moreButton() : toolbar->styleChangeButton());
        EXPECT_EQ(toolbar->frame().height(), step.height);
        EXPECT_EQ(bottom(), start) << "the bar grows upwards";
        EXPECT_EQ(owner->heights.back(), step.height);
        const std::string below = step.below;
        // The keyboard is not a view of the toolbar, so there is no active panel while it is up,
        // although its height is counted in the bar's.
        EXPECT_EQ(toolbar->activityButtomView(), below == "face"   ? toolbar->faceView()
                                                 : below == "more" ? toolbar->moreView()
                                                                   : nullptr);
        EXPECT_EQ(ui::Keyboard::shared().isVisible(), below == "keyboard");
        EXPECT_EQ(toolbar->faceButton()->isSelected(), below == "face");
        EXPECT_EQ(toolbar->moreButton()->isSelected(), below == "more");
        if (toolbar->activityButtomView()) {
            // The panel starts right under the row of 46 and is a child of the toolbar, so it
            // moves with the bar.
            EXPECT_EQ(toolbar->activityButtomView()->frame().y(), 46);
            EXPECT_EQ(toolbar->activityButtomView()->superview(), toolbar);
        }
    }

    // Ending editing leaves the top row alone.
    tap(toolbar->moreButton());
    // No keyboard is up at this point, only the more panel, so this shows that ending the editing
    // closes a panel as well.
    toolbar->endEditing(true);
    driver.advance(1);
    EXPECT_EQ(toolbar->frame().height(), 46);
    EXPECT_FALSE(toolbar->moreButton()->isSelected());
    EXPECT_FALSE(toolbar->isShowButtomView());
}

TEST_F(InputToolbarTest, VoiceModeEmptiesTheTextAndShowsHoldToTalk) {
    tap(toolbar->inputTextView());
    driver.typeIntoFocused("没发出去的话");
    tap(toolbar->styleChangeButton());
    EXPECT_EQ(owner->events, std::vector<std::string>{"voice"});
    // The unsent draft is dropped on entering voice mode, and it is not sent either.
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(toolbar->recordButton()->isHidden());
    EXPECT_TRUE(toolbar->inputTextView()->isHidden());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(toolbar->recordButton()->currentTitle(), "按住 说话");

    tap(toolbar->styleChangeButton());
    EXPECT_EQ(owner->events.back(), "text");
    EXPECT_TRUE(toolbar->recordButton()->isHidden());
    EXPECT_TRUE(toolbar->inputTextView()->isFirstResponder());
}

TEST_F(InputToolbarTest, HoldToTalkTellsTheOverlayAndTheOwnerInTurn) {
    // A steady tone of known amplitude stands in for the microphone, so the level the overlay
    // shows later can be worked out.
    media::AudioDevices::setMicrophoneFile(
        tonefiles::writeWav(driver.home().path() / "mic.wav", tonefiles::sine(300, 3, 9000)));
    tap(toolbar->styleChangeButton());
    // The record button is hidden in text mode, so the test switches to voice first and then drops
    // the "voice" event of that switch.
    owner->events.clear();
    auto button = toolbar->recordButton();
    // Touches are given in window coordinates; the null target converts the button's centre to
    // them. The outside point lies 150 points above it, the way a finger slides up to cancel.
    const ui::Point inside = button->convertPointTo(button->bounds().center(), nullptr);
    const ui::Point outside{inside.x, inside.y - 150};

    // Lifted inside: the overlay's meter stops before the owner is told to finish.
    driver.keyWindow()->sendTouch({inside});
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(owner->metering, (std::vector<bool>{true, false}));
    EXPECT_FALSE(toolbar->recordView()->superview());

    // Dragged out and lifted there: the owner is told to cancel while the meter still runs.
    owner->events.clear();
    owner->metering.clear();
    driver.keyWindow()->sendTouch({inside, outside, outside});
    // Two points lie outside, yet the owner hears of it once: leaving the button is reported, not
    // each position beyond it.
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start", "outside", "cancel"}));
    EXPECT_EQ(owner->metering, (std::vector<bool>{true, true}));
    auto overlay = std::static_pointer_cast<DXRecordView>(toolbar->recordView());
    // The meter was still running when the owner heard of the cancel, but it has stopped by the
    // time the touch is over.
    EXPECT_FALSE(overlay->isMetering());

    // Out and back in before lifting.
    owner->events.clear();
    driver.keyWindow()->sendTouch({inside, outside, inside});
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start", "outside", "inside", "finish"}));
    // The hint that lifting would cancel has been replaced by the normal one on the way back in.
    EXPECT_EQ(overlay->textLabel()->text(), "手指上滑，取消发送");

    // While the finger is down the overlay follows the microphone every 0.05 s.
    screen->view()->addSubview(overlay);
    // A touch sent through the window always ends with a lift. Calling the overlay's phases
    // directly keeps the finger down while time passes.
    overlay->recordButtonTouchDown();
    overlay->recordButtonDragOutside();
    EXPECT_EQ(overlay->textLabel()->text(), "松开手指，取消发送");
    EXPECT_EQ(overlay->textLabel()->backgroundColor(), ui::Color::red());
    // The meter needs a running recording to read a level from. The overlay only displays it and
    // does not start one itself.
    EMCDDeviceManager::sharedInstance().asyncStartRecordingWithFileName("hold.amr", {});
    driver.advance(0.05);
    // 9000 / 32768 is about 0.275. Image 002 covers levels up to 0.05 and each further 0.05 adds
    // one, so the step that ends at 0.30 shows 007.
    EXPECT_EQ(overlay->recordAnimationView()->image(), ui::Image::named("VoiceSearchFeedback007"))
        << "a level of 9000 / 32768 is in (0.25, 0.30]";
    // Cancelling from outside the touch path has to clean up as well: the meter stops and the
    // overlay leaves the screen.
    toolbar->cancelTouchRecord();
    EXPECT_FALSE(overlay->isMetering());
    EXPECT_FALSE(overlay->superview());
}

TEST_F(InputToolbarTest, AKeyboardThatOnlyChangesHeightResizesTheSpaceBelow) {
    tap(toolbar->inputTextView());
    ASSERT_EQ(toolbar->frame().height(), 46 + 216);
    const double screenHeight = ui::Screen::main().bounds().height();
    // Both frames end at the screen's bottom and only the top moves, by 252 - 216 = 36 points. The
    // bar must replace the old space with the new: adding 252 to the 216 already there would make
    // it far too tall.
    toolbar->willShowKeyboardFromFrame({0, screenHeight - 216, kWidth, 216}, {0, screenHeight - 252, kWidth, 252});
    EXPECT_EQ(toolbar->frame().height(), 46 + 252);
    EXPECT_TRUE(toolbar->isShowButtomView());
}

TEST_F(InputToolbarTest, MorePanelButtonsStandInThreeOfFourColumns) {
    struct Case {
        int type;
        double height;
    };
    // Both types are asked for a height of 120. Type 0 keeps it and type 1 reduces it to 80, with
    // the buttons in the same places.
    for (const Case& c : {Case{0, 120}, Case{1, 80}}) {
        auto panel = DXChatBarMoreView::initWithFrame({0, 46, 320, 120}, c.type);
        EXPECT_EQ(panel->frame().height(), c.height);
        // Four columns of 50 leave 320 - 200 = 120 points, shared by five gaps of 24. Columns
        // therefore start at 24, 98, 172 and 246, and the last one stays empty.
        EXPECT_EQ(panel->photoButton()->frame(), ui::Rect(24, 10, 50, 50));
        EXPECT_EQ(panel->locationButton()->frame(), ui::Rect(98, 10, 50, 50));
        EXPECT_EQ(panel->takePicButton()->frame(), ui::Rect(172, 10, 50, 50));
        EXPECT_FALSE(panel->videoButton());
        EXPECT_FALSE(panel->audioCallButton());
        EXPECT_EQ(panel->subviews().size(), 3u);
    }
}

TEST_F(InputToolbarTest, EmojiGridKeysAndTheirPlaces) {
    // The 35 emoji that have text codes, in the panel's order.
    const std::vector<char32_t> expected = {
        0x1F60A, 0x1F603, 0x1F609, 0x1F62E, 0x1F60B, 0x1F60E, 0x1F621, 0x1F616, 0x1F633, 0x1F61E, 0x1F62D, 0x1F610,
        0x1F607, 0x1F62C, 0x1F606, 0x1F631, 0x1F385, 0x1F634, 0x1F615, 0x1F637, 0x1F62F, 0x1F60F, 0x1F611, 0x1F496,
        0x1F494, 0x1F319, 0x1F31F, 0x1F31E, 0x1F308, 0x1F60D, 0x1F61A, 0x1F48B, 0x1F339, 0x1F342, 0x1F44D};
    auto panel = DXFaceView::initWithFrame({0, 0, 320, 200});
    auto grid = panel->facialView();
    ASSERT_EQ(grid->faces().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::u16string units = base::toUtf16(grid->faces()[i]);
        ASSERT_EQ(units.size(), 2u);
        // Joins a surrogate pair into its code point. For the first face, D83D DE0A: 0x3D shifted
        // left by 10 is 0xF400, plus 0x20A, plus 0x10000 gives 0x1F60A. The check for two units
        // above must come first, since both are read here.
        const char32_t point = 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
        EXPECT_EQ(point, expected[i]) << i;
        EXPECT_TRUE(panel->stringIsFace(grid->faces()[i]));
    }
    // U+1F600 is an emoji, but the panel does not offer it. The question is whether the string is
    // one of the panel's faces, not whether it is an emoji.
    EXPECT_FALSE(panel->stringIsFace("\xF0\x9F\x98\x80"));

    // A grid of 310 × 190 has cells of 38.75 × 38.
    EXPECT_EQ(grid->frame(), ui::Rect(5, 5, 310, 190));
    // Eight cells make a row, so index 34 is row 4, column 2: x is 2 × 38.75 = 77.5 and y is 4 ×
    // 38 = 152.
    EXPECT_EQ(key(*grid, 34)->frame(), ui::Rect(77.5, 152, 38.75, 38));
    // The send key is ten points wider than a cell and five points lower at the top. It ends at
    // 222.5 + 48.75 = 271.25, exactly where the delete key begins in the last column.
    EXPECT_EQ(grid->sendKey()->frame(), ui::Rect(222.5, 157, 48.75, 28));
    EXPECT_EQ(grid->deleteKey()->frame(), ui::Rect(271.25, 152, 38.75, 38));
    EXPECT_EQ(grid->sendKey()->currentTitle(), "发送");

    // The delete key passes no string and the deletion flag.
    struct Heard : DXFaceDelegate {
        void selectedFacialView(const std::optional<std::string>& face, bool isDelete) override {
            heard.emplace_back(face, isDelete);
        }
        void sendFace() override {}
        std::vector<std::pair<std::optional<std::string>, bool>> heard;
    };
    auto heard = std::make_shared<Heard>();
    panel->setDelegate(heard);
    // The panel is not on any screen here, so the keys are handed to the grid's handler directly
    // instead of being tapped.
    grid->selected(*grid->deleteKey());
    grid->selected(*key(*grid, 2));
    ASSERT_EQ(heard->heard.size(), 2u);
    EXPECT_EQ(heard->heard[0], std::make_pair(std::optional<std::string>(), true));
    EXPECT_EQ(heard->heard[1], std::make_pair(std::optional<std::string>(grid->faces()[2]), false));
}

TEST_F(InputToolbarTest, MeterImagesFollowTheLevelThresholds) {
    // Upper bounds belong to the lower image: 0.05 still shows 002 and 0.0501 already 003. Zero
    // and negative levels share 001, and 020 is the ceiling, used for 0.95 and for 1.0 alike.
    const std::pair<double, const char*> cases[] = {
        {0, "VoiceSearchFeedback001"},    {-1, "VoiceSearchFeedback001"},   {0.01, "VoiceSearchFeedback002"},
        {0.05, "VoiceSearchFeedback002"}, {0.0501, "VoiceSearchFeedback003"}, {0.1, "VoiceSearchFeedback003"},
        {0.15, "VoiceSearchFeedback004"}, {0.87, "VoiceSearchFeedback019"}, {0.9, "VoiceSearchFeedback019"},
        {0.95, "VoiceSearchFeedback020"}, {1.0, "VoiceSearchFeedback020"},
    };
    for (const auto& [level, image] : cases) EXPECT_EQ(DXRecordView::voiceImageName(level), image) << level;
    // Each of the 20 names has to lead to a real image, including those that no level above asks
    // for. The number is padded to three digits, as in 007.
    for (int frame = 1; frame <= 20; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "VoiceSearchFeedback%03d", frame);
        EXPECT_TRUE(ui::Image::named(name)) << name;
    }
}

} // namespace
