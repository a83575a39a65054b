/*
 * Builds the row for one paid order once, then refills it for whichever order the table hands
 * over. Both load methods run initUI first, so a bare cell gets its views on first use.
 * loadCellData hides the empty face, fills the two panels and passes canApply's answer to
 * serviceBtnStyle; loadNoneStyle instead lays the empty face over the panels. layoutSubviews keeps
 * that face at its own size.
 */
#include "app/reviews/AfterMarketAllProductCell.h"

#include <nlohmann/json.hpp>

#include "app/reviews/KVRImageStripView.h"
#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/OrderImageCell.h"
#include "app/reviews/ReviewReplyValues.h"
#include "app/reviews/ReviewViewParts.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

// The result points into the order itself, so it lives no longer than that JSON. It is nullptr
// when "items" is missing, no array or empty, or when its first entry is no object, so callers
// must test it.
const base::Json* firstOrderItem(const base::Json& order) {
    const base::Json* items = reviewreply::member(order, "items");
    if (!items || !items->is_array() || items->empty() || !(*items)[0].is_object()) return nullptr;
    return &(*items)[0];
}

} // namespace

AfterMarketAllProductCell::AfterMarketAllProductCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

// The constructor adds no views; this factory does, so the caller gets a row whose public parts
// are already set.
std::shared_ptr<AfterMarketAllProductCell> AfterMarketAllProductCell::create() {
    auto cell = std::make_shared<AfterMarketAllProductCell>();
    cell->initUI();
    return cell;
}

// The state is tested before the items: state 20 is refused at once, while state 30 or 40 goes on
// to the first item, whose "is_applied_service" must be 0. Later items have no say.
bool AfterMarketAllProductCell::canApply(const base::Json& order) {
    if (reviewreply::integer(order, "status") < kCompletedState) return false;
    // An order without items has nothing to apply for.
    const base::Json* first = firstOrderItem(order);
    return first && reviewreply::integer(*first, "is_applied_service") == 0;
}

void AfterMarketAllProductCell::initUI() {
    // topPanel_ is the first view made below and marks the row as built. Without this return every
    // load would stack a second set of views on the first.
    if (topPanel_) return;
    const double W = ui::Screen::main().size().width;
    const auto dark = reviewparts::dark();
    const auto grey = ui::Color::fromRGB255(134, 134, 134);
    setFrame({0, 0, W, kRowHeight});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(reviewparts::pageGrey());
    contentView()->setBackgroundColor(reviewparts::pageGrey());

    topPanel_ = ui::View::create({0, 0, W, 55});
    topPanel_->setBackgroundColor(ui::Color::white());
    contentView()->addSubview(topPanel_);
    orderNo = reviewparts::label({10, 10, 0.7 * W, 20}, 13, dark, "orderNo");
    topPanel_->addSubview(orderNo);
    auto timeTitle = reviewparts::label({10, 30, 70, 20}, 14, dark, nullptr);
    timeTitle->setText("订单时间：");
    topPanel_->addSubview(timeTitle);
    orderCreatTime = reviewparts::label({80, 30, W - 90, 20}, 14, grey, "orderCreatTime");
    topPanel_->addSubview(orderCreatTime);

    // Starting at 60 leaves a grey gap of 5 under the top panel, and ending at 214 leaves 15 of
    // the 229 row height as the gap to the next row.
    lowerPanel_ = ui::View::create({0, 60, W, 154});
    lowerPanel_->setBackgroundColor(ui::Color::white());
    contentView()->addSubview(lowerPanel_);
    productname = reviewparts::label({10, 10, W - 20, 50}, 13, dark, "productname");
    productname->setNumberOfLines(0);
    lowerPanel_->addSubview(productname);
    orderImages = KVRImageStripView::create({10, 60, 146, OrderImageCell::kSide});
    lowerPanel_->addSubview(orderImages);
    // The width grows with the screen: 80 at 320 points, 93.75 at 375. The height stays 30, so the
    // button's top is always 154 - 10 - 30 = 114 in the panel.
    const double buttonWidth = W / 320 * 80;
    serviceBtn = reviewparts::outlinedButton({W - 15 - buttonWidth, 154 - 10 - 30, buttonWidth, 30}, kServiceTitle,
                                             reviewparts::red(), "serviceBtn");
    lowerPanel_->addSubview(serviceBtn);
    // Along the panel's bottom, under the pictures.
    orderCount = reviewparts::label({10, orderImages->frame().maxY(), W / 2, 154 - orderImages->frame().maxY()}, 14, grey,
                                  "orderCount");
    lowerPanel_->addSubview(orderCount);

    // Added after both panels, so it covers them when it is unhidden.
    noneStyleView = KVRNoneStyleView::create({0, 0, W, KVRNoneStyleView::pageFaceHeight()});
    noneStyleView->setHidden(true);
    contentView()->addSubview(noneStyleView);
    // The button starts disabled and stays so until loadCellData has an order to judge.
    serviceBtnStyle(1);
}

