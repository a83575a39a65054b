/*
 * Draws the strip behind a section title, clear with small grey text when grouped, light grey with
 * bold text when not. The label is made on first request and stretched over the full height
 * between equal side margins.
 */
#include "platform/ui/TableViewHeaderFooterView.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

TableViewHeaderFooterView::TableViewHeaderFooterView(bool grouped) : grouped_(grouped) {
    setBackgroundColor(grouped ? Color::clear() : Color::fromWhite(0.97));
}

std::shared_ptr<TableViewHeaderFooterView> TableViewHeaderFooterView::create(bool grouped) {
    return std::make_shared<TableViewHeaderFooterView>(grouped);
}

std::shared_ptr<Label> TableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = Label::create();
        textLabel_->setFont(grouped_ ? Font::systemFont(13) : Font::boldSystemFont(15));
        textLabel_->setTextColor(grouped_ ? Color::fromRGB255(109, 109, 114) : Color::black());
        addSubview(textLabel_);
        // Frames set before this point had no label to place, so it is placed now.
        layoutSubviews();
    }
    return textLabel_;
}

void TableViewHeaderFooterView::layoutSubviews() {
    if (!textLabel_) return;
    const Rect b = bounds();
    // A strip narrower than its two margins gives a zero width, not a negative one.
    textLabel_->setFrame({TableViewCell::kHorizontalMargin, 0,
                          std::max(0.0, b.width() - 2 * TableViewCell::kHorizontalMargin), b.height()});
}

void TableViewHeaderFooterView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    layoutSubviews();
}

} // namespace ui
