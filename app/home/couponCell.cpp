/*
 * Lays out a coupon row from the card picture's size and the screen width, and turns a coupon's
 * JSON into the texts on it. create() runs initUI, which must have run before any load method,
 * since those use the views directly. loadSpikeCellData sets only the coupon's own texts; the
 * state text, the taken mark and the empty view belong to the three style methods. A reused cell
 * therefore needs both calls: one for the data and one for the style.
 */
#include "app/home/couponCell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/kit/KVRMoney.h"
#include "platform/base/DateFormatter.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

const ui::Color& couponRed() {
    static const ui::Color red = ui::Color::fromRGB255(248, 100, 101);
    return red;
}

// Gives null for a coupon that is no object, for an absent key and for a JSON null, so callers
// test one thing. The pointer leads into the coupon itself and is good only while that object
// lives unchanged.
const base::Json* couponMember(const base::Json& coupon, const char* key) {
    if (!coupon.is_object()) return nullptr;
    auto it = coupon.find(key);
    if (it == coupon.end() || it->is_null()) return nullptr;
    return &*it;
}

// Only a JSON string counts: a number under the key gives "" here, not its digits.
std::string couponText(const base::Json& coupon, const char* key) {
    const auto* value = couponMember(coupon, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Both rowHeight and initUI take the card's size from here, so the row and the card in it agree
// even when the picture cannot be loaded.
ui::Size couponCardSize() {
    if (auto picture = ui::Image::named("couponCellBg")) return picture->size();
    return {290, 90};
}

} // namespace

couponCell::couponCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<couponCell> couponCell::create(ui::TableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::make_shared<couponCell>(style, std::move(reuseIdentifier));
    cell->initUI();
    return cell;
}

// With the 290 by 90 fallback on a 320-point screen this is 90 + 16 + 33 = 139: 33 for the title,
// 90 for the card and 16 below it.
double couponCell::rowHeight(double W) { return couponCardSize().height + 16 * W / 320 + 33; }

void couponCell::initUI() {
    // A second call would otherwise add another set of views over the first.
    if (cardView_) return;
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    const double k = W / 320;
    const auto card = couponCardSize();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setFrame({0, 0, W, rowHeight(W)});

    cardView_ = ui::ImageView::create({(W - card.width) / 2, 33 * k, card.width, card.height});
    cardView_->setImage(ui::Image::named("couponCellBg"));
    cardView_->setUserInteractionEnabled(false);
    addSubview(cardView_);

    titleLable_ = ui::Label::create({cardView_->frame().minX(), 0, card.width, 33 * k});
    titleLable_->setFont(ui::Font::systemFont(14));
    titleLable_->setAccessibilityIdentifier("titleLable");
    addSubview(titleLable_);

    auto yuan = ui::Label::create();
    yuan->setText("¥");
    yuan->setFont(ui::Font::systemFont(18));
    // At least as wide as the sign at its size (the 9 points it was given cut it); the price follows it.
    yuan->setFrame({15 * k, card.height / 2 - 15 * k, std::max(9.0, yuan->sizeThatFits({0, 0}).width), 30 * k});
    yuan->setTextAlignment(ui::TextAlignment::Center);
    yuan->setTextColor(couponRed());
    cardView_->addSubview(yuan);

    // Starts where the sign ends, so the sign must have its final frame first. The bottom edge
    // lies 2 points below the sign's, and descLable_ uses the same edge, which keeps the two boxes
    // level although their heights differ.
    priceLable_ = ui::Label::create({yuan->frame().maxX(), yuan->frame().maxY() + 2 - 40 * k, 87, 40 * k});
    priceLable_->setFont(ui::Font::systemFont(32));
    priceLable_->setTextAlignment(ui::TextAlignment::Center);
    priceLable_->setTextColor(couponRed());
    priceLable_->setAccessibilityIdentifier("priceLable");
    cardView_->addSubview(priceLable_);

    // The description gets what is left between the price and the state column. With a 290-point
    // card, a scale of 1 and a 9-point sign, the price ends at 15 + 9 + 87 = 111, leaving 290 - 40
    // - 111 = 139. The floor of 0 keeps a narrow card from giving a negative width.
    const double descWidth = std::max(0.0, card.width - 40 * k - priceLable_->frame().maxX());
    descLable_ = ui::Label::create({priceLable_->frame().maxX(), yuan->frame().maxY() + 2 - 33 * k, descWidth, 33 * k});
    descLable_->setFont(ui::Font::systemFont(14));
    descLable_->setAccessibilityIdentifier("descLable");
    cardView_->addSubview(descLable_);

    stateLable_ = ui::Label::create({card.width - 40 * k, 0, 40 * k, 80 * k});
    stateLable_->setFont(ui::Font::systemFont(14));
    stateLable_->setTextAlignment(ui::TextAlignment::Center);
    // The state texts put one character on a line, up to four lines, so the label must not be held
    // to one.
    stateLable_->setNumberOfLines(0);
    stateLable_->setAccessibilityIdentifier("stateLable");
    cardView_->addSubview(stateLable_);

    workingLifeLable_ = ui::Label::create({15 * k, card.height - 25 * k, card.width - 80 * k, 25 * k});
    workingLifeLable_->setFont(ui::Font::systemFont(14));
    workingLifeLable_->setTextColor(ui::Color::white());
    workingLifeLable_->setAccessibilityIdentifier("workingLifeLable");
    cardView_->addSubview(workingLifeLable_);

    auto mark = ui::Image::named("couponCellSelect");
    const auto markSize = mark ? mark->size() : ui::Size{56, 56};
    // Centres the mark at 0.618 of the card's width: 179.22 on a 290-point card, so a 56-point
    // mark starts at 151.22.
    couponCellSelectV_ = ui::ImageView::create({0.618 * card.width - markSize.width / 2, 0, markSize.width, markSize.height});
    couponCellSelectV_->setImage(mark);
    couponCellSelectV_->setHidden(true);
    couponCellSelectV_->setAccessibilityIdentifier("couponCellSelectV");
    cardView_->addSubview(couponCellSelectV_);

    auto line = ui::View::create({15, rowHeight(W) - 1, W - 30, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(209, 210, 211));
    addSubview(line);

    // Sized from the screen, not the row: 504 points at a height of 568, against 139 for a coupon
    // row. rowHeight therefore does not describe the empty state.
    noneStyleView_ = ui::View::create({0, 0, W, H - 64});
    noneStyleView_->setBackgroundColor(ui::Color::white());
    noneStyleView_->setHidden(true);
    noneStyleView_->setAccessibilityIdentifier("noneStyleView");
    auto emptyText = ui::Label::create({0, (H - 64 - 44) / 2, W, 44});
    emptyText->setText(kEmptyText);
    emptyText->setFont(ui::Font::systemFont(14));
    emptyText->setTextAlignment(ui::TextAlignment::Center);
    emptyText->setTextColor(ui::Color::fromRGB255(209, 210, 211));
    noneStyleView_->addSubview(emptyText);
    auto emptyPicture = ui::Image::named("couponNone");
    const auto emptySize = emptyPicture ? emptyPicture->size() : ui::Size{80, 80};
    auto emptyImage = ui::ImageView::create(
        {(W - emptySize.width) / 2, emptyText->frame().minY() - 25 * k - emptySize.height, emptySize.width, emptySize.height});
    emptyImage->setImage(emptyPicture);
    noneStyleView_->addSubview(emptyImage);
    addSubview(noneStyleView_);
}

std::string couponCell::priceText(const base::Json& coupon) {
    const auto* price = couponMember(coupon, "price");
    if (!price) return "";
    const auto amount = KVRMoney::fromJson(*price);
    return amount ? amount->oneDecimalText() : std::string();
}

// The range is checked before each conversion: an unsigned value above the signed maximum would
// turn negative, and casting a double outside the 64-bit range is undefined. The bound 9e18 lies
// just under that limit of about 9.22e18. A float within it loses its fraction; a string or any
// other type gives "".
std::string couponCell::getFormateDate(const base::Json& milliseconds) {
    std::int64_t ms = 0;
    if (milliseconds.is_number_integer() || milliseconds.is_number_unsigned()) {
        if (milliseconds.is_number_unsigned() &&
            milliseconds.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return "";
        }
        ms = milliseconds.get<std::int64_t>();
    } else if (milliseconds.is_number_float() && std::isfinite(milliseconds.get<double>()) &&
               std::fabs(milliseconds.get<double>()) < 9e18) {
        ms = static_cast<std::int64_t>(milliseconds.get<double>());
    } else {
        return "";
    }
    // Whole seconds: the milliseconds are dropped before the day is taken.
    return base::formatDate(static_cast<double>(ms / 1000), "yyyy.MM.dd");
}

// The dash stays when a date is missing, so a coupon with only an end reads "-yyyy.MM.dd" and one
// with neither reads "-".
std::string couponCell::workingLifeText(const base::Json& coupon) {
    const auto* start = couponMember(coupon, "start_time");
    const auto* end = couponMember(coupon, "end_time");
    return (start ? getFormateDate(*start) : std::string()) + "-" + (end ? getFormateDate(*end) : std::string());
}

// Each label is set even when its field is absent, which clears the text of the coupon the cell
// showed before.
void couponCell::loadSpikeCellData(const base::Json& coupon) {
    titleLable_->setText(couponText(coupon, "title"));
    priceLable_->setText(priceText(coupon));
    descLable_->setText(couponText(coupon, "desc"));
    workingLifeLable_->setText(workingLifeText(coupon));
}

// Hiding the empty view matters for reuse: a cell that last showed the empty state would still
// cover the coupon.
void couponCell::loadUnSelectStyle() {
    noneStyleView_->setHidden(true);
    couponCellSelectV_->setHidden(true);
    stateLable_->setText(kNotTakenText);
}

void couponCell::loadSelectStyle() {
    noneStyleView_->setHidden(true);
    couponCellSelectV_->setHidden(false);
    stateLable_->setText(kTakenText);
}

// The card and title stay in place with their old contents; the view's opaque white background
// hides them once it is in front.
void couponCell::loadNoneStyle() {
    noneStyleView_->setHidden(false);
    bringSubviewToFront(noneStyleView_);
}
