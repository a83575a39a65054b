#include "UiCoreFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace {

using ui::Label;

class UiLabel : public uitest::UiCoreTest {};

TEST_F(UiLabel, SizeThatFitsUsesLinesAndWidth) {
    auto label = Label::create({0, 0, 40, 0});
    label->setFont(ui::Font::systemFont(10));
    label->setText("aaa bbb ccc");
    // One line asks for the whole text whatever the width (52.4 rounded up).
    EXPECT_EQ(label->sizeThatFits({40, 0}), (ui::Size{53, 12}));
    label->setNumberOfLines(0);
    EXPECT_EQ(label->sizeThatFits({40, 0}), (ui::Size{34, 24}));
    label->setNumberOfLines(2);
    EXPECT_EQ(label->sizeThatFits({20, 0}), (ui::Size{16, 24}));
    // sizeToFit keeps the origin and wraps within the current width.
    label->setNumberOfLines(0);
    label->setFrame({8, 8, 40, 0});
    label->sizeToFit();
    EXPECT_EQ(label->frame(), ui::Rect(8, 8, 34, 24));
    label->setText("");
    EXPECT_EQ(label->sizeThatFits({40, 0}), (ui::Size{0, 0}));
}

// A one-line label sized to fit shows its whole text, not cut, whatever rounding the sum of the advances picked up
// (结算(1) at 16 points measures a hair over 52).
TEST_F(UiLabel, ALabelSizedToFitShowsItsWholeText) {
    for (const double size : {12.0, 14.0, 15.0, 16.0, 17.0}) {
        for (const char* text : {"结算(1)", "结算(12)", "￥299.00", "实付款：", "a.b,c;d"}) {
            for (const auto mode : {ui::LineBreakMode::TruncateTail, ui::LineBreakMode::TruncateMiddle,
                                    ui::LineBreakMode::Clip, ui::LineBreakMode::WordWrap}) {
                auto label = Label::create();
                label->setFont(ui::Font::systemFont(size));
                label->setLineBreakMode(mode);
                label->setText(text);
                label->sizeToFit();
                const ui::TextLayout shown = label->textLayout();
                ASSERT_EQ(shown.lines.size(), 1u) << text;
                EXPECT_EQ(shown.lines[0].text, text) << size;
                EXPECT_FALSE(shown.truncated) << text << " at " << size;
            }
        }
    }
}

// A label asks for its text to be cut only when the code that built it chose a mode that cuts; the toolkit's own
// defaults (a label's tail, a button title's middle) say nothing about the screen's design.
TEST_F(UiLabel, AsksToCutTextOnlyWhereItsScreenChoseACuttingMode) {
    using Mode = ui::LineBreakMode;
    EXPECT_FALSE(Label::create()->asksToCutText());
    EXPECT_EQ(Label::create()->lineBreakMode(), Mode::TruncateTail);
    const std::pair<Mode, bool> chosen[] = {{Mode::TruncateTail, true}, {Mode::TruncateHead, true},
                                            {Mode::TruncateMiddle, true}, {Mode::Clip, true},
                                            {Mode::WordWrap, false},     {Mode::CharWrap, false}};
    for (const auto& [mode, asks] : chosen) {
        auto label = Label::create();
        label->setLineBreakMode(mode);
        EXPECT_EQ(label->asksToCutText(), asks) << static_cast<int>(mode);
        label->setDefaultLineBreakMode(Mode::TruncateMiddle);
        EXPECT_FALSE(label->asksToCutText());
        EXPECT_EQ(label->lineBreakMode(), Mode::TruncateMiddle);
    }
    auto button = ui::Button::create();
    EXPECT_EQ(button->titleLabel()->lineBreakMode(), Mode::TruncateMiddle);
    EXPECT_FALSE(button->titleLabel()->asksToCutText());
}

TEST_F(UiLabel, AttributedTextDrivesTextAndMeasuring) {
    auto label = Label::create();
    ui::AttributedString text("¥99 起");
    text.setFont(ui::Font::boldSystemFont(20), {0, 3});
    text.setForegroundColor(ui::Color::red(), {0, 3});
    label->setAttributedText(text);
    EXPECT_EQ(label->text(), "¥99 起");
    EXPECT_EQ(label->sizeThatFits({}).height, 24); // the 20-point run sets the line height
    label->setText("plain");
    EXPECT_FALSE(label->attributedText().has_value());
}

