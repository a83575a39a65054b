/*
 * Shows one unpaid order as a card with a sideways-scrolling strip of product thumbnails. create()
 * builds the complete cell, setCellWithInfo() then copies an order into the labels, the product
 * list and the strip, and layoutSubviews() places the views. The cell is data source and delegate
 * of its own strip. Taps leave through three blocks with the row of the latest fill, which is why
 * the row and the strip's tag are set together.
 */
#include "app/cart/PendingPaymentCell.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVRPendingPaymentListInfo.h"
#include "app/cart/ProductImageCell.h"
#include "app/kit/DateHelp.h"
#include "app/kit/KVRMoney.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace {

// Made without a frame, since layoutSubviews() places the label once the card's width is known.
std::shared_ptr<ui::Label> pendingLabel(double size, const char* name) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    label->setAccessibilityIdentifier(name);
    return label;
}

std::shared_ptr<ui::Button> pendingButton(const std::string& title, const char* name) {
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 80, 30});
    button->setTitle(title);
    // The text must stay a valid hex colour, as the result is dereferenced at once.
    button->setTitleColor(*ui::Color::fromHex("#DD2727"));
    button->setBorderWidth(1);
    button->setBorderColor(*ui::Color::fromHex("#DD2727"));
    button->setCornerRadius(2);
    button->setAccessibilityIdentifier(name);
    return button;
}

} // namespace

// Leaves collectionView null: the strip needs weak references to this cell, which can be had only
// once a shared_ptr owns it, so create() adds the strip afterwards.
PendingPaymentCell::PendingPaymentCell() {
    contentView()->setBackgroundColor(ui::Color::white());
    merchantNameLabel = pendingLabel(14, "merchantNameLabel");
    orderStateLabel = pendingLabel(14, "orderStateLabel");
    orderStateLabel->setTextColor(*ui::Color::fromHex("#DD2727"));
    orderStateLabel->setTextAlignment(ui::TextAlignment::Right);
    createTimeLabel = pendingLabel(12, "createTimeLabel");
    deadlineLabel = pendingLabel(12, "deadlineLabel");
    deadlineLabel->setTextAlignment(ui::TextAlignment::Right);
    priceLabel = pendingLabel(15, "priceLabel");
    payButton = pendingButton("去支付", "payButton");
    shareButton = pendingButton("分享有礼", "shareButton");
    for (const auto& view : {merchantNameLabel, orderStateLabel, createTimeLabel, deadlineLabel, priceLabel}) {
        contentView()->addSubview(view);
    }
    contentView()->addSubview(payButton);
    contentView()->addSubview(shareButton);
    // The block and row_ are read at the time of the tap, so an action added once here stays right
    // when the cell is reused for another row.
    payButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) {
        if (payBlock) payBlock(row_);
    });
    shareButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) {
        if (shareBlock) shareBlock(row_);
    });
}

std::shared_ptr<PendingPaymentCell> PendingPaymentCell::create() {
    auto cell = std::make_shared<PendingPaymentCell>();
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(8);
    // The width stays 0 until layoutSubviews() sets it to the card's width less 30.
    cell->collectionView = ui::CollectionView::create({15, 65, 0, kThumbnailSize}, layout);
    cell->collectionView->setBackgroundColor(ui::Color::white());
    cell->collectionView->setShowsHorizontalScrollIndicator(false);
    cell->collectionView->setAccessibilityIdentifier("collectionView");
    cell->collectionView->registerCell(ProductImageCell::kReuseIdentifier,
                                       [](const std::string&) { return std::make_shared<ProductImageCell>(); });
    // The cell owns the strip, so the strip refers back to it weakly; strong references both ways
    // would keep the two alive for good.
    cell->collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(cell));
    cell->collectionView->setDelegate(
        std::weak_ptr<ui::CollectionViewDelegate>(std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(cell)));
    cell->contentView()->addSubview(cell->collectionView);
    return cell;
}

