/*
 * Builds a table row with two faces, a card for an order item and an empty-list view, and switches
 * between them. Both load methods call initUI first, so the views are built on first use, and then
 * hide one face and show the other, which lets a reused row change kind. The row kinds supply
 * their sizes, button and extra views through virtual methods that initUI calls.
 */
#include "app/reviews/KVRCommentItemCell.h"

#include <nlohmann/json.hpp>

#include "app/reviews/KVRImageStripView.h"
#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/OrderImageCell.h"
#include "app/reviews/ReviewReplyValues.h"
#include "app/reviews/ReviewViewParts.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

// Stores the height but builds nothing: initUI calls pure virtual methods, which cannot reach the
// derived class while this constructor runs.
KVRCommentItemCell::KVRCommentItemCell(std::string reuseIdentifier, double rowHeight)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)), rowHeight_(rowHeight) {}

void KVRCommentItemCell::initUI() {
    // bgView marks a built row, so repeated loads do not add a second set of views.
    if (bgView) return;
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, rowHeight_});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(reviewparts::pageGrey());
    contentView()->setBackgroundColor(reviewparts::pageGrey());

    bgView = ui::View::create({0, 10, W, rowHeight_ - 10});
    bgView->setBackgroundColor(ui::Color::white());
    bgView->setAccessibilityIdentifier("bgView");
    contentView()->addSubview(bgView);
    productname = reviewparts::label({10, 0, W - 20, 50}, 13, reviewparts::dark(), "productname");
    productname->setNumberOfLines(0);
    bgView->addSubview(productname);
    orderImages = KVRImageStripView::create({10, 50, stripWidth(), OrderImageCell::kSide});
    bgView->addSubview(orderImages);

    serviceBtn = reviewparts::outlinedButton(serviceFrame(), serviceTitle(), reviewparts::red(), "serviceBtn");
    bgView->addSubview(serviceBtn);
    // The row kind's views come after the shared ones, so they may rely on them, and before
    // noneStyleView, which lies on top.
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
    // Anything but an array becomes an empty one, so a reused row does not keep the previous
    // item's pictures.
    dataArr = products && products->is_array() ? *products : base::Json::array();
    orderImages->loadUrls(reviewreply::texts(products));
}

// Clears the pictures as well as hiding the card, and asks for a layout so that layoutSubviews
// fits the empty face to the row.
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
