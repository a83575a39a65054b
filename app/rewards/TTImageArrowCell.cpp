/*
 * Draws a settings row with a title on the left and a round picture on the right. Setting a row
 * stores it and pushes its title and picture address into the two subviews; their frames are
 * worked out at layout from the content view's size. The subviews belong to the content view and
 * are held here weakly, so each use locks them first and skips them when they are gone.
 */
#include "app/rewards/TTImageArrowCell.h"

#include "app/kit/TTSettingImageArrowItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"

TTImageArrowCell::TTImageArrowCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kNibName) {
    auto title = ui::Label::create();
    title->setFont(ui::Font::systemFont(17));
    title->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    title->setAccessibilityIdentifier("label");
    contentView()->addSubview(title);
    label = title;
    auto picture = ui::ImageView::create({0, 0, kImageSize, kImageSize});
    picture->setAccessibilityIdentifier("rImageView");
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    contentView()->addSubview(picture);
    rImageView = picture;
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

void TTImageArrowCell::registerNib() {
    ui::Nib::registerFactory(kNibName, [] { return std::make_shared<TTImageArrowCell>(); });
}

std::shared_ptr<TTImageArrowCell> TTImageArrowCell::cellFromNib() {
    // The cast also fails when the nib gives another kind of object, and the cell is then built
    // directly.
    if (auto cell = std::dynamic_pointer_cast<TTImageArrowCell>(ui::Nib::loadFirst(kNibName))) return cell;
    return std::make_shared<TTImageArrowCell>();
}

void TTImageArrowCell::setItem(std::shared_ptr<TTSettingItem> item) {
    item_ = std::move(item);
    setData();
}

void TTImageArrowCell::setData() {
    if (auto title = label.lock()) title->setText(item_ ? item_->title() : std::string());
    // A row of another kind, or one without an address, ends up with an empty string, which
    // setImageWithUrl turns into the placeholder.
    auto imageItem = std::dynamic_pointer_cast<TTSettingImageArrowItem>(item_);
    setImageWithUrl(imageItem && imageItem->detailImageURL ? *imageItem->detailImageURL : std::string());
}

void TTImageArrowCell::setImageWithUrl(const std::string& url) {
    auto picture = rImageView.lock();
    if (!picture) return;
    auto placeholder = ui::Image::named(kPlaceholderImage);
    if (url.empty()) {
        picture->setImage(placeholder); // nothing to load: the placeholder stays
        return;
    }
    picture->setImageWithURL(url, placeholder);
}

void TTImageArrowCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const auto content = contentView()->bounds();
    if (auto title = label.lock()) title->setFrame({kHorizontalMargin, 0, 120, content.height()});
    if (auto picture = rImageView.lock()) {
        // The picture ends 8 points before the right edge and is centred vertically: in content
        // 320 wide and 80 high, a size of 56 puts it at x 256, y 12.
        picture->setFrame({content.width() - kImageSize - 8, (content.height() - kImageSize) / 2, kImageSize,
                           kImageSize});
        // A square picture shows as a circle.
        picture->setCornerRadius(picture->frame().height() / 2);
        picture->setClipsToBounds(true);
    }
}
