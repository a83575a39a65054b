#include "app/reviews/commentLable.h"

#include "app/reviews/CommentCell.h"
#include "platform/ui/Font.h"

commentLable::commentLable(std::string str) {
    setNumberOfLines(0);
    setLineBreakMode(ui::LineBreakMode::CharWrap);
    setStr(std::move(str));
}

std::shared_ptr<commentLable> commentLable::initWithStr(std::string str) {
    return std::make_shared<commentLable>(std::move(str));
}

void commentLable::setStr(std::string str) {
    str_ = std::move(str);
    setFont(ui::Font::systemFont(14));
    auto text = CommentCell::reviewText(str_);
    text.setFont(ui::Font::systemFont(14), {0, text.utf16Length()});
    setAttributedText(std::move(text));
}
