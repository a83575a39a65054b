/*
 * Checks the kit's buttons, sort bars, repeat-tap guard and text input helpers. The layout tests
 * build controls without an app and compare their frames and insets with worked numbers, while the
 * guard and input tests launch one through a fixture, because they need simulated time or typed
 * text. Taps are mostly sent straight to a control as events, so the control need not be visible.
 * Sort bars keep their selection from tap to tap, so the order of taps matters.
 */
#include <gtest/gtest.h>

#include "app/kit/BackButton.h"
#include "app/kit/IWTextView.h"
#include "app/kit/KVRConstomBtn.h"
#include "app/kit/TTButton.h"
#include "app/kit/TTFocusButton.h"
#include "app/kit/TTGridButton.h"
#include "app/kit/UIButtonTitleImage.h"
#include "platform/ui/BarButtonItem.h"
#include "app/kit/KVRCustomBtn.h"
#include "app/kit/LvInputView.h"
#include "app/kit/KitStoryboards.h"
#include "app/kit/SortAndFilterOptionView.h"
#include "app/kit/SortOptionView.h"
#include "app/kit/UIControlAcceptEventInterval.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Taps the bar's buttons in turn (3 is 筛选) and collects the codes reported.
std::vector<unsigned> tapSequence(SortBarView& bar, const std::vector<int>& taps) {
    std::vector<unsigned> codes;
    bar.sortBlock = [&codes](unsigned code) { codes.push_back(code); };
    for (int index : taps) {
        bar.buttons[static_cast<std::size_t>(index)]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    }
    // The block refers to the local vector, so it must be taken off before the function returns; a
    // later tap would otherwise write to a dead object.
    bar.sortBlock = nullptr;
    return codes;
}

TEST(SortBarTest, CodeSequences) {
    struct Case {
        const char* name;
        std::vector<int> taps;
        std::vector<unsigned> codes;
    };
    // For sort button i the first tap reports 2i + 2 and the next one 2i + 1, so button 1 gives 4,
    // then 3. Moving to another sort button starts the old one over: 1, 1, 2, 1 gives 4, 3, 6, 4.
    // Filter reports 7 each time and resets nothing, so button 2, tapped before and after it, goes
    // from 6 to 5.
    const Case cases[] = {
        {"one button toggles", {0, 0, 0}, {2, 1, 2}},
        {"another button resets the first", {1, 2, 1}, {4, 6, 4}},
        {"up then away then back", {1, 1, 2, 1}, {4, 3, 6, 4}},
        {"filter leaves the sort alone", {2, 3, 3, 2}, {6, 7, 7, 5}},
    };
    for (const auto& c : cases) {
        // A fresh bar for each case, as the selection left by one would change the codes of the
        // next.
        auto bar = std::make_shared<SortAndFilterOptionView>();
        EXPECT_EQ(tapSequence(*bar, c.taps), c.codes) << c.name;
    }
}

TEST(SortBarTest, SelectionArrowsAndTagsFollowTheTaps) {
    auto bar = std::make_shared<SortAndFilterOptionView>();
    auto& size = bar->buttons[1];
    auto& weight = bar->buttons[2];
    EXPECT_FALSE(bar->currentButton);

    tapSequence(*bar, {1});
    EXPECT_TRUE(size->isSelected());
    EXPECT_EQ(size->tag(), 1);
    // A half turn puts cos 180° = -1 in the matrix; the tolerance allows for rounding in the
    // rotation.
    EXPECT_NEAR(size->imageView()->transform().a, -1, 1e-9) << "arrow turned";

    // Filter is not a sort choice: it does not become the current button and leaves the tag of the
    // chosen one alone.
    tapSequence(*bar, {3});
    EXPECT_EQ(bar->currentButton, size);
    EXPECT_EQ(size->tag(), 1);

    tapSequence(*bar, {2});
    EXPECT_FALSE(size->isSelected());
    EXPECT_EQ(size->tag(), 0);
    EXPECT_TRUE(size->imageView()->transform().isIdentity());
    EXPECT_TRUE(weight->isSelected());
    EXPECT_EQ(bar->currentButton, weight);

    // Without a block a tap still moves selection and arrows.
    weight->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    // This is the second tap on weight: the first set its tag to 1 and turned the arrow, this one
    // takes both back.
    EXPECT_EQ(weight->tag(), 0);
    EXPECT_NEAR(weight->imageView()->transform().a, 1, 1e-9);
}

