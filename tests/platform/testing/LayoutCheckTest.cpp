#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/LayoutCheck.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace {

using testing::LayoutCheck;
using testing::LayoutFault;

// Fixture views on a 375 × 667 screen. Labels are 14-point text: 实付款：￥299.00 measures 56 + 15 + 33 + 3.9.
std::shared_ptr<ui::Label> label(const std::shared_ptr<ui::View>& parent, const std::string& text, const ui::Rect& frame,
                                 const std::string& identifier) {
    auto view = ui::Label::create(frame);
    view->setFont(ui::Font::systemFont(14));
    view->setText(text);
    view->setAccessibilityIdentifier(identifier);
    parent->addSubview(view);
    return view;
}

std::shared_ptr<ui::Button> button(const std::shared_ptr<ui::View>& parent, const std::string& title,
                                   const ui::Rect& frame, const std::string& identifier) {
    auto view = ui::Button::create(ui::ButtonType::Custom, frame);
    view->setTitle(title);
    view->titleLabel()->setFont(ui::Font::systemFont(14));
    view->setTitleColor(ui::Color::red());
    view->setBackgroundColor(ui::Color::white());
    view->setAccessibilityIdentifier(identifier);
    view->addAction(ui::ControlEvent::TouchUpInside, [](ui::Control&) {});
    parent->addSubview(view);
    return view;
}

std::shared_ptr<ui::View> plainView(const std::shared_ptr<ui::View>& parent, const ui::Rect& frame,
                                    const ui::Color& colour, const std::string& identifier) {
    auto view = ui::View::create(frame);
    view->setBackgroundColor(colour);
    view->setAccessibilityIdentifier(identifier);
    parent->addSubview(view);
    return view;
}

std::shared_ptr<ui::ImageView> picture(const std::shared_ptr<ui::View>& parent, const ui::Rect& frame,
                                       const std::string& identifier) {
    auto view = ui::ImageView::create(frame);
    view->setImage(ui::Image::solid(ui::Color::blue(), frame.size));
    view->setAccessibilityIdentifier(identifier);
    parent->addSubview(view);
    return view;
}

// Who hides whose text: "label" or "label<cover" by identifier (the label of a button's title is named after the
// button), one entry per fault.
std::vector<std::string> faultsOf(const std::shared_ptr<ui::View>& root) {
    auto name = [](const std::shared_ptr<ui::View>& view) {
        if (!view) return std::string();
        if (!view->accessibilityIdentifier().empty()) return view->accessibilityIdentifier();
        auto owner = view->superview();
        return owner ? owner->accessibilityIdentifier() + ".title" : std::string("?");
    };
    std::vector<std::string> found;
    for (const auto& fault : LayoutCheck::faultsIn(root)) {
        const bool covered = fault.kind == LayoutFault::Kind::Covered;
        EXPECT_EQ(covered, fault.cover != nullptr) << fault.description;
        found.push_back(name(fault.label) + (covered ? "<" + name(fault.cover) : std::string(" cut")));
    }
    return found;
}

