/*
 * Keeps a hint label inside a text view, opaque while the text is empty and transparent otherwise.
 * Layout creates and sizes the label; after that, typed changes (through the notification) and
 * texts set in code both end in textChanged, which only switches the label's alpha.
 */
#include "app/kit/TTPlaceHolderTextView.h"

#include "platform/ui/Label.h"

TTPlaceHolderTextView::TTPlaceHolderTextView(const ui::Rect& frame) : ui::TextView(frame) {}

std::shared_ptr<TTPlaceHolderTextView> TTPlaceHolderTextView::create(const ui::Rect& frame) {
    auto view = std::make_shared<TTPlaceHolderTextView>(frame);
    // The view owns the observer token, so the callback holds the view weakly; a strong capture
    // would let the registration keep the view alive.
    std::weak_ptr<TTPlaceHolderTextView> weak = view;
    // Any text view's change reaches every placeholder view, which only re-reads its own text.
    view->textObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::TextView::kTextDidChangeNotification, nullptr, [weak](const base::Notification&) {
            if (auto self = weak.lock()) self->textChanged();
        });
    return view;
}

void TTPlaceHolderTextView::setText(std::string text) {
    ui::TextView::setText(std::move(text));
    textChanged();
}

void TTPlaceHolderTextView::textChanged() {
    // Before the first layout there is no label to switch; layoutSubviews then shows the hint
    // itself if the text is still empty.
    if (placeholder.empty() || !placeHolderLabel_) return;
    placeHolderLabel_->setAlpha(text().empty() ? 1 : 0);
}

void TTPlaceHolderTextView::layoutSubviews() {
    ui::TextView::layoutSubviews();
    if (placeholder.empty()) return;
    if (!placeHolderLabel_) {
        // A view 320 points wide gets a label 304 wide starting at x = 8. The height stays 0 until
        // the hint is measured below.
        placeHolderLabel_ = ui::Label::create({8, 8, bounds().width() - 16, 0});
        placeHolderLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
        placeHolderLabel_->setNumberOfLines(0);
        placeHolderLabel_->setFont(font());
        placeHolderLabel_->setBackgroundColor(ui::Color::clear());
        placeHolderLabel_->setTextColor(placeholderColor);
        // Starts transparent so that a view already holding text never shows the hint; the last
        // step of this method reveals it.
        placeHolderLabel_->setAlpha(0);
        placeHolderLabel_->setTag(kPlaceholderTag);
        addSubview(placeHolderLabel_);
    }
    placeHolderLabel_->setText(placeholder);
    ui::Rect frame = placeHolderLabel_->frame();
    ui::Size fitted = placeHolderLabel_->sizeThatFits({frame.width(), 0});
    placeHolderLabel_->setFrame({frame.x(), frame.y(), frame.width(), fitted.height});
    sendSubviewToBack(placeHolderLabel_);
    if (text().empty()) placeHolderLabel_->setAlpha(1);
}