TEST(SortBarTest, ButtonsShareTheScreenWidth) {
    SortOptionView three;
    SortAndFilterOptionView four;
    EXPECT_EQ(three.bounds(), (ui::Rect{0, 0, 375, 39}));
    ASSERT_EQ(three.buttons.size(), 3u);
    ASSERT_EQ(four.buttons.size(), 4u);
    // 375 points shared by three buttons give 125 each, so the third starts at 250; shared by four
    // they give 93.75.
    EXPECT_DOUBLE_EQ(three.buttons[2]->frame().width(), 125);
    EXPECT_DOUBLE_EQ(three.buttons[2]->frame().x(), 250);
    EXPECT_DOUBLE_EQ(four.buttons[3]->frame().width(), 93.75);
    EXPECT_EQ(four.buttons[3]->currentTitle(), "筛选");
    EXPECT_FALSE(three.tryView);

    // The arrow stands after the title: 销量 is 28 points wide in 14-point text; the title moves left by twice
    // the arrow picture's width (none when the picture is not installed).
    const auto& sales = three.buttons[0];
    double gap = 5 * 375.0 / 320;
    auto arrow = sales->image(ui::ControlState::Normal);
    double arrowWidth = arrow ? arrow->size().width : 0;
    // Insets run top, left, bottom, right. The gap is 5 points scaled from a 320-point to a
    // 375-point screen, about 5.86, so the arrow's left inset is 56 + 5.86 = 61.86.
    EXPECT_EQ(sales->imageEdgeInsets(), (ui::EdgeInsets{0, 2 * 28 + gap, 0, 0}));
    EXPECT_EQ(sales->titleEdgeInsets(), (ui::EdgeInsets{0, -2 * arrowWidth - gap, 0, 0}));
    EXPECT_EQ(sales->titleColor(ui::ControlState::Selected), ui::Color::fromRGB255(221, 39, 39));
}

TEST(CustomButtonTest, IconAboveCaptionInsets) {
    struct Case {
        double imageWidth;
        std::string title;
        ui::EdgeInsets image;
        ui::EdgeInsets titleInsets;
    };
    // The picture is moved right by the caption's width through a negative right inset: four
    // characters of 12 points give -48, two give -24. The caption is moved left by the picture's
    // width, -24 or -30, and down by 30, so the two end up one above the other.
    const Case cases[] = {
        {24, "加入购物", {-8, 0, 0, -48}, {30, -24, 0, 0}},
        {30, "客服", {-8, 0, 0, -24}, {30, -30, 0, 0}},
    };
    for (const auto& c : cases) {
        KVRCustomBtn button;
        auto icon = ui::Image::solid(ui::Color::red(), {c.imageWidth, 24});
        button.setImage(icon, c.title, ui::ControlState::Normal);
        EXPECT_EQ(button.imageEdgeInsets(), c.image) << c.title;
        EXPECT_EQ(button.titleEdgeInsets(), c.titleInsets) << c.title;
        EXPECT_EQ(button.title(), c.title);
        EXPECT_EQ(button.image(), icon);
        EXPECT_EQ(button.titleColor(), ui::Color::black());
        // The Selected title may be unset or fall back to the normal one; only a different text
        // fails.
        EXPECT_FALSE(button.title(ui::ControlState::Selected).has_value() &&
                     *button.title(ui::ControlState::Selected) != c.title);
    }
}

