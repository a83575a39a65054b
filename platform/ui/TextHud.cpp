/*
 * Lays a transparent view over a parent and shows a rounded box on it with an optional spinner and
 * text. The box and label are built on first need, and arrange recomputes the whole layout after a
 * change of text, font, indicator, position, margins or frame. Showing and dismissing each raise
 * generation_; delayed dismissals and fade-outs compare it with the number they captured, so an
 * outdated one does nothing. The hud has to be owned by a shared pointer, because showing and
 * dismissing call shared_from_this.
 */
#include "platform/ui/TextHud.h"

#include <algorithm>

#include "platform/base/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

namespace ui {

TextHud::TextHud(TextHudStyle style) : style_(style) { setBackgroundColor(Color::clear()); }

TextHud::~TextHud() = default;

std::shared_ptr<TextHud> TextHud::create(TextHudStyle style) { return std::make_shared<TextHud>(style); }

std::vector<std::shared_ptr<TextHud>> TextHud::allHudsIn(const std::shared_ptr<View>& view) {
    std::vector<std::shared_ptr<TextHud>> huds;
    if (!view) return huds;
    // Looks at direct subviews only. A hud that is still fading out is included, since it leaves
    // its parent when the fade ends.
    for (const auto& subview : view->subviews()) {
        if (auto hud = std::dynamic_pointer_cast<TextHud>(subview)) huds.push_back(hud);
    }
    return huds;
}

void TextHud::ensureParts() {
    if (box_) return;
    const bool dark = style_ == TextHudStyle::Dark;
    box_ = View::create();
    box_->setCornerRadius(10);
    box_->setBackgroundColor(dark ? Color::black().withAlpha(0.8)
                                  : Color::fromWhite(style_ == TextHudStyle::Light ? 0.95 : 1.0, 0.95));
    addSubview(box_);
    label_ = Label::create();
    label_->setTextColor(dark ? Color::white() : Color::black());
    label_->setFont(Font::systemFont(15));
    label_->setNumberOfLines(0);
    label_->setTextAlignment(TextAlignment::Center);
    box_->addSubview(label_);
    // An indicator chosen before the box existed was only remembered; this builds it and arranges
    // the parts.
    setIndicator(indicator_);
}

std::shared_ptr<Label> TextHud::textLabel() {
    ensureParts();
    return label_;
}

const std::string& TextHud::text() const {
    // The result is a reference, so a hud without a label needs a string that outlives the call.
    // Reading the text does not build the parts.
    static const std::string empty;
    return label_ ? label_->text() : empty;
}

void TextHud::setText(const std::string& text) {
    textLabel()->setText(text);
    arrange();
}

void TextHud::setFont(const Font& font) {
    textLabel()->setFont(font);
    arrange();
}

void TextHud::setIndicator(TextHudIndicator indicator) {
    indicator_ = indicator;
    if (!box_) return;
    if (spinner_) spinner_->removeFromSuperview();
    spinner_.reset();
    if (indicator == TextHudIndicator::Spinner) {
        auto spinner = ActivityIndicatorView::create(style_ == TextHudStyle::Dark ? ActivityIndicatorStyle::WhiteLarge
                                                                                  : ActivityIndicatorStyle::Gray);
        spinner->startAnimating();
        spinner_ = spinner;
        box_->addSubview(spinner_);
    }
    arrange();
}

void TextHud::setPosition(TextHudPosition position) {
    position_ = position;
    arrange();
}

void TextHud::setMarginInsets(const EdgeInsets& insets) {
    marginInsets_ = insets;
    arrange();
}

void TextHud::setInteraction(TextHudInteraction interaction) {
    interaction_ = interaction;
    // Switching interaction off lets touches fall through the box as well. The other modes stay
    // enabled and are told apart in hitTest.
    setUserInteractionEnabled(interaction != TextHudInteraction::BlockNoTouches);
}

Rect TextHud::boxFrame() const { return box_ ? box_->frame() : Rect{}; }

void TextHud::arrange() {
    if (!box_) return;
    const Rect b = bounds();
    const Rect area = b.insetBy(marginInsets_);
    constexpr double padding = 16;
    const double maxText = std::max(0.0, area.width() - 2 * padding);
    const bool hasText = !label_->text().empty();
    // The height limit is large enough to let the text wrap freely within the width.
    const Size textSize = hasText ? label_->sizeThatFits({maxText, 1.0e4}) : Size{};
    const Size spinnerSize = spinner_ ? spinner_->frame().size : Size{};
    const double gap = hasText && spinner_ ? 8 : 0;
    const double width = std::max(textSize.width, spinnerSize.width) + 2 * padding;
    // With text 100 by 18 and a spinner 40 by 40, the box is 132 wide and 40 + 8 + 18 + 32 = 98
    // high. Centred in a 300 by 400 area at the origin, it sits at 84, 151, with the spinner at
    // 46, 16 and the label at 16, 64 inside it.
    const double height = spinnerSize.height + gap + textSize.height + 2 * padding;
    double y = area.minY() + (area.height() - height) / 2;
    if (position_ == TextHudPosition::TopCenter) y = area.minY();
    if (position_ == TextHudPosition::BottomCenter) y = area.maxY() - height;
    box_->setFrame({area.minX() + (area.width() - width) / 2, y, width, height});
    if (spinner_) spinner_->setFrame({(width - spinnerSize.width) / 2, padding, spinnerSize.width, spinnerSize.height});
    label_->setHidden(!hasText);
    label_->setFrame({padding, padding + spinnerSize.height + gap, width - 2 * padding, textSize.height});
}

void TextHud::layoutSubviews() { arrange(); }

void TextHud::setFrame(const Rect& frame) {
    View::setFrame(frame);
    arrange();
}

std::shared_ptr<View> TextHud::hitTest(Point point, const Event* event) {
    // Touches on the dimmed area pass through unless all touches are blocked.
    auto hit = View::hitTest(point, event);
    if (hit.get() == this && interaction_ != TextHudInteraction::BlockAllTouches) return nullptr;
    return hit;
}

void TextHud::showInView(const std::shared_ptr<View>& view, bool animated) {
    if (!view) return;
    ensureParts();
    // Holds the hud through the delegate call, which might release the caller's pointer.
    auto keepAlive = shared_from_this();
    // Voids a delayed dismissal or a fade-out left from an earlier showing, so it cannot take this
    // one down.
    ++generation_;
    if (auto delegate = delegate_.lock()) delegate->willPresent(*this);
    setFrame(view->bounds());
    view->addSubview(shared_from_this());
    visible_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    auto presented = [weak](bool) {
        auto self = std::static_pointer_cast<TextHud>(weak.lock());
        // A hud dismissed before its fade-in ends does not report didPresent.
        if (!self || !self->visible_) return;
        if (auto delegate = self->delegate_.lock()) delegate->didPresent(*self);
    };
    if (animated) {
        setAlpha(0);
        View::animate(kAnimationDuration, [this] { setAlpha(1); }, presented);
    } else {
        setAlpha(1);
        presented(true);
    }
}

void TextHud::dismiss(bool animated) {
    if (!visible_) return;
    auto keepAlive = shared_from_this();
    // Cleared before the delegate is told, so a dismiss called from willDismiss returns at once.
    visible_ = false;
    const std::uint64_t generation = ++generation_;
    if (auto delegate = delegate_.lock()) delegate->willDismiss(*this);
    if (!animated) {
        finishDismiss();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(kAnimationDuration, [this] { setAlpha(0); }, [weak, generation](bool) {
        auto self = std::static_pointer_cast<TextHud>(weak.lock());
        // Showing the hud again during the fade raises the number, and this old fade then leaves
        // it in place.
        if (self && self->generation_ == generation) self->finishDismiss();
    });
}

void TextHud::dismissAfterDelay(double delay, bool animated) {
    std::weak_ptr<View> weak = weak_from_this();
    // Call this after showInView: a timer set at number 1 does nothing once showing has raised it
    // to 2.
    const std::uint64_t generation = generation_;
    base::RunLoop::main().postDelayed(delay, [weak, generation, animated] {
        auto self = std::static_pointer_cast<TextHud>(weak.lock());
        if (self && self->generation_ == generation) self->dismiss(animated);
    });
}

void TextHud::finishDismiss() {
    // The parent may hold the last reference, so without this the hud could be destroyed before
    // didDismiss is sent.
    auto keepAlive = shared_from_this();
    removeFromSuperview();
    if (auto delegate = delegate_.lock()) delegate->didDismiss(*this);
}

} // namespace ui