std::string PendingPaymentCell::deadlineTextFor(const std::string& createTime, const std::string& serverTime) {
    const std::string text = DateHelp::getFormateDateToCountdown(base::Json(createTime), base::Json(serverTime));
    // Length is counted in UTF-16 units, not bytes: a single Chinese character is 3 bytes in UTF-8
    // but one unit, and so counts as no countdown.
    return base::toUtf16(text).size() >= 2 ? text : "";
}

void PendingPaymentCell::setCellWithInfo(const KVRPendingPaymentListInfo& info, const std::string& serverTime,
                                         int row) {
    row_ = row;
    // Cleared first because cells are reused. Entries that are not objects are dropped, so item
    // numbers in the strip count the kept ones: of object, null, object two remain, as items 0 and
    // 1.
    products.clear();
    if (info.products && info.products->is_array()) {
        for (const auto& product : *info.products) {
            if (product.is_object()) products.push_back(product);
        }
    }
    merchantNameLabel->setText(info.merchant_name.value_or(""));
    if (info.order_state && *info.order_state == "0") orderStateLabel->setText("等待付款");
    createTimeLabel->setText(DateHelp::getFormateDate(base::Json(info.create_time.value_or(""))));
    deadlineLabel->setText(deadlineTextFor(info.create_time.value_or(""), serverTime));
    // One decimal as the card has always shown it, from the exact amount.
    const auto price = KVRMoney::fromText(info.order_price.value_or("")).value_or(KVRMoney());
    priceLabel->setText("￥" + price.oneDecimalText());
    payButton->setTag(row);
    shareButton->setTag(row);
    // The strip is null in a cell made by the constructor alone. Its tag has to follow the row
    // because didSelectItem() reports it, and the reload makes it ask for the new products.
    if (collectionView) {
        collectionView->setTag(row);
        collectionView->reloadData();
    }
    setNeedsLayout();
}

int PendingPaymentCell::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(products.size()); }

std::shared_ptr<ui::CollectionViewCell> PendingPaymentCell::cellForItem(ui::CollectionView& grid,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ProductImageCell>(
        grid.dequeueReusableCell(ProductImageCell::kReuseIdentifier, indexPath));
    const int item = indexPath.item();
    // An item outside the current products gets an unfilled cell instead of a read past the end.
    if (cell && item >= 0 && static_cast<std::size_t>(item) < products.size()) {
        cell->setCellWithDict(products[static_cast<std::size_t>(item)]);
    }
    return cell;
}

std::optional<ui::Size> PendingPaymentCell::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    return ui::Size{kThumbnailSize, kThumbnailSize};
}

std::optional<ui::Size> PendingPaymentCell::referenceSizeForFooter(ui::CollectionView&, int) {
    return ui::Size{0, 0};
}

void PendingPaymentCell::didSelectItem(ui::CollectionView& grid, const ui::IndexPath&) {
    // Which thumbnail was tapped does not matter; the strip's tag carries the card's row.
    if (cellBlock) cellBlock(grid.tag());
}

// Widths follow the card, heights are fixed: the strip spans 65 to 133, the price 150 to 175 and
// the buttons 185 to 215, which leaves 10 below them within kHeight. At a width of 375 the share
// button runs from 185 to 265 and the pay button from 280 to 360, so 15 lies between them and 15
// to the right. A taller thumbnail has to fit above the price.
void PendingPaymentCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    merchantNameLabel->setFrame({15, 10, width / 2 - 15, 20});
    orderStateLabel->setFrame({width / 2, 10, width / 2 - 15, 20});
    createTimeLabel->setFrame({15, 35, width / 2 - 15, 20});
    deadlineLabel->setFrame({width / 2, 35, width / 2 - 15, 20});
    if (collectionView) collectionView->setFrame({15, 65, width - 30, kThumbnailSize});
    priceLabel->setFrame({15, 150, width / 2, 25});
    shareButton->setFrame({width - 190, 185, 80, 30});
    payButton->setFrame({width - 95, 185, 80, 30});
}