TEST_F(UiLabel, CharacterIndexAtPointFollowsTheDrawnLines) {
    auto label = Label::create({0, 0, 30, 40});
    label->setFont(ui::Font::systemFont(10)); // CJK 10 points wide, lines 12 high
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::CharWrap);
    label->setText("你好世界啊"); // "你好世" over "界啊", 24 high, drawn from y 8
    const std::pair<ui::Point, std::optional<std::size_t>> cases[] = {
        {{5, 10}, 0},  {{15, 10}, 1}, {{29.9, 19.9}, 2}, {{30, 10}, 2}, // a line's end still counts
        {{5, 21}, 3},  {{19.9, 25}, 4},
        {{21, 25}, std::nullopt}, // past the shorter second line
        {{5, 7.9}, std::nullopt}, {{5, 32.1}, std::nullopt}, {{-1, 10}, std::nullopt},
    };
    for (const auto& [point, index] : cases) {
        EXPECT_EQ(label->characterIndexAtPoint(point), index) << point.x << "," << point.y;
    }
    // Offsets count UTF-16 units: the emoji before "a" takes two.
    label->setText("\U0001F60Aa"); // 12 + 5.2 wide
    EXPECT_EQ(label->characterIndexAtPoint({11, 20}), 0u);
    EXPECT_EQ(label->characterIndexAtPoint({13, 20}), 2u);
    // Lines are placed by the alignment, as drawn.
    label->setText("你");
    label->setTextAlignment(ui::TextAlignment::Center);
    EXPECT_EQ(label->characterIndexAtPoint({5, 20}), std::nullopt);
    EXPECT_EQ(label->characterIndexAtPoint({15, 20}), 0u);
    label->setText("");
    EXPECT_EQ(label->characterIndexAtPoint({0, 20}), std::nullopt);

    // With 4 points between the lines the second line starts 4 lower: "你好世" over "界啊", 28 high, from y 6.
    ui::AttributedString spaced("你好世界啊");
    spaced.setLineSpacing(4);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setAttributedText(spaced);
    const std::pair<ui::Point, std::optional<std::size_t>> spacedCases[] = {
        {{5, 7}, 0}, {{5, 17.9}, 0}, {{5, 19}, std::nullopt}, {{5, 23}, 3}, {{15, 33.9}, 4}, {{5, 34.1}, std::nullopt}};
    for (const auto& [point, index] : spacedCases) {
        EXPECT_EQ(label->characterIndexAtPoint(point), index) << point.x << "," << point.y;
    }
}

TEST_F(UiLabel, TextRectIsCentredVerticallyAndPlacedByAlignment) {
    auto label = Label::create({0, 0, 100, 40});
    label->setFont(ui::Font::systemFont(10));
    label->setText("你好"); // 20 × 12
    const std::pair<ui::TextAlignment, double> cases[] = {
        {ui::TextAlignment::Left, 0}, {ui::TextAlignment::Center, 40}, {ui::TextAlignment::Right, 80}};
    for (auto [alignment, x] : cases) {
        label->setTextAlignment(alignment);
        EXPECT_EQ(label->textRectForBounds(label->bounds(), 1), ui::Rect(x, 14, 20, 12));
    }
    // A label too narrow for its text truncates the tail.
    label->setFrame({0, 0, 15, 40});
    label->setText("你好世界");
    EXPECT_EQ(label->textLayout().lines.at(0).text, "\u2026"); // 10-point CJK + 5.5 ellipsis does not fit 15
    label->setFrame({0, 0, 16, 40});
    EXPECT_EQ(label->textLayout().lines.at(0).text, "你\u2026");
}

TEST_F(UiLabel, DoesNotTakeTouchesByDefault) {
    auto label = Label::create({0, 0, 10, 10});
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_EQ(label->hitTest({5, 5}), nullptr);
}

} // namespace
