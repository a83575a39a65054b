/*
 * Lays a placeholder label over a text view and keeps it in step with the text, font, alignment
 * and size. The setters, the layout pass and the text-change notification end in
 * refreshPlaceHolder, which rebuilds the label's state from the current values, so callers need no
 * particular order. Lengths are counted in UTF-16 units against a per-device line limit, both for
 * cutting the placeholder and for estimating a message's line count.
 */
#include "app/chat/XHMessageTextView.h"

#include <algorithm>

#include "platform/base/Utf16Text.h"
#include "platform/ui/Device.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

XHMessageTextView::XHMessageTextView(const ui::Rect& frame) : ui::TextView(frame) {
    // The base version is called by name because the override refreshes the placeholder, and
    // placeHolderLabel_ is still null here.
    ui::TextView::setFont(ui::Font::systemFont(kFontSize));
    setTextColor(ui::Color::black());
    setBackgroundColor(ui::Color::white());
    setTextAlignment(ui::TextAlignment::Left);
    setKeyboardType(ui::KeyboardType::Default);
    placeHolderLabel_ = ui::Label::create();
    // Touches on the placeholder have to reach the text view beneath it, or tapping the hint would
    // not start editing.
    placeHolderLabel_->setUserInteractionEnabled(false);
    placeHolderLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    addSubview(placeHolderLabel_);
    // Typing changes the text without setText: the placeholder follows the notification.
    textChanged_ = base::NotificationCenter::defaultCenter().addObserver(
        kTextDidChangeNotification, this, [this](const base::Notification&) { refreshPlaceHolder(); });
    refreshPlaceHolder();
}

std::shared_ptr<XHMessageTextView> XHMessageTextView::create(const ui::Rect& frame) {
    return std::make_shared<XHMessageTextView>(frame);
}

std::size_t XHMessageTextView::maxCharactersPerLine() {
    return ui::Device::current().model().find("iPad") != std::string::npos ? kTabletCharactersPerLine
                                                                            : kPhoneCharactersPerLine;
}

void XHMessageTextView::setPlaceHolder(const std::string& placeHolder) {
    if (placeHolder == placeHolder_) return;
    const std::size_t perLine = maxCharactersPerLine();
    // A placeholder of exactly the limit is kept whole. On a phone one of 40 units is over 33, so
    // it is cut to 33 - 8 = 25, trimmed, and with the dots comes to at most 28.
    if (base::utf16Length(placeHolder) > perLine) {
        placeHolder_ = base::trimWhitespaceAndNewlines(base::cutToUtf16Length(placeHolder, perLine - 8)) + "...";
    } else {
        placeHolder_ = placeHolder;
    }
    refreshPlaceHolder();
}

void XHMessageTextView::setPlaceHolderTextColor(const ui::Color& color) {
    placeHolderTextColor_ = color;
    refreshPlaceHolder();
}

bool XHMessageTextView::isShowingPlaceHolder() const {
    return text().empty() && !placeHolder_.empty();
}

std::size_t XHMessageTextView::numberOfLinesForMessage(const std::string& text) {
    // An estimate from length alone: line breaks and glyph widths play no part. On a phone 40
    // units give 40 / 33 + 1 = 2, and empty text still counts as one line.
    return base::utf16Length(text) / maxCharactersPerLine() + 1;
}

std::size_t XHMessageTextView::numberOfLinesOfText() const {
    return numberOfLinesForMessage(text());
}

void XHMessageTextView::setText(std::string text) {
    // The base stores the text first, since the refresh reads it back through text() to decide
    // whether the label is hidden.
    ui::TextView::setText(std::move(text));
    refreshPlaceHolder();
}

void XHMessageTextView::setFont(const ui::Font& font) {
    ui::TextView::setFont(font);
    refreshPlaceHolder();
}

void XHMessageTextView::layoutSubviews() {
    refreshPlaceHolder();
}

std::string XHMessageTextView::displayedText() const {
    return text();
}

void XHMessageTextView::refreshPlaceHolder() {
    placeHolderLabel_->setText(placeHolder_);
    placeHolderLabel_->setFont(font());
    placeHolderLabel_->setTextAlignment(textAlignment());
    placeHolderLabel_->setTextColor(placeHolderTextColor_);
    // Insets of 10 at the sides and 7 above and below. The clamp keeps a small or empty frame from
    // giving a negative size: a width of 15 would otherwise become -5.
    placeHolderLabel_->setFrame({10, 7, std::max(0.0, bounds().width() - 20), std::max(0.0, bounds().height() - 14)});
    placeHolderLabel_->setHidden(!isShowingPlaceHolder());
    setNeedsDisplay();
}
