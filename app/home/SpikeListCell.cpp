/*
 * Lays out a flash-sale row and fills it from one JSON item. loadSpikeCellData makes sure the
 * views exist, writes the texts, picture and progress bar, then sets the button in two steps:
 * first by whether the sale has started, then by whether stock is left. Each step may overwrite
 * what the one before it wrote, so their order matters.
 */
#include "app/home/SpikeListCell.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/home/HomeReplyValues.h"
#include "app/home/spikeProgressBar.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

const ui::Color& spikeCellRed() {
    static const ui::Color red = ui::Color::fromRGB255(253, 98, 98);
    return red;
}

// A missing key counts as 0, which the callers read as not started or as no stock left.
std::int64_t spikeCellInteger(const base::Json& item, const char* key) {
    const base::Json* value = homereply::member(&item, key);
    return value ? base::integerValue(*value) : 0;
}

} // namespace

SpikeListCell::SpikeListCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

void SpikeListCell::initUI() {
    // Makes repeated calls harmless: loadSpikeCellData calls this for every item, and the views
    // must be added only once.
    if (productImageV_) return;
    const double W = ui::Screen::main().size().width;
    // Positions are written for a 320-point-wide screen and scaled by k. At a width of 375, k is
    // about 1.17 and the 100-point picture becomes about 117. Font sizes and line thicknesses are
    // not scaled.
    const double k = W / 320;
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();

    productImageV_ = ui::ImageView::create({15 * k, 12.5 * k, 100 * k, 100 * k});
    productImageV_->setBackgroundColor(ui::Color::gray());
    productImageV_->setContentMode(ui::ContentMode::ScaleToFill);
    productImageV_->setAccessibilityIdentifier("productImageV");
    content->addSubview(productImageV_);

    // Begins at 125k and is W - 135k wide, so it ends 10k before the right edge, in line with the
    // button.
    productTittle_ = ui::Label::create({125 * k, 12.5 * k, W - 135 * k, 40 * k});
    productTittle_->setFont(ui::Font::systemFont(14));
    productTittle_->setNumberOfLines(0);
    productTittle_->setAccessibilityIdentifier("productTittle");
    content->addSubview(productTittle_);

    priceLable_ = ui::Label::create({125 * k, 72.5 * k, 100 * k, 25 * k});
    priceLable_->setFont(ui::Font::systemFont(16));
    priceLable_->setTextAlignment(ui::TextAlignment::Left);
    priceLable_->setTextColor(spikeCellRed());
    priceLable_->setText("¥: ");
    priceLable_->setAccessibilityIdentifier("priceLable");
    content->addSubview(priceLable_);

    discountPrice_ = ui::Label::create({127 * k, 92.5 * k, 50 * k, 20 * k});
    discountPrice_->setFont(ui::Font::systemFont(13));
    discountPrice_->setTextAlignment(ui::TextAlignment::Center);
    discountPrice_->setTextColor(ui::Color::gray());
    discountPrice_->setText("¥: ");
    discountPrice_->setAccessibilityIdentifier("discountPrice");
    content->addSubview(discountPrice_);
    // The label's middle is 92.5k + 10k = 102.5k; starting half a point higher centres the 1-point
    // line on it. It follows the label in the view order so that it draws over the price.
    auto strike = ui::View::create({127 * k, 102.5 * k - 0.5, 50 * k, 1});
    strike->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134).withAlpha(0.5));
    content->addSubview(strike);

    // The right edge is at W - 10k, and the bottom at 84.5k + 28k = 112.5k, level with the
    // picture's bottom.
    spikeBtn_ = ui::Button::create(ui::ButtonType::Custom, {W - 115 * k, 84.5 * k, 105 * k, 28 * k});
    spikeBtn_->setBackgroundColor(spikeCellRed());
    spikeBtn_->setCornerRadius(4);
    spikeBtn_->setTitle(kRunningTitle, ui::ControlState::Normal);
    spikeBtn_->setTitleColor(ui::Color::white(), ui::ControlState::Normal);
    spikeBtn_->titleLabel()->setFont(ui::Font::systemFont(10));
    spikeBtn_->setAccessibilityIdentifier("spikeBtn");
    content->addSubview(spikeBtn_);

    progressBar_ = spikeProgressBar::create();
    const ui::Rect button = spikeBtn_->frame();
    const ui::Size bar = progressBar_->frame().size;
    // Centres the bar above the button. The bar keeps the size it was created with, so only its
    // position depends on k.
    progressBar_->setFrame({button.origin.x + (button.size.width - bar.width) / 2, 62.5 * k, bar.width, bar.height});
    content->addSubview(progressBar_);

    // Occupies the last point of a row 125k high; a different row height in the table would put
    // the line out of place.
    auto line = ui::View::create({15, 125 * k - 1, W - 30, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(209, 210, 211));
    content->addSubview(line);
}

std::string SpikeListCell::getFormateDate(const base::Json& milliseconds) {
    // Drops the part below a second: 1500 ms gives 1.5 and then 1. Dividing as a double and
    // truncating rounds towards zero for negative stamps too.
    const double seconds = std::trunc(static_cast<double>(base::integerValue(milliseconds)) / 1000);
    const auto formatter = base::DateFormatter::make("MM月dd日 HH:mm");
    // Without a formatter the result is an empty text.
    return formatter ? formatter->string(seconds) : "";
}

// Sets every changing part on each call, because a reused row still shows its previous item.
void SpikeListCell::loadSpikeCellData(const base::Json& item) {
    initUI();
    priceLable_->setText(homereply::priceText(homereply::member(&item, "spike_price")));
    discountPrice_->setText(homereply::priceText(homereply::member(&item, "price")));
    productImageV_->setImageWithURL(homereply::text(homereply::member(&item, "product_image")).value_or(""),
                                    ui::Image::named("placeholder"));
    productTittle_->setText(homereply::text(homereply::member(&item, "product_tittle")).value_or(""));
    progressBar_->setSpikeProgressData(item);

    // The grey look with touches off, shared by the not-started and sold-out states; each of them
    // sets its own title.
    const auto inactive = [this] {
        spikeBtn_->setBackgroundColor(ui::Color::fromRGB255(209, 210, 211));
        spikeBtn_->setTitleColor(ui::Color::fromRGB255(134, 135, 136), ui::ControlState::Normal);
        spikeBtn_->setUserInteractionEnabled(false);
    };
    if (spikeCellInteger(item, "is_start") == 0) {
        const base::Json* start = homereply::member(&item, "start_time");
        // The button names the start, for example "03月05日 10:00开始".
        spikeBtn_->setTitle(getFormateDate(start ? *start : base::Json(0)) + "开始", ui::ControlState::Normal);
        inactive();
    } else {
        // Restores colours, title and touches in full, since the row may have been left grey and
        // disabled by an earlier item.
        spikeBtn_->setBackgroundColor(spikeCellRed());
        spikeBtn_->setCornerRadius(4);
        spikeBtn_->setTitleColor(ui::Color::white(), ui::ControlState::Normal);
        spikeBtn_->setTitle(kRunningTitle, ui::ControlState::Normal);
        spikeBtn_->setUserInteractionEnabled(true);
    }
    // Sold out wins over both states.
    if (spikeCellInteger(item, "surplus_count") == 0) {
        spikeBtn_->setTitle(kSoldOutTitle, ui::ControlState::Normal);
        inactive();
    }
}
