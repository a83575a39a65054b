/*
 * Builds the picture and three labels shared by the message centre's rows and places them by hand.
 * The constructor creates the views and sets their looks; layoutSubviews gives them their frames
 * from the content view's size. Subclasses fill in the contents and need no layout of their own.
 */
#include "app/chat/KVRMessageCentreCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

KVRMessageCentreCell::KVRMessageCentreCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    messageImageView = ui::ImageView::create();
    messageImageView->setAccessibilityIdentifier("messageImageView");
    messageTitleLabel = ui::Label::create();
    messageTitleLabel->setFont(ui::Font::systemFont(15));
    messageTitleLabel->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    messageTitleLabel->setAccessibilityIdentifier("messageTitleLabel");
    messageDetailLabel = ui::Label::create();
    messageDetailLabel->setFont(ui::Font::systemFont(13));
    messageDetailLabel->setTextColor(ui::Color::fromRGB255(153, 153, 153));
    messageDetailLabel->setAccessibilityIdentifier("messageDetailLabel");
    // The row shows a message's first line; a longer one ends in an ellipsis.
    messageDetailLabel->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    messageDateLabel = ui::Label::create();
    messageDateLabel->setFont(ui::Font::systemFont(12));
    messageDateLabel->setTextColor(ui::Color::fromRGB255(172, 172, 172));
    messageDateLabel->setTextAlignment(ui::TextAlignment::Right);
    messageDateLabel->setAccessibilityIdentifier("messageDateLabel");
    const auto content = contentView();
    content->addSubview(messageImageView);
    content->addSubview(messageTitleLabel);
    content->addSubview(messageDetailLabel);
    content->addSubview(messageDateLabel);
}

void KVRMessageCentreCell::layoutSubviews() {
    // The base class lays out first, so that the content view's bounds read below are the current
    // ones.
    ui::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    const double height = contentView()->bounds().height();
    constexpr double kMargin = 12;
    constexpr double kDateWidth = 110;
    // Centred vertically: in a row 70 high the picture starts at (70 - 44) / 2 = 13.
    messageImageView->setFrame({kMargin, (height - kImageSide) / 2, kImageSide, kImageSide});
    const double textLeft = kMargin + kImageSide + 10;
    // The title stops where the date begins. At a width of 320, textLeft is 12 + 44 + 10 = 66, the
    // title is 320 - 66 - 110 - 12 = 132 wide and ends at 198, which is also the date's left edge.
    messageTitleLabel->setFrame({textLeft, 14, width - textLeft - kDateWidth - kMargin, 20});
    messageDateLabel->setFrame({width - kDateWidth - kMargin, 14, kDateWidth, 18});
    messageDetailLabel->setFrame({textLeft, 38, width - textLeft - kMargin, 18});
}
