/*
 * Builds the four views of a message centre row and sets their frames by arithmetic. addTo runs
 * once for a cell and hands back the views; layout then works on those same pointers, so it needs
 * a value that addTo returned. It reads the content view's bounds at each call, so a change of
 * cell size needs another call.
 */
#include "app/chat/MessageCentreRowViews.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

MessageCentreRowViews MessageCentreRowViews::addTo(ui::TableViewCell& cell) {
    MessageCentreRowViews views;
    views.image = ui::ImageView::create();
    views.image->setAccessibilityIdentifier("messageImageView");
    views.title = ui::Label::create();
    views.title->setFont(ui::Font::systemFont(15));
    views.title->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    views.title->setAccessibilityIdentifier("messageTitleLabel");
    views.detail = ui::Label::create();
    views.detail->setFont(ui::Font::systemFont(13));
    views.detail->setTextColor(ui::Color::fromRGB255(153, 153, 153));
    views.detail->setAccessibilityIdentifier("messageDetailLabel");
    views.date = ui::Label::create();
    views.date->setFont(ui::Font::systemFont(12));
    views.date->setTextColor(ui::Color::fromRGB255(172, 172, 172));
    views.date->setTextAlignment(ui::TextAlignment::Right);
    views.date->setAccessibilityIdentifier("messageDateLabel");
    const auto content = cell.contentView();
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (const auto& view : {std::static_pointer_cast<ui::View>(views.image), std::static_pointer_cast<ui::View>(views.title),
                             std::static_pointer_cast<ui::View>(views.detail), std::static_pointer_cast<ui::View>(views.date)}) {
        content->addSubview(view);
    }
    return views;
}

void MessageCentreRowViews::layout(ui::TableViewCell& cell) const {
    const double width = cell.contentView()->bounds().width();
    const double height = cell.contentView()->bounds().height();
    constexpr double kMargin = 12;
    constexpr double kDateWidth = 110;
    // Centred vertically: in a row 70 high the picture starts at (70 - 44) / 2 = 13.
    image->setFrame({kMargin, (height - kImageSide) / 2, kImageSide, kImageSide});
    const double textLeft = kMargin + kImageSide + 10;
    // The title ends where the date begins: at width 375 it starts at 66 and is 375 - 66 - 110 -
    // 12 = 187 wide, ending at 253, the date's left edge.
    title->setFrame({textLeft, 14, width - textLeft - kDateWidth - kMargin, 20});
    date->setFrame({width - kDateWidth - kMargin, 14, kDateWidth, 18});
    detail->setFrame({textLeft, 38, width - textLeft - kMargin, 18});
}