TEST(CustomButtonTest, HorizontalVariantsMatchAndTagLooksSwitch) {
    KVRCustomBtn beside, left;
    auto icon = ui::Image::solid(ui::Color::red(), {16, 16});
    beside.setHorizontalImage(icon, "评论", ui::ControlState::Normal, 13);
    left.setHorizontalLeftImage(icon, "评论", ui::ControlState::Normal, 13);
    EXPECT_EQ(beside.titleEdgeInsets(), left.titleEdgeInsets());
    EXPECT_EQ(beside.titleEdgeInsets(), (ui::EdgeInsets{0, 3, 0, 0}));
    EXPECT_EQ(beside.titleLabel()->font(), left.titleLabel()->font());

    KVRCustomBtn tag({5, 6, 0, 0});
    tag.setCharactersWithTitle("包邮", ui::ControlState::Normal, 11, {40, 18});
    EXPECT_EQ(tag.frame(), (ui::Rect{5, 6, 40, 18}));
    EXPECT_DOUBLE_EQ(tag.borderWidth(), 1);
    EXPECT_EQ(tag.titleColor(), ui::Color::fromRGB255(221, 39, 39));
    EXPECT_EQ(tag.backgroundColor(), ui::Color::white());
    // Applied to the button that already has the outlined look, so the filled look must also undo
    // the earlier one: the border goes from 1 to 0, and red and white change places.
    tag.setCharactersSelectWithTitle("包邮", ui::ControlState::Normal, 11, {40, 18});
    EXPECT_DOUBLE_EQ(tag.borderWidth(), 0);
    EXPECT_EQ(tag.backgroundColor(), ui::Color::fromRGB255(221, 39, 39));
    EXPECT_EQ(tag.titleColor(), ui::Color::white());
    EXPECT_DOUBLE_EQ(tag.cornerRadius(), 2);
}

TEST(LayoutButtonTest, RectanglesOfTheLayoutButtons) {
    const ui::Rect content{0, 0, 80, 100};
    auto grid = TTGridButton::buttonWithType(ui::ButtonType::Custom);
    // Of the 100 points of height the picture takes the top 55 and the title the next 20, which
    // leaves 25 empty below.
    EXPECT_EQ(grid->imageRectForContentRect(content), (ui::Rect{0, 0, 80, 55}));
    EXPECT_EQ(grid->titleRectForContentRect(content), (ui::Rect{0, 55, 80, 20}));
    EXPECT_EQ(grid->titleColor(), ui::Color::fromRGB255(115, 109, 100));
    EXPECT_EQ(grid->titleColor(ui::ControlState::Highlighted), ui::Color::black());

    TTFocusButton focus;
    EXPECT_EQ(focus.titleRectForContentRect(content), (ui::Rect{0, 60, 80, 40}));

    TTButton free;
    free.iconRect = {1, 2, 3, 4};
    free.titleRect = {5, 6, 7, 8};
    // The rectangles set by the caller come back as they are; the content rectangle plays no part.
    EXPECT_EQ(free.imageRectForContentRect(content), free.iconRect);
    EXPECT_EQ(free.titleRectForContentRect(content), free.titleRect);
}

TEST(LayoutButtonTest, ImageBehindTheTitle) {
    ui::Button button(ui::ButtonType::Custom, {0, 0, 10, 30});
    button.titleLabel()->setFont(ui::Font::systemFont(14));
    button.setTitle(std::string("全部"));
    button.setImage(ui::Image::solid(ui::Color::red(), {10, 10}));
    UIButtonTitleImage::titleImageAlignLeftWithSpacing(button, 4);
    // The button starts 10 points wide and is widened to 62: 28 for the two characters, 10 for the
    // picture, 20 of padding and 4 of spacing.
    EXPECT_DOUBLE_EQ(button.frame().width(), 28 + 10 + 20 + 4);
    // The picture moves right by the title's width plus the spacing, 28 + 4 = 32, and the title
    // moves left by the picture's 10. Opposite values left and right shift each part without
    // changing the room it has.
    EXPECT_EQ(button.imageEdgeInsets(), (ui::EdgeInsets{0, 32, 0, -32}));
    EXPECT_EQ(button.titleEdgeInsets(), (ui::EdgeInsets{0, -10, 0, 10}));
    UIButtonTitleImage::titleImageAlignRightWithSpacing(button, 4);
    // The second call works on the same button, and its insets replace the earlier ones rather
    // than adding to them: -15 for the picture and 27 for the title, both on the right.
    EXPECT_EQ(button.imageEdgeInsets(), (ui::EdgeInsets{0, 0, 0, 13 - 28}));
    EXPECT_EQ(button.titleEdgeInsets(), (ui::EdgeInsets{0, 0, 0, 4 + 10 + 13}));
}

