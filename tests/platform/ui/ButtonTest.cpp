/*
 * Checks how a button picks its title, colour and image for a state, where it places them, and
 * that a tap reaches its action. Values are stored per state and looked up with fallbacks, and the
 * title label and image view show the result for the current state. Layout tests set the content
 * first and then call layoutIfNeeded, because the frames are read only after that pass. Expected
 * frames are worked out from known image sizes and text widths.
 */
#include "UiCoreFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace {

using ui::Button;
using ui::ControlState;
using ui::Rect;

class UiButton : public uitest::UiCoreTest {};

TEST_F(UiButton, PerStateValuesFallBackToSelectedThenNormal) {
    auto button = Button::create();
    button->setTitle("Buy");
    button->setTitle("Bought", ControlState::Selected);
    // This colour belongs to Highlighted alone. Selected combined with Highlighted does not pick
    // it up: with no colour for Selected, the lookup goes on to Normal and finds white.
    button->setTitleColor(ui::Color::red(), ControlState::Highlighted);
    struct Case {
        ControlState state;
        const char* title;
        ui::Color color;
    };
    const Case cases[] = {
        {ControlState::Normal, "Buy", ui::Color::white()}, // custom buttons default to white titles
        {ControlState::Highlighted, "Buy", ui::Color::red()},
        {ControlState::Disabled, "Buy", ui::Color::white()},
        {ControlState::Selected, "Bought", ui::Color::white()},
        {ControlState::Selected | ControlState::Highlighted, "Bought", ui::Color::white()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(button->title(c.state), c.title) << static_cast<int>(c.state);
        EXPECT_EQ(button->titleColor(c.state), c.color) << static_cast<int>(c.state);
    }
    // Clears the Normal title. Highlighted has no title of its own and nothing left to fall back
    // to, so the result is empty even though Selected still has one.
    button->setTitle(std::nullopt);
    EXPECT_EQ(button->title(ControlState::Highlighted), std::nullopt);
    EXPECT_EQ(Button::create(ui::ButtonType::System)->titleColor(), ui::Color::systemBlue());
}

TEST_F(UiButton, TitleLabelAndImageViewFollowTheCurrentState) {
    auto button = Button::create(ui::ButtonType::Custom, {0, 0, 100, 44});
    auto normal = ui::Image::solid(ui::Color::black(), {10, 10});
    auto selected = ui::Image::solid(ui::Color::red(), {10, 10});
    button->setImage(normal);
    button->setImage(selected, ControlState::Selected);
    button->setTitle("Off");
    button->setTitle("On", ControlState::Selected);
    button->setTitleColor(ui::Color::black());
    EXPECT_EQ(button->titleLabel()->text(), "Off");
    EXPECT_EQ(button->imageView()->image(), normal);
    button->setSelected(true);
    EXPECT_EQ(button->titleLabel()->text(), "On");
    // No colour was set for Selected, so the label keeps the Normal black while the text and image
    // change.
    EXPECT_EQ(button->titleLabel()->textColor(), ui::Color::black());
    EXPECT_EQ(button->imageView()->image(), selected);
    EXPECT_EQ(button->displayedText(), "On");
    // The title label and image view are the button's subviews.
    EXPECT_EQ(button->titleLabel()->superview(), button);
    EXPECT_EQ(button->imageView()->superview(), button);
}

TEST_F(UiButton, EdgeInsetsMoveImageAboveTitle) {
    // A 24-point icon above a four-character caption in the 12-point system font (48 points wide).
    auto button = Button::create(ui::ButtonType::Custom, {0, 0, 100, 60});
    button->setImage(ui::Image::solid(ui::Color::black(), {24, 24}));
    button->setTitle("选择颜色");
    button->titleLabel()->setFont(ui::Font::systemFont(12));
    // Insets are top, left, bottom, right, and negative ones enlarge the area. The image gets 148
    // × 68 starting at y = -8. Image and title together are 24 + 48 = 72 wide, so x = (148 - 72) /
    // 2 = 38 and y = -8 + (68 - 24) / 2 = 14.
    button->setImageEdgeInsets({-8, 0, 0, -48});
    // The title's area runs from x = -24 to 100 and from y = 30 to 60. The pair starts at -24 +
    // (124 - 72) / 2 = 2, and the title follows the 24-point image at x = 26. Its height of 14
    // gives y = 30 + (30 - 14) / 2 = 38.
    button->setTitleEdgeInsets({30, -24, 0, 0});
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), Rect(38, 14, 24, 24));
    EXPECT_EQ(button->titleLabel()->frame(), Rect(26, 38, 48, 14));
    // Both centred on the button's middle.
    EXPECT_EQ(button->imageView()->frame().midX(), 50);
    EXPECT_EQ(button->titleLabel()->frame().midX(), 50);
}

