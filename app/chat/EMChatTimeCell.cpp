/*
 * Styles the chat's time row in two steps: the constructor sets the cell's own look and create
 * then styles the text label, so a cell made through the constructor alone lacks the label's
 * centring, font and colours.
 */
#include "app/chat/EMChatTimeCell.h"

#include "platform/ui/Label.h"

EMChatTimeCell::EMChatTimeCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

std::shared_ptr<EMChatTimeCell> EMChatTimeCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<EMChatTimeCell>(std::move(reuseIdentifier));
    const auto label = cell->textLabel();
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(ui::Color::gray());
    label->setBackgroundColor(ui::Color::clear());
    return cell;
}