void AfterMarketAllProductCell::loadCellData(const base::Json& order) {
    initUI();
    noneStyleView->setHidden(true);
    orderNo->setText("订单号：" + reviewreply::text(order, "order_no"));
    orderCreatTime->setText(reviewreply::timeText(order, "create_time"));
    orderCount->setText("数量：" + reviewreply::text(order, "total_count"));
    const base::Json items = reviewreply::objects(reviewreply::member(order, "items"));
    std::string names;
    for (const auto& item : items) names += reviewreply::text(item, "product_name");
    productname->setText(names);
    dataArr = items;
    // Both pictures are the first item's: the frame and its lens.
    const base::Json* first = firstOrderItem(order);
    // Two addresses are handed over in either case; without a usable first item both are empty
    // strings.
    orderImages->loadUrls({first ? reviewreply::text(*first, "thumbnail") : std::string(),
                           first ? reviewreply::text(*first, "lens_thumb_url") : std::string()});
    // The sense turns round here: canApply's true becomes 0, which serviceBtnStyle reads as "not
    // applied yet" and enables.
    serviceBtnStyle(canApply(order) ? 0 : 1);
}

void AfterMarketAllProductCell::serviceBtnStyle(long long applied) {
    const bool enabled = applied == 0;
    const auto colour = enabled ? reviewparts::red() : ui::Color::fromRGB255(134, 134, 134);
    serviceBtn->setEnabled(enabled);
    serviceBtn->setUserInteractionEnabled(enabled);
    serviceBtn->setTitleColor(colour, ui::ControlState::Normal);
    // Both states get the same colour, so the title follows this call and does not fall back to
    // another colour once the button is disabled.
    serviceBtn->setTitleColor(colour, ui::ControlState::Disabled);
    serviceBtn->setBackgroundColor(enabled ? ui::Color::white() : reviewparts::lineGrey());
    serviceBtn->setBorderColor(enabled ? reviewparts::red() : reviewparts::lineGrey());
}

// The labels and dataArr keep what the last order put there; they are merely covered. The layout
// request lets layoutSubviews size the face.
void AfterMarketAllProductCell::loadNoneStyle() {
    initUI();
    noneStyleView->setHidden(false);
    setNeedsLayout();
}

void AfterMarketAllProductCell::layoutSubviews() {
    // The base class goes first so that the content view's width read below is up to date. The
    // null test covers a layout pass on a cell whose initUI has not run.
    ui::TableViewCell::layoutSubviews();
    // The empty face keeps its own size, screen width by screen height less the bars, whatever the row's height:
    // its text sits at the middle of that face.
    if (noneStyleView) noneStyleView->setFrame({0, 0, contentView()->bounds().width(), KVRNoneStyleView::pageFaceHeight()});
}
