#include "app/reviews/KVRCommentItemCell.h"

#include <nlohmann/json.hpp>

#include "app/reviews/KVRImageStripView.h"
#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/OrderImageCell.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

KVRCommentItemCell::KVRCommentItemCell(std::string reuseIdentifier, double rowHeight)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)), rowHeight_(rowHeight) {}

void KVRCommentItemCell::initUI() {
    if (bgView) return;
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, rowHeight_});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::fromRGB255(249, 249, 250));
    contentView()->setBackgroundColor(ui::Color::fromRGB255(249, 249, 250));

    bgView = ui::View::create({0, 10, W, rowHeight_ - 10});
    bgView->setBackgroundColor(ui::Color::white());
    bgView->setAccessibilityIdentifier("bgView");
    contentView()->addSubview(bgView);
    productname = ui::Label::create({10, 0, W - 20, 50});
    productname->setFont(ui::Font::systemFont(13));
    productname->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    productname->setNumberOfLines(0);
    productname->setAccessibilityIdentifier("productname");
    bgView->addSubview(productname);
    orderImages = KVRImageStripView::create({10, 50, stripWidth(), OrderImageCell::kSide});
    bgView->addSubview(orderImages);

    const auto red = ui::Color::fromRGB255(221, 39, 39);
    serviceBtn = ui::Button::create(ui::ButtonType::Custom, serviceFrame());
    serviceBtn->setBorderWidth(1);
    serviceBtn->setBorderColor(red);
    serviceBtn->setCornerRadius(2);
    serviceBtn->setTitle(std::string(serviceTitle()));
    serviceBtn->setTitleColor(red);
    serviceBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    serviceBtn->setAccessibilityIdentifier("serviceBtn");
    bgView->addSubview(serviceBtn);
    addOwnViews();

    noneStyleView = KVRNoneStyleView::create({0, 0, W, rowHeight_});
    noneStyleView->setHidden(true);
    contentView()->addSubview(noneStyleView);
}

void KVRCommentItemCell::loadCellData(const base::Json& item) {
    initUI();
    noneStyleView->setHidden(true);
    bgView->setHidden(false);
    productname->setText(reviewreply::text(item, "product_name"));
    const base::Json* products = reviewreply::member(item, "products");
    dataArr = products && products->is_array() ? *products : base::Json::array();
    orderImages->loadUrls(reviewreply::texts(products));
}

void KVRCommentItemCell::loadNoneStyle() {
    initUI();
    bgView->setHidden(true);
    noneStyleView->setHidden(false);
    dataArr = base::Json::array();
    orderImages->loadUrls({});
    setNeedsLayout();
}

void KVRCommentItemCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The empty face fills the row, which is as high as its table.
    if (noneStyleView) noneStyleView->setFrame(contentView()->bounds());
}