TEST(LayoutButtonTest, ChipsAndOlderBackButtons) {
    auto chip = KVRConstomBtn::buttonWithTittle("近视");
    EXPECT_EQ(chip->frame(), (ui::Rect{0, 0, 90, 35}));
    EXPECT_EQ(chip->tittleLable->text(), "近视");
    ASSERT_TRUE(chip->image(ui::ControlState::Selected));
    // As large as the chip itself, so the picture for the selected state covers all of it.
    EXPECT_EQ(chip->image(ui::ControlState::Selected)->size(), (ui::Size{90, 35}));

    struct Case {
        bool selected;
        ui::Color text;
        ui::Color border;
    };
    const Case cases[] = {{true, ui::Color::white(), ui::Color::clear()},
                          {false, ui::Color::fromRGB255(172, 172, 172), ui::Color::fromRGB255(172, 172, 172)}};
    for (const auto& c : cases) {
        auto wide = KVRConstomBtn::buttonWithSelect(c.selected, "老花");
        EXPECT_EQ(wide->frame().size, (ui::Size{190, 35}));
        EXPECT_EQ(wide->isSelected(), c.selected);
        EXPECT_EQ(wide->tittleLable->textColor(), c.text);
        EXPECT_EQ(wide->borderColor(), c.border);
    }

    int taps = 0;
    auto items = BackButton::leftButton([&taps] { ++taps; });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0]->width(), -12);
    auto back = std::dynamic_pointer_cast<ui::Button>(items[1]->customView());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTitle(), "返回");
    // The title's natural width plus 16 points of room.
    EXPECT_DOUBLE_EQ(back->frame().width(), back->sizeThatFits({}).width + 16);
    back->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(BackButton::backButton({})->customView()->frame().size, (ui::Size{30, 40}));
}

class RepeatTapGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
        registerKitStoryboards();
    }
    testing::UiDriver driver;
};

TEST_F(RepeatTapGuardTest, IntervalDropsTapsUntilItHasPassed) {
    struct Case {
        double interval;
        std::vector<double> tapTimes; // seconds after the first tap
        int delivered;
    };
    // The interval runs from the last delivered tap, and dropped taps do not extend it: with 1.0 s
    // the taps at 0.2 and 0.4 are lost but the one at 1.1 counts, although only 0.7 s have passed
    // since 0.4. A tap exactly at the end of the interval is delivered, as 0.5 and 1.0 show. An
    // interval of 0 drops nothing.
    const Case cases[] = {
        {0, {0, 0.1, 0.2}, 3},
        {1.0, {0, 0.2, 0.4}, 1},
        {1.0, {0, 0.2, 0.4, 1.1}, 2},
        {0.5, {0, 0.5, 1.0}, 3},
    };
    for (const auto& c : cases) {
        auto button = ui::Button::create();
        int actions = 0;
        button->addAction(ui::ControlEvent::TouchUpInside, [&actions](ui::Control&) { ++actions; });
        UIControlAcceptEventInterval::setAcceptEventInterval(*button, c.interval);
        double now = 0;
        for (double at : c.tapTimes) {
            // Tap times count from the first tap, so the clock moves on by the difference only.
            driver.advance(at - now);
            now = at;
            button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        }
        EXPECT_EQ(actions, c.delivered) << "interval " << c.interval << ", " << c.tapTimes.size() << " taps";
        // Outlasts the longest interval, so that nothing pending from this button runs into the
        // next case.
        driver.advance(2);
    }
}

