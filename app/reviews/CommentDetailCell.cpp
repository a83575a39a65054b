/*
 * Shows one review in full, with its photos in a small collection view for which the cell itself
 * is data source and delegate. loadDataWith works out the height, fills the labels, stores the
 * addresses in dataArr and reloads the grid, which then calls back into numberOfItems and
 * cellForItem. The static height method uses the same sums, so a table can size a row without
 * having a cell. The empty face is switched by its own two methods; loadDataWith does not hide it.
 */
#include "app/reviews/CommentDetailCell.h"

#include <nlohmann/json.hpp>

#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/ReviewReplyValues.h"
#include "app/reviews/StartLevelView.h"
#include "app/reviews/commentImageCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

double commentDetailWidth() { return ui::Screen::main().size().width; }

// The grid's height for a review: none without the key, one row of photos for one to three, two rows for more.
double photoGridHeight(const base::Json& review, std::size_t count) {
    // Zero also covers a key that is there but yields no addresses.
    if (!reviewreply::member(review, "image_urls") || count == 0) return 0;
    const double side = CommentDetailCell::photoSide();
    // On a 320 screen a photo is 90 wide, so one to three photos give 120 and four or more give
    // 220. The height stops growing at two rows; further photos are reached by scrolling sideways.
    return count <= 3 ? side + 30 : 2 * side + 30 + 10;
}

} // namespace

CommentDetailCell::CommentDetailCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

// Cells should be made here: initUI calls shared_from_this, which works only once a shared_ptr
// owns the object, so the constructor could not do this step.
std::shared_ptr<CommentDetailCell> CommentDetailCell::create(ui::TableViewCellStyle style,
                                                             std::string reuseIdentifier) {
    auto cell = std::make_shared<CommentDetailCell>(style, std::move(reuseIdentifier));
    cell->initUI();
    return cell;
}

// The 50 is two side margins of 15 and two gaps of 10, so three photos fill a row exactly: (320 -
// 50) / 3 = 90.
double CommentDetailCell::photoSide() { return (commentDetailWidth() - 50) / 3; }

std::vector<std::string> CommentDetailCell::photoUrls(const base::Json& review) {
    return reviewreply::texts(reviewreply::member(review, "image_urls"));
}

// Must stay in step with loadDataWith, which takes the cell's own height from here; both count the
// photos through photoUrls.
double CommentDetailCell::CommentDetailCellHeightWithDict(const base::Json& review) {
    return kBaseHeight + photoGridHeight(review, photoUrls(review).size());
}

