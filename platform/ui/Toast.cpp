/*
 * Builds a message box sized to its text, places it in a host view and schedules its removal on
 * the main run loop. The show overload that takes a position name forwards to the other, which
 * constructs the toast, builds it from the host's bounds, adds it and posts the removal. No
 * separate list of toasts is kept: toastsIn finds them among the host's subviews.
 */
#include "platform/ui/Toast.h"

#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/ui/Label.h"

namespace ui {

// A negative, infinite or NaN duration becomes 0, so the removal is still posted, without delay.
Toast::Toast(std::string text, double duration, ToastPosition position)
    : text_(std::move(text)), duration_(std::isfinite(duration) && duration > 0 ? duration : 0), position_(position) {
    setBackgroundColor(Color::black().withAlpha(0.8));
    setCornerRadius(10);
    setUserInteractionEnabled(false);
}

ToastPosition Toast::positionNamed(const std::string& name) {
    if (name == "top") return ToastPosition::Top;
    if (name == "center") return ToastPosition::Center;
    return ToastPosition::Bottom;
}

std::shared_ptr<Toast> Toast::show(const std::shared_ptr<View>& view, const std::string& text, double duration,
                                   const std::string& position) {
    return show(view, text, duration, positionNamed(position));
}

std::shared_ptr<Toast> Toast::show(const std::shared_ptr<View>& view, const std::string& text, double duration,
                                   ToastPosition position) {
    if (!view) return nullptr;
    auto toast = std::make_shared<Toast>(text, duration, position);
    toast->build(view->bounds());
    view->addSubview(toast);
    // The pending removal holds no ownership: a toast taken down and released earlier makes it a
    // no-op.
    std::weak_ptr<View> weak = toast;
    base::RunLoop::main().postDelayed(toast->duration_, [weak] {
        if (auto shown = weak.lock()) shown->removeFromSuperview();
    });
    return toast;
}

std::vector<std::shared_ptr<Toast>> Toast::toastsIn(const std::shared_ptr<View>& view) {
    std::vector<std::shared_ptr<Toast>> toasts;
    if (!view) return toasts;
    for (const auto& subview : view->subviews()) {
        if (auto toast = std::dynamic_pointer_cast<Toast>(subview)) toasts.push_back(toast);
    }
    return toasts;
}

void Toast::build(const Rect& host) {
    constexpr double padding = 10;
    label_ = Label::create();
    label_->setText(text_);
    label_->setFont(Font::systemFont(16));
    label_->setTextColor(Color::white());
    label_->setNumberOfLines(0);
    label_->setTextAlignment(TextAlignment::Center);
    // The text gets 80% of the host's width less the padding on both sides: a host 300 wide leaves
    // 240 - 20 = 220.
    const double maxWidth = std::max(0.0, host.width() * 0.8 - 2 * padding);
    const Size text = label_->sizeThatFits({maxWidth, host.height() * 0.8});
    const Size box{text.width + 2 * padding, text.height + 2 * padding};
    double y = 0;
    switch (position_) {
    case ToastPosition::Top: y = kEdgeMargin; break;
    case ToastPosition::Center: y = (host.height() - box.height) / 2; break;
    case ToastPosition::Bottom: y = host.height() - box.height - kEdgeMargin; break;
    }
    // The host's bounds origin is added because it need not be zero. In a host 320 wide with
    // origin 0, a box of 120 starts at x = 100.
    setFrame({host.minX() + (host.width() - box.width) / 2, host.minY() + y, box.width, box.height});
    label_->setFrame({padding, padding, text.width, text.height});
    addSubview(label_);
}

} // namespace ui
