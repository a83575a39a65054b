/*
 * Builds a two-button menu and reports how it was closed. The caller gets it from view(), sets
 * block and calls showFromView, which hangs the panel under the anchor and adds the layer to the
 * window. A tap then lands either on a button or on the backdrop; both ways remove the menu first
 * and call block afterwards.
 */
#include "app/home/KVRDropDownTryView.h"

#include "app/kit/AppDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace {
constexpr double kDropPanelWidth = 110;
constexpr double kDropButtonHeight = 40;
} // namespace

KVRDropDownTryView::KVRDropDownTryView() : ui::View(ui::Screen::main().bounds()) {}

std::shared_ptr<KVRDropDownTryView> KVRDropDownTryView::view() {
    auto menu = std::make_shared<KVRDropDownTryView>();
    // Run after make_shared and not in the constructor, because it calls shared_from_this, which
    // needs an owning shared_ptr to exist.
    menu->awakeFromNib();
    return menu;
}

void KVRDropDownTryView::awakeFromNib() {
    // Nearly transparent, so it is invisible yet takes the touches outside the panel.
    setBackgroundColor(ui::Color::white().withAlpha(0.3 / 255));
    setAccessibilityIdentifier("dropDownTryView");
    const double width = frame().size.width;
    // The panel sits 5 points from the right edge: at a width of 320 it starts at x = 205 and is
    // 80 high for its two buttons. showFromView sets the final y.
    popView_ = ui::View::create({width - kDropPanelWidth - 5, 0, kDropPanelWidth, 2 * kDropButtonHeight});
    popView_->setBackgroundColor(ui::Color::white());
    popView_->setBorderWidth(0.5);
    popView_->setBorderColor(ui::Color::fromRGB255(210, 210, 210));
    popView_->setCornerRadius(4);
    popView_->setAccessibilityIdentifier("popView");
    addSubview(popView_);
    std::weak_ptr<ui::View> weak = shared_from_this();
    const std::pair<int, const char*> items[] = {{kTryAllTag, "全部试戴"}, {kChooseTag, "选择试戴"}};
    for (const auto& [tag, title] : items) {
        // The tag doubles as the row number: tag 0 lies at y = 0, tag 1 at y = 40.
        auto button = ui::Button::create(ui::ButtonType::Custom, {0, tag * kDropButtonHeight, kDropPanelWidth,
                                                                  kDropButtonHeight});
        button->setTag(tag);
        button->setTitle(title, ui::ControlState::Normal);
        button->setTitleColor(ui::Color::fromRGB255(56, 49, 49), ui::ControlState::Normal);
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        // The button belongs to the menu through popView_, so a strong capture would be a cycle.
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
            auto self = std::static_pointer_cast<KVRDropDownTryView>(weak.lock());
            if (self) self->buttonClicked(static_cast<ui::Button&>(sender));
        });
        popView_->addSubview(button);
    }
    // The taps outside the menu land on a backdrop under the panel, so the menu's buttons keep their own taps.
    auto backdrop = ui::View::create(bounds());
    backdrop->setAccessibilityIdentifier("dropDownBackdrop");
    backdrop->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
        auto self = std::static_pointer_cast<KVRDropDownTryView>(weak.lock());
        if (self) self->tappedCancel(tap.locationInView(self->popView_.get()));
    }));
    insertSubview(backdrop, 0);
}

void KVRDropDownTryView::showFromView(const ui::View& anchor) {
    auto delegate = AppDelegate::appDelegate();
    auto window = delegate ? delegate->window() : nullptr;
    // Without a window nothing is shown and block is not called.
    if (!window) return;
    const ui::Rect inWindow = anchor.convertRectTo(anchor.bounds(), window.get());
    ui::Rect panel = popView_->frame();
    // Only y follows the anchor: one at y = 100 and 30 high in the window puts the panel's top at
    // 130.
    panel.origin.y = inWindow.origin.y + inWindow.size.height;
    popView_->setFrame(panel);
    window->addSubview(shared_from_this());
}

void KVRDropDownTryView::buttonClicked(const ui::Button& button) {
    // The callback and the tag are copied first, so the report needs nothing from the menu once it
    // has been removed.
    auto report = block;
    const int tag = button.tag();
    dismiss();
    if (report) report(tag);
}

void KVRDropDownTryView::tappedCancel(ui::Point point) {
    const ui::Size panel = popView_->frame().size;
    // A tap strictly inside the panel keeps the menu open: (50, 40) in a panel of 110 by 80 is
    // ignored, while (0, 40) on its edge cancels.
    if (point.x > 0 && point.y > 0 && point.x < panel.width && point.y < panel.height) return;
    auto report = block;
    dismiss();
    if (report) report(kCancelled);
}

void KVRDropDownTryView::dismiss() { removeFromSuperview(); }