TEST(LayoutCheckTest, FindsTextsCoveredBySiblingsOrCut) {
    using Build = std::function<void(const std::shared_ptr<ui::View>&)>;
    struct Case {
        const char* name;
        Build build;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"a button laid over the amount, as the order detail's bar had it",
         [](const auto& bar) {
             label(bar, "￥299.00", {75, 0, 100, 50}, "amount");
             button(bar, "联系客服", {85, 9, 80, 32}, "service");
         },
         {"amount<service"}},
        {"the button beside the amount",
         [](const auto& bar) {
             label(bar, "￥299.00", {75, 0, 100, 50}, "amount");
             button(bar, "联系客服", {180, 9, 80, 32}, "service");
         },
         {}},
        {"a button over the label's empty end, clear of its text",
         [](const auto& bar) {
             label(bar, "￥299.00", {75, 0, 160, 50}, "amount");
             button(bar, "联系客服", {150, 9, 80, 32}, "service");
         },
         {}},
        {"a label drawn over the button is on top, and the button's own title is inside it",
         [](const auto& bar) {
             button(bar, "联系客服", {85, 9, 80, 32}, "service");
             label(bar, "已读", {155, 0, 30, 12}, "mark");
         },
         {}},
        {"a badge on an icon",
         [](const auto& bar) {
             picture(bar, {20, 20, 30, 30}, "icon");
             auto badge = label(bar, "3", {40, 14, 16, 16}, "badge");
             badge->setBackgroundColor(ui::Color::red());
             badge->setTextAlignment(ui::TextAlignment::Center);
         },
         {}},
        {"a label on a background picture",
         [](const auto& bar) {
             picture(bar, {0, 0, 375, 100}, "banner");
             label(bar, "新品上市", {20, 40, 100, 20}, "caption");
         },
         {}},
        {"a picture laid over a text",
         [](const auto& bar) {
             label(bar, "镜框镜片满299可用", {20, 40, 200, 20}, "desc");
             picture(bar, {60, 30, 56, 56}, "mark");
         },
         {"desc<mark"}},
        {"a button of a neighbouring group over the text",
         [](const auto& bar) {
             auto group = plainView(bar, {0, 0, 200, 50}, ui::Color::clear(), "group");
             label(group, "实付款：￥299.00", {15, 0, 185, 50}, "total");
             button(bar, "取消订单", {60, 9, 80, 32}, "cancel");
         },
         {"total<cancel"}},
        {"a see-through button with a title, whose press lands where the text shows",
         [](const auto& bar) {
             label(bar, "实付款：￥299.00", {15, 0, 185, 50}, "total");
             button(bar, "编辑", {100, 9, 100, 32}, "edit")->setBackgroundColor(ui::Color::clear());
         },
         {"total<edit"}},
        // A button that draws nothing over the text beneath it counts only when a press on that text goes to it.
        {"a disabled see-through button with a title over the text: the press reaches the text",
         [](const auto& bar) {
             label(bar, "实付款：￥299.00", {15, 0, 185, 50}, "total");
             auto edit = button(bar, "编辑", {100, 9, 100, 32}, "edit");
             edit->setBackgroundColor(ui::Color::clear());
             edit->setEnabled(false);
         },
         {}},
        {"a see-through button that ignores touches over the text",
         [](const auto& bar) {
             label(bar, "实付款：￥299.00", {15, 0, 185, 50}, "total");
             auto edit = button(bar, "编辑", {100, 9, 100, 32}, "edit");
             edit->setBackgroundColor(ui::Color::clear());
             edit->setUserInteractionEnabled(false);
         },
         {}},
        {"a see-through button without an action over the text",
         [](const auto& bar) {
             label(bar, "实付款：￥299.00", {15, 0, 185, 50}, "total");
             auto edit = ui::Button::create(ui::ButtonType::Custom, {100, 9, 100, 32});
             edit->setTitle("编辑");
             edit->titleLabel()->setFont(ui::Font::systemFont(14));
             edit->setAccessibilityIdentifier("edit");
             bar->addSubview(edit);
         },
         {}},
        {"an opaque panel over the text",
         [](const auto& bar) {
             label(bar, "实付款：￥299.00", {15, 0, 185, 50}, "total");
             plainView(bar, {100, 0, 100, 50}, ui::Color::white(), "panel");
         },
         {"total<panel"}},
        {"text over text",
         [](const auto& bar) {
             label(bar, "实付款：", {15, 0, 100, 50}, "caption");
             label(bar, "￥299.00", {50, 0, 100, 50}, "amount");
         },
         {"caption<amount"}},
        {"two texts padded with blanks to sit side by side in one place",
         [](const auto& bar) {
             label(bar, "   秒", {330, 10, 30, 30}, "unit")->setTextAlignment(ui::TextAlignment::Center);
             label(bar, "3    ", {330, 10, 30, 30}, "seconds")->setTextAlignment(ui::TextAlignment::Center);
         },
         {}},
        {"a button drawn as nothing over a panel, making all of it one target",
         [](const auto& panel) {
             label(panel, "上海转运中心", {15, 6, 300, 30}, "scan");
             auto target = ui::Button::create(ui::ButtonType::Custom, {0, 0, 375, 62});
             target->addAction(ui::ControlEvent::TouchUpInside, [](ui::Control&) {});
             panel->addSubview(target);
         },
         {}},
        {"a dimming layer over the whole screen, with its panel on top",
         [](const auto& screen) {
             label(screen, "实付款：￥299.00", {15, 300, 185, 50}, "total");
             auto mask = plainView(screen, {0, 0, 375, 667}, ui::Color::black().withAlpha(0.4), "mask");
             plainView(mask, {30, 263, 315, 140}, ui::Color::white(), "question");
         },
         {}},
        {"a dimming layer under the top bar",
         [](const auto& screen) {
             label(screen, "加入购物车", {160, 630, 70, 20}, "addToCart");
             plainView(screen, {0, 64, 375, 603}, ui::Color::black().withAlpha(0.5), "history");
         },
         {}},
        {"a hidden cover and a cover without a look of its own",
         [](const auto& bar) {
             label(bar, "￥299.00", {75, 0, 100, 50}, "amount");
             button(bar, "联系客服", {85, 9, 80, 32}, "service")->setHidden(true);
             plainView(bar, {70, 0, 100, 50}, ui::Color::clear(), "group");
         },
         {}},
        {"the same text again on a bar's fill, in another colour",
         [](const auto& bar) {
             label(bar, "剩余42件", {0, 0, 84, 17}, "onTrack")->setTextAlignment(ui::TextAlignment::Center);
             auto fill = plainView(bar, {0, 0, 40, 17}, ui::Color::red(), "fill");
             fill->setClipsToBounds(true);
             auto again = label(fill, "剩余42件", {0, 0, 84, 17}, "onFill");
             again->setTextAlignment(ui::TextAlignment::Center);
             again->setTextColor(ui::Color::white());
         },
         {}},
        {"content scrolled under a bar laid over the list's end",
         [](const auto& screen) {
             auto list = ui::ScrollView::create({0, 0, 375, 667});
             list->setContentSize({375, 1000});
             screen->addSubview(list);
             label(list, "第12行", {15, 600, 200, 30}, "row");
             plainView(screen, {0, 617, 375, 50}, ui::Color::white(), "footer");
         },
         {}},
        {"one line too narrow for its text",
         [](const auto& bar) { label(bar, "限时特价", {10, 10, 40, 20}, "tag"); },
         {"tag cut"}},
        {"one line too narrow, where the screen asks for an ellipsis",
         [](const auto& bar) {
             label(bar, "超轻钛合金方框眼镜", {10, 10, 100, 20}, "name")->setLineBreakMode(ui::LineBreakMode::TruncateTail);
         },
         {}},
        {"a line break in a one-line label",
         [](const auto& bar) { label(bar, "第一行\n第二行", {10, 10, 200, 40}, "lines"); },
         {"lines cut"}},
        {"many lines that wrap within the width",
         [](const auto& bar) {
             auto note = label(bar, "您的订单已由顺丰速运发出，运单号 SF1234567890。", {10, 10, 120, 100}, "note");
             note->setNumberOfLines(0);
         },
         {}},
        {"a button narrower than its title",
         [](const auto& bar) { button(bar, "联系客服", {10, 10, 40, 32}, "service"); },
         {"service.title cut"}},
        {"a cut text scrolled out of sight",
         [](const auto& screen) {
             auto list = ui::ScrollView::create({0, 0, 375, 300});
             list->setContentSize({375, 1000});
             screen->addSubview(list);
             label(list, "限时特价", {10, 500, 40, 20}, "tag");
         },
         {}},
    };
    for (const auto& c : cases) {
        auto root = ui::View::create({0, 0, 375, 667});
        c.build(root);
        root->layoutIfNeeded();
        EXPECT_EQ(faultsOf(root), c.faults) << c.name;
    }
}

// A fault names both views by type, text, identifier and frame on the screen.
TEST(LayoutCheckTest, AFaultNamesBothViews) {
    auto root = ui::View::create({0, 0, 375, 667});
    auto bar = plainView(root, {0, 617, 375, 50}, ui::Color::white(), "footerView");
    label(bar, "￥299.00", {75, 0, 100, 50}, "totalPriceLabel");
    button(bar, "联系客服", {85, 9, 80, 32}, "contactCustomerService");
    label(root, "限时特价", {10, 10, 40, 20}, "tagLabel");
    root->layoutIfNeeded();
    const auto faults = LayoutCheck::faultsIn(root);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].description, "Label \"￥299.00\" #totalPriceLabel (75,617 100x50) is covered by Button \"联系客服\" "
                                     "#contactCustomerService (85,626 80x32)");
    EXPECT_EQ(faults[1].description, "Label \"限时特价\" #tagLabel (10,10 40x20) cuts its text: it needs 56 x 17 points on one "
                                     "line");
}

} // namespace