TEST_F(UiButton, SideBySideLayoutAlignmentsAndContentInsets) {
    struct Case {
        ui::ControlContentHorizontalAlignment alignment;
        double imageX;
    };
    // The insets leave the content from x = 20 to 180, and image and title are 20 + 20 = 40 wide.
    // The image therefore starts at 80 when centred, at 20 on the left and at 140 on the right.
    const Case cases[] = {
        {ui::ControlContentHorizontalAlignment::Center, 20 + (160 - 40) / 2.0},
        {ui::ControlContentHorizontalAlignment::Left, 20},
        {ui::ControlContentHorizontalAlignment::Right, 180 - 40},
    };
    for (const auto& c : cases) {
        auto button = Button::create(ui::ButtonType::Custom, {0, 0, 200, 40});
        button->setContentEdgeInsets({0, 20, 0, 20});
        button->setImage(ui::Image::solid(ui::Color::black(), {20, 20}));
        button->setTitle("我的"); // two CJK characters at 10 points: 20 wide
        button->titleLabel()->setFont(ui::Font::systemFont(10));
        button->setContentHorizontalAlignment(c.alignment);
        button->layoutIfNeeded();
        EXPECT_EQ(button->imageView()->frame(), Rect(c.imageX, 10, 20, 20)) << static_cast<int>(c.alignment);
        // The title begins where the 20-point image ends, with no gap between them.
        EXPECT_EQ(button->titleLabel()->frame().x(), c.imageX + 20);
    }
    // A title longer than the room left is narrowed to the room (the label truncates it).
    auto narrow = Button::create(ui::ButtonType::Custom, {0, 0, 50, 40});
    narrow->setTitle("a long long title");
    narrow->layoutIfNeeded();
    EXPECT_EQ(narrow->titleLabel()->frame().width(), 50);
    EXPECT_EQ(narrow->sizeThatFits({}).height, 18);
}

TEST_F(UiButton, SubclassesPlaceTitleAndImageThemselves) {
    // A caption along the bottom 40 points of the content area.
    struct BottomCaptionButton : Button {
        // Layout asks this method for the title's place. For content of 80 × 100 it answers y =
        // 100 - 40 = 60, which the frame below confirms.
        Rect titleRectForContentRect(const Rect& content) const override {
            return {0, content.height() - 40, content.width(), 40};
        }
    };
    // Made directly, because Button::create would build a plain Button without the override.
    auto button = std::make_shared<BottomCaptionButton>();
    button->setFrame({0, 0, 80, 100});
    button->setTitle("Focus");
    button->layoutIfNeeded();
    EXPECT_EQ(button->titleLabel()->frame(), Rect(0, 60, 80, 40));
}

TEST_F(UiButton, TapSendsTouchUpInsideOnce) {
    auto button = Button::create(ui::ButtonType::Custom, {0, 0, 100, 44});
    int taps = 0;
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control& sender) {
        // The action receives the button itself, not a copy, so the addresses must match.
        EXPECT_EQ(&sender, button.get());
        ++taps;
    });
    // The point is the middle of the 100 × 44 button, so press and release both fall inside it.
    tap(*button, {50, 22});
    EXPECT_EQ(taps, 1);
}

} // namespace