void CommentDetailCell::initUI() {
    if (bgView) return; // built once
    const double W = commentDetailWidth();
    const double s = W / 320;
    setFrame({0, 0, W, 200});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::fromRGB255(249, 249, 250));
    contentView()->setBackgroundColor(ui::Color::fromRGB255(249, 249, 250));
    const auto dark = ui::Color::fromRGB255(56, 49, 49);

    // Ten shorter than the cell, so the grey background shows as a gap under each review.
    // loadDataWith keeps the same difference.
    bgView = ui::View::create({0, 0, W, 190});
    bgView->setBackgroundColor(ui::Color::white());
    bgView->setAccessibilityIdentifier("bgView");
    contentView()->addSubview(bgView);

    userHeadImage = ui::ImageView::create({15, 10, 33, 33});
    userHeadImage->setCornerRadius(33.0 / 2);
    userHeadImage->setClipsToBounds(true);
    userHeadImage->setAccessibilityIdentifier("userHeadImage");
    bgView->addSubview(userHeadImage);
    userName = ui::Label::create({userHeadImage->frame().maxX() + 9, 10, 90 * s, 33});
    userName->setFont(ui::Font::systemFont(14));
    userName->setTextColor(dark);
    userName->setAccessibilityIdentifier("userName");
    bgView->addSubview(userName);
    commentTime = ui::Label::create({W / 2 - 15, 10, W / 2, 33});
    commentTime->setFont(ui::Font::systemFont(13));
    commentTime->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    commentTime->setTextAlignment(ui::TextAlignment::Center);
    commentTime->setText("2015-03-21");
    commentTime->setAccessibilityIdentifier("commentTime");
    bgView->addSubview(commentTime);
    auto line = ui::View::create({10, 52, W - 20, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    bgView->addSubview(line);

    rateView = StartLevelView::create();
    auto starFrame = rateView->frame();
    // Only the origin is set, as the star view has its own size. The stars start right under the
    // line, at 53.
    starFrame.origin = {15, line->frame().maxY()};
    rateView->setFrame(starFrame);
    rateView->startLevelEnable(false);
    rateView->setStartLevelCount(5);
    rateView->setAccessibilityIdentifier("rateView");
    bgView->addSubview(rateView);

    productname = ui::Label::create({15, 87, W - 30, 50});
    productname->setFont(ui::Font::systemFont(14));
    productname->setTextColor(dark);
    productname->setNumberOfLines(0);
    productname->setAccessibilityIdentifier("productname");
    bgView->addSubview(productname);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // A sideways-scrolling flow layout fills each column downwards before starting the next, so
    // the height given to the grid decides whether there are one or two rows.
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(10);
    layout->setMinimumInteritemSpacing(10);
    layout->setItemSize({photoSide(), photoSide()});
    // The height of 120 is provisional; loadDataWith sets the real one for each review.
    orderImages = ui::CollectionView::create({15, productname->frame().maxY(), W - 30, 120}, layout);
    orderImages->setBackgroundColor(ui::Color::white());
    orderImages->setShowsHorizontalScrollIndicator(false);
    orderImages->setShowsVerticalScrollIndicator(false);
    orderImages->setAccessibilityIdentifier("orderImages");
    // The registration has to precede the first dequeue, which asks for this identifier.
    orderImages->registerCell(kPhotoReuseIdentifier, [](const std::string&) { return std::make_shared<commentImageCell>(); });
    // The cell owns the grid, so the grid gets weak references back; strong ones would form a
    // cycle and neither would be freed.
    auto self = std::dynamic_pointer_cast<CommentDetailCell>(shared_from_this());
    orderImages->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    orderImages->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    bgView->addSubview(orderImages);

    // This size is only a start, since layoutSubviews fits the face to the row. Being added after
    // bgView, it covers the review when shown.
    noneStyleView = KVRNoneStyleView::create({0, 0, W, ui::Screen::main().size().height - 44 - 20});
    noneStyleView->setHidden(true);
    contentView()->addSubview(noneStyleView);
}

// The views are reused from review to review, so each value is set anew, and the frames are
// recomputed because the photo count changes the height.
void CommentDetailCell::loadDataWith(const base::Json& review) {
    initUI();
    const double W = commentDetailWidth();
    const double height = CommentDetailCellHeightWithDict(review);
    setFrame({frame().x(), frame().y(), W, height});
    bgView->setFrame({0, 0, W, height - 10});

    auto placeholder = ui::Image::named("share_product_default_image.png");
    const std::string avatar = reviewreply::text(review, "user_headImage");
    if (avatar.empty()) userHeadImage->setImage(placeholder);
    else userHeadImage->setImageWithURL(avatar, placeholder);
    userName->setText(reviewreply::text(review, "user_name"));
    commentTime->setText(reviewreply::timeText(review, "comment_createtime"));
    rateView->setStartLevelCount(reviewreply::rating(review, "rate"));
    // The label called productname carries the review's text, not a product's name.
    productname->setText(reviewreply::text(review, "comment_content"));

    // The addresses must be in place before reloadData, because the grid's callbacks read dataArr.
    dataArr = photoUrls(review);
    const double gridHeight = photoGridHeight(review, dataArr.size());
    // Hidden only when no "image_urls" is found; an empty list leaves the grid unhidden but with
    // height 0.
    orderImages->setHidden(!reviewreply::member(review, "image_urls"));
    orderImages->setFrame({15, productname->frame().maxY(), W - 30, gridHeight});
    orderImages->reloadData();
}

// Covers the review without clearing it and asks for a layout pass, in which the face takes the
// row's current size.
void CommentDetailCell::loadDataLessStyle() {
    initUI();
    noneStyleView->setHidden(false);
    setNeedsLayout();
}

void CommentDetailCell::loadDataLessStyleHidden() {
    initUI();
    noneStyleView->setHidden(true);
}

void CommentDetailCell::layoutSubviews() {
    // The base class lays out first, so the bounds copied below are the current ones.
    ui::TableViewCell::layoutSubviews();
    // The empty face fills the row, whatever height its table gives it.
    if (noneStyleView) noneStyleView->setFrame(contentView()->bounds());
}

int CommentDetailCell::numberOfItems(ui::CollectionView&, int) {
    // At most 1000 photos are offered: 1200 addresses give 1000 items. The limit also keeps the
    // cast to int in range.
    return static_cast<int>(std::min<std::size_t>(dataArr.size(), 1000));
}

std::shared_ptr<ui::CollectionViewCell> CommentDetailCell::cellForItem(ui::CollectionView& collectionView,
                                                                       const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<commentImageCell>(
        collectionView.dequeueReusableCell(kPhotoReuseIdentifier, indexPath));
    // Reached when the dequeued cell is missing or of another type; the grid still gets a usable
    // cell.
    if (!cell) cell = std::make_shared<commentImageCell>();
    const auto item = static_cast<std::size_t>(indexPath.item());
    // An index past the end loads an empty address instead of reading outside dataArr.
    cell->loadUrl(item < dataArr.size() ? dataArr[item] : std::string());
    return cell;
}
