/*
 * Draws a function tile as a picture with a title strip below it. setPdhMoreInfo creates the
 * subviews on first use, stores the record and fills both views; layoutSubviews then places them
 * from the cell's current size, as they are created without frames.
 */
#include "app/home/PdhMoreCell.h"

#include "app/api/records/KVRPDHMoreInfo.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
// Shared by both frames in layoutSubviews, so picture and title meet without gap or overlap.
constexpr double kPdhMoreTitleHeight = 30;
} // namespace

void PdhMoreCell::initUI() {
    setBackgroundColor(ui::Color::white());
    auto image = ui::ImageView::create();
    image->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    image->setContentMode(ui::ContentMode::ScaleAspectFill);
    image->setClipsToBounds(true);
    image->setAccessibilityIdentifier("pdhImageView");
    auto title = ui::Label::create();
    title->setFont(ui::Font::systemFont(14));
    title->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(ui::Color::clear());
    title->setAccessibilityIdentifier("pdhTitleLabel");
    contentView()->addSubview(image);
    contentView()->addSubview(title);
    // The content view holds the owning references by now, so the weak members stay valid after
    // the locals go.
    pdhImageView_ = image;
    pdhTitleLabel_ = title;
}

void PdhMoreCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size size = frame().size;
    // In a 152 x 152 tile the picture is 122 high and the title takes the 30 points below it.
    if (auto image = pdhImageView()) image->setFrame({0, 0, size.width, size.height - kPdhMoreTitleHeight});
    if (auto title = pdhTitleLabel()) {
        title->setFrame({5, size.height - kPdhMoreTitleHeight, size.width - 10, kPdhMoreTitleHeight});
    }
}

void PdhMoreCell::setPdhMoreInfo(std::shared_ptr<KVRPDHMoreInfo> info) {
    if (!pdhImageView()) initUI();
    pdhMoreInfo_ = std::move(info);
    // A null record is allowed and clears the tile to an empty title and URL.
    const KVRPDHMoreInfo* shown = pdhMoreInfo_.get();
    pdhImageView()->setImageWithURL(shown ? shown->image_url.value_or("") : "", ui::Image::named("placeholder"));
    pdhTitleLabel()->setText(shown ? shown->function_tittle.value_or("") : "");
    setNeedsLayout();
}
