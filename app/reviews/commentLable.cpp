/*
 * Keeps the plain review text beside its styled form. The constructor sets the wrapping and then
 * goes through setStr, so text given at creation and text given later are styled alike.
 */
#include "app/reviews/commentLable.h"

#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"

commentLable::commentLable(std::string str) {
    setNumberOfLines(0);
    setLineBreakMode(ui::LineBreakMode::CharWrap);
    setFont(ui::Font::systemFont(14));
    setStr(std::move(str));
}

std::shared_ptr<commentLable> commentLable::initWithStr(std::string str) {
    return std::make_shared<commentLable>(std::move(str));
}

void commentLable::setStr(std::string str) {
    str_ = std::move(str);
    ui::AttributedString text(str_);
    text.setForegroundColor(ui::Color::fromRGB255(253, 98, 98), {0, 4});
    text.setFont(ui::Font::systemFont(14), {0, text.utf16Length()});
    text.setLineSpacing(kLineSpacing);
    setAttributedText(std::move(text));
}

// Only the top edge is replaced: the base label still measures the left edge, width and height.
ui::Rect commentLable::textRectForBounds(const ui::Rect& bounds, int numberOfLines) const {
    ui::Rect rect = ui::Label::textRectForBounds(bounds, numberOfLines);
    rect.origin.y = bounds.y();
    return rect;
}
