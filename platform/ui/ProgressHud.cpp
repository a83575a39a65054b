/*
 * Shows and hides a progress overlay whose box, labels and indicator are built on the first show.
 * Until then the setters just store values, since arrange and rebuildIndicator return while box_
 * is null; afterwards a change of text, mode or margin lays the box out again. hide starts the
 * fade, and done finishes it by removing the HUD if asked and running the callbacks. The HUD must
 * be owned by a shared_ptr, because done calls shared_from_this.
 */
#include "platform/ui/ProgressHud.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

namespace ui {

ProgressHud::ProgressHud(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setAlpha(0);
}

ProgressHud::~ProgressHud() = default;

std::shared_ptr<ProgressHud> ProgressHud::create(const std::shared_ptr<View>& view) {
    return std::make_shared<ProgressHud>(view ? view->bounds() : Rect{});
}

std::shared_ptr<ProgressHud> ProgressHud::showAddedTo(const std::shared_ptr<View>& view, bool animated) {
    if (!view) return nullptr;
    auto hud = create(view);
    hud->setRemoveFromSuperViewOnHide(true);
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::vector<std::shared_ptr<ProgressHud>> ProgressHud::allHudsFor(const std::shared_ptr<View>& view) {
    std::vector<std::shared_ptr<ProgressHud>> huds;
    if (!view) return huds;
    for (const auto& subview : view->subviews()) {
        if (auto hud = std::dynamic_pointer_cast<ProgressHud>(subview)) huds.push_back(hud);
    }
    return huds;
}

bool ProgressHud::hideFor(const std::shared_ptr<View>& view, bool animated) {
    auto huds = allHudsFor(view);
    if (huds.empty()) return false;
    auto hud = huds.back();
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

std::size_t ProgressHud::hideAllFor(const std::shared_ptr<View>& view, bool animated) {
    auto huds = allHudsFor(view);
    // The list is separate from the view's subviews, so an unanimated hide that removes a HUD
    // doesn't disturb the loop. A HUD already fading out is counted too, though hide does nothing
    // more for it.
    for (const auto& hud : huds) {
        hud->setRemoveFromSuperViewOnHide(true);
        hud->hide(animated);
    }
    return huds.size();
}

void ProgressHud::ensureParts() {
    if (box_) return;
    box_ = View::create();
    box_->setCornerRadius(10);
    box_->setBackgroundColor(color_);
    addSubview(box_);
    label_ = Label::create();
    label_->setFont(labelFont_);
    label_->setTextColor(Color::white());
    label_->setTextAlignment(TextAlignment::Center);
    box_->addSubview(label_);
    detailsLabel_ = Label::create();
    detailsLabel_->setFont(Font::boldSystemFont(12));
    detailsLabel_->setTextColor(Color::white());
    detailsLabel_->setTextAlignment(TextAlignment::Center);
    detailsLabel_->setNumberOfLines(0);
    box_->addSubview(detailsLabel_);
    // Comes last, as it needs box_ to hold the indicator and both labels for the layout it ends
    // with.
    rebuildIndicator();
}

void ProgressHud::rebuildIndicator() {
    if (!box_) return;
    if (indicator_) indicator_->removeFromSuperview();
    indicator_.reset();
    switch (mode_) {
    case ProgressHudMode::Indeterminate: {
        auto spinner = ActivityIndicatorView::create(ActivityIndicatorStyle::WhiteLarge);
        spinner->startAnimating();
        indicator_ = spinner;
        break;
    }
    case ProgressHudMode::Determinate: indicator_ = View::create({0, 0, 37, 37}); break;
    case ProgressHudMode::CustomView: indicator_ = customView_; break;
    case ProgressHudMode::Text: break;
    }
    if (indicator_) box_->addSubview(indicator_);
    arrange();
}

void ProgressHud::setMode(ProgressHudMode mode) {
    mode_ = mode;
    rebuildIndicator();
}

void ProgressHud::setLabelText(std::string text) {
    labelText_ = std::move(text);
    arrange();
}

void ProgressHud::setDetailsLabelText(std::string text) {
    detailsText_ = std::move(text);
    arrange();
}

void ProgressHud::setLabelFont(const Font& font) {
    labelFont_ = font;
    if (label_) label_->setFont(font);
    arrange();
}

void ProgressHud::setCustomView(std::shared_ptr<View> view) {
    customView_ = std::move(view);
    // In the other modes the view is just kept, and a later setMode puts it in the box.
    if (mode_ == ProgressHudMode::CustomView) rebuildIndicator();
}

void ProgressHud::setColor(const Color& color) {
    color_ = color;
    if (box_) box_->setBackgroundColor(color);
}

void ProgressHud::setProgress(double progress) {
    // A NaN would pass through clamp, so it becomes 0, and so does an infinity; finite values are
    // clamped, 1.7 to 1 and -0.5 to 0.
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

void ProgressHud::setDimBackground(bool dim) {
    dimBackground_ = dim;
    setBackgroundColor(dim ? Color::black().withAlpha(0.5) : Color::clear());
}

void ProgressHud::setMargin(double margin) {
    margin_ = std::isfinite(margin) ? std::max(0.0, margin) : 20.0;
    arrange();
}

void ProgressHud::setYOffset(double offset) {
    yOffset_ = std::isfinite(offset) ? offset : 0.0;
    arrange();
}

void ProgressHud::arrange() {
    if (!box_) return;
    label_->setText(labelText_);
    label_->setHidden(labelText_.empty());
    detailsLabel_->setText(detailsText_);
    detailsLabel_->setHidden(detailsText_.empty());
    const Rect b = bounds();
    // Two margins inside the box and two outside it: a width of 320 with a margin of 20 leaves 240
    // for text, so the box is at most 280 wide unless the indicator is wider than the text may be.
    const double maxWidth = std::max(0.0, b.width() - 4 * margin_);
    const Size indicatorSize = indicator_ ? indicator_->frame().size : Size{};
    const Size labelSize = labelText_.empty() ? Size{} : label_->sizeThatFits({maxWidth, 1.0e4});
    const Size detailsSize = detailsText_.empty() ? Size{} : detailsLabel_->sizeThatFits({maxWidth, 1.0e4});
    const double padding = 4;
    // Example for bounds of 320 by 480 and a margin of 20: a 37 by 37 indicator over a 100 by 20
    // label gives content of 100 by 61, with 4 of padding between them. The box is then 140 by 101
    // at (90, 189.5), with the indicator at (51.5, 20) and the label at (20, 61).
    double contentWidth = std::max({indicatorSize.width, std::min(labelSize.width, maxWidth),
                                    std::min(detailsSize.width, maxWidth)});
    double contentHeight = indicatorSize.height;
    if (!labelText_.empty()) contentHeight += (contentHeight > 0 ? padding : 0) + labelSize.height;
    if (!detailsText_.empty()) contentHeight += (contentHeight > 0 ? padding : 0) + detailsSize.height;
    const Size box{contentWidth + 2 * margin_, contentHeight + 2 * margin_};
    box_->setFrame({(b.width() - box.width) / 2, (b.height() - box.height) / 2 + yOffset_, box.width, box.height});
    double y = margin_;
    if (indicator_) {
        indicator_->setFrame({(box.width - indicatorSize.width) / 2, y, indicatorSize.width, indicatorSize.height});
        y += indicatorSize.height + padding;
    }
    if (!labelText_.empty()) {
        label_->setFrame({margin_, y, contentWidth, labelSize.height});
        y += labelSize.height + padding;
    }
    if (!detailsText_.empty()) detailsLabel_->setFrame({margin_, y, contentWidth, detailsSize.height});
}

void ProgressHud::layoutSubviews() { arrange(); }

void ProgressHud::setFrame(const Rect& frame) {
    // The base class goes first, because arrange centres the box in the new bounds.
    View::setFrame(frame);
    arrange();
}

void ProgressHud::show(bool animated) {
    ensureParts();
    arrange();
    showing_ = true;
    if (animated) View::animate(kAnimationDuration, [this] { setAlpha(1); });
    else setAlpha(1);
}

void ProgressHud::hide(bool animated) {
    if (!showing_) return;
    showing_ = false;
    // Marks this fade, so that an older one can't finish in its place. After hide, show and hide
    // again, the first fade ends with generation 1 against 2 and is ignored; after hide and show
    // alone, showing_ stops it.
    const std::uint64_t generation = ++hideGeneration_;
    if (!animated) {
        setAlpha(0);
        done();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(kAnimationDuration, [this] { setAlpha(0); }, [weak, generation](bool) {
        auto self = std::static_pointer_cast<ProgressHud>(weak.lock());
        if (self && self->hideGeneration_ == generation && !self->showing_) self->done();
    });
}

void ProgressHud::hide(bool animated, double delay) {
    std::weak_ptr<View> weak = weak_from_this();
    // The timer's id isn't kept, so a show in the meantime doesn't call this hide off. A HUD
    // destroyed before then is left alone.
    base::RunLoop::main().postDelayed(delay, [weak, animated] {
        if (auto self = std::static_pointer_cast<ProgressHud>(weak.lock())) self->hide(animated);
    });
}

void ProgressHud::done() {
    // Removal from the superview may drop the last other owner, and the callbacks below still need
    // the object.
    auto keepAlive = shared_from_this();
    if (removeOnHide_) removeFromSuperview();
    if (completion_) {
        // Runs from a copy, because the block may set a new completion block and so destroy the
        // stored one while it is running.
        auto completion = completion_;
        completion();
    }
    if (auto delegate = delegate_.lock()) delegate->hudWasHidden(*this);
}

} // namespace ui
