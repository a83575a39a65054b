/*
 * Draws one timeline row at fixed positions, with a dot and two connector lines on the left and
 * two texts on the right. The cell fills only the texts; the dot image, the text colour and the
 * visibility of the connectors are set by the table's owner, because they depend on the row's
 * place in the list.
 */
#include "app/cart/ExpressCell.h"

#include "app/api/records/KVRExpressContentInfo.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

ExpressCell::ExpressCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, kHeight});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto lineColour = ui::Color::fromRGB255(210, 210, 210);
    shortLine = ui::View::create({24.5, 0, 1, 14});
    shortLine->setBackgroundColor(lineColour);
    shortLine->setAccessibilityIdentifier("shortLine");
    contentView()->addSubview(shortLine);
    redCircle = ui::ImageView::create({19, 14, 12, 12});
    redCircle->setAccessibilityIdentifier("redCircle");
    contentView()->addSubview(redCircle);
    longLine = ui::View::create({24.5, 26, 1, kHeight - 26});
    longLine->setBackgroundColor(lineColour);
    longLine->setAccessibilityIdentifier("longLine");
    contentView()->addSubview(longLine);
    contentLabel = ui::Label::create({45, 8, W - 60, 40});
    contentLabel->setFont(ui::Font::systemFont(14));
    contentLabel->setNumberOfLines(2);
    contentLabel->setAccessibilityIdentifier("contentLabel");
    contentView()->addSubview(contentLabel);
    timeLabel = ui::Label::create({45, 48, W - 60, 20});
    timeLabel->setFont(ui::Font::systemFont(12));
    timeLabel->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    timeLabel->setAccessibilityIdentifier("timeLabel");
    contentView()->addSubview(timeLabel);
}

void ExpressCell::setCellWithDict(const base::Json& entry, int) {
    auto info = KVRExpressContentInfo::expressContentInfoWithDictionary(entry);
    contentLabel->setText(info->info.value_or(""));
    timeLabel->setText(info->time.value_or(""));
}
