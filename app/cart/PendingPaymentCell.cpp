#include "app/cart/PendingPaymentCell.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVRPendingPaymentListInfo.h"
#include "app/kit/DateHelp.h"
#include "app/kit/KVRMoney.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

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
    button->setTitleColor(*ui::Color::fromHex("#DD2727"));
    button->setBorderWidth(1);
    button->setBorderColor(*ui::Color::fromHex("#DD2727"));
    button->setCornerRadius(2);
    button->setAccessibilityIdentifier(name);
    return button;
}

} // namespace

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
    payButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) {
        if (payBlock) payBlock(row_);
    });
    shareButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) {
        if (shareBlock) shareBlock(row_);
    });
}

std::shared_ptr<PendingPaymentCell> PendingPaymentCell::create() { return std::make_shared<PendingPaymentCell>(); }

std::string PendingPaymentCell::deadlineTextFor(const std::string& createTime, const std::string& serverTime) {
    const std::string text = DateHelp::getFormateDateToCountdown(base::Json(createTime), base::Json(serverTime));
    return base::toUtf16(text).size() >= 2 ? text : "";
}

void PendingPaymentCell::setCellWithInfo(const KVRPendingPaymentListInfo& info, const std::string& serverTime,
                                         int row) {
    row_ = row;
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

    for (const auto& thumbnail : thumbnails) thumbnail->removeFromSuperview();
    thumbnails.clear();
    for (std::size_t index = 0; index < products.size() && index < kMostThumbnails; ++index) {
        auto thumbnail = ui::ImageView::create();
        thumbnail->setAccessibilityIdentifier("productImage");
        thumbnail->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
        const auto& url = products[index].contains("url") && products[index]["url"].is_string()
                              ? products[index]["url"].get<std::string>()
                              : std::string();
        thumbnail->setImageWithURL(url, ui::Image::named("placeholder"));
        thumbnail->setUserInteractionEnabled(true);
        contentView()->addSubview(thumbnail);
        thumbnails.push_back(thumbnail);
    }
    setNeedsLayout();
}

void PendingPaymentCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    merchantNameLabel->setFrame({15, 10, width / 2 - 15, 20});
    orderStateLabel->setFrame({width / 2, 10, width / 2 - 15, 20});
    createTimeLabel->setFrame({15, 35, width / 2 - 15, 20});
    deadlineLabel->setFrame({width / 2, 35, width / 2 - 15, 20});
    for (std::size_t index = 0; index < thumbnails.size(); ++index) {
        thumbnails[index]->setFrame({15 + static_cast<double>(index) * (kThumbnailSize + 8), 65, kThumbnailSize,
                                     kThumbnailSize});
    }
    priceLabel->setFrame({15, 150, width / 2, 25});
    shareButton->setFrame({width - 190, 185, 80, 30});
    payButton->setFrame({width - 95, 185, 80, 30});
}