TEST_F(RepeatTapGuardTest, ControlsWithoutAnIntervalDeliverEveryTap) {
    auto button = ui::Button::create();
    int actions = 0;
    button->addAction(ui::ControlEvent::TouchUpInside, [&actions](ui::Control&) { ++actions; });
    for (int i = 0; i < 5; ++i) button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(actions, 5);
    EXPECT_DOUBLE_EQ(UIControlAcceptEventInterval::acceptEventInterval(*button), 0);
    EXPECT_FALSE(UIControlAcceptEventInterval::ignoreEvent(*button));
}

class InputAidTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
        registerKitStoryboards();
    }
    testing::UiDriver driver;
    std::shared_ptr<ui::ViewController> screen;
};

TEST_F(InputAidTest, PlaceholderFollowsTypedTextAndTextSetInCode) {
    auto view = IWTextView::create({0, 80, 200, 120});
    view->setPlaceholder("说说这副眼镜的佩戴感受吧");
    screen->view()->addSubview(view);
    auto label = view->placelabel();
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->frame().origin, (ui::Point{5, 5}));

    ASSERT_TRUE(driver.typeText(view, "好"));
    EXPECT_TRUE(label->isHidden());
    view->deleteBackward();
    EXPECT_FALSE(label->isHidden());

    view->setText("舒适");
    EXPECT_TRUE(label->isHidden()) << "a text set in code hides the placeholder";
    view->setText("");
    EXPECT_FALSE(label->isHidden());

    // Another text view's typing does not touch this one.
    auto other = ui::TextView::create({0, 300, 200, 40});
    screen->view()->addSubview(other);
    // The view holds text, so its placeholder has to stay hidden while the other view changes.
    view->setText("好");
    ASSERT_TRUE(driver.typeText(other, "x"));
    EXPECT_TRUE(label->isHidden());
}

TEST_F(InputAidTest, LongPlaceholderWrapsWithinTheViewAndKeepsItsSizeOnFontChange) {
    auto view = IWTextView::create({0, 0, 100, 120});
    view->setPlaceholder("请详细描述商品的问题，以便我们尽快为您处理");
    auto label = view->placelabel();
    ui::Font font = view->font();
    EXPECT_LE(label->frame().width(), 100);
    // Taller than one line, which proves that the text was wrapped at the view's width and not cut
    // off.
    EXPECT_GT(label->frame().height(), font.lineHeight());
    ui::Rect before = label->frame();
    view->setFont(ui::Font::systemFont(20));
    EXPECT_EQ(label->font(), ui::Font::systemFont(20));
    // The label takes the new font but is not measured again, so its frame stays that of the
    // earlier font.
    EXPECT_EQ(label->frame(), before);

    auto fromNib = IWTextView::createFromNib({0, 0, 200, 80});
    EXPECT_DOUBLE_EQ(fromNib->placelabel()->frame().y(), 40);
    EXPECT_DOUBLE_EQ(fromNib->placelabel()->frame().x(), 5);
}

TEST_F(InputAidTest, InputBarsAreNewEveryTimeWithTitleAndTwoButtons) {
    auto first = LvInputView::creatInputView();
    auto second = LvInputView::creatInputView();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // The bar's parts are reached through weak pointers, so a lock can give null and is asserted
    // before the parts are used.
    ASSERT_TRUE(first->cancelBtn.lock());
    ASSERT_TRUE(first->completeBtn.lock());
    ASSERT_TRUE(first->titlelabel.lock());
    EXPECT_EQ(first->cancelBtn.lock()->superview(), first);

    auto field = ui::TextView::create();
    first->titlelabel.lock()->setText("镜片度数");
    field->setInputAccessoryView(first);
    EXPECT_EQ(field->inputAccessoryView(), first);
}

} // namespace
