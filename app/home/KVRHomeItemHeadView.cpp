/*
 * Stacks the header's blocks at offsets computed from the screen width, then fills them from a
 * reply. The positions in initUI() and the sum in headerHeight() are written out separately, so a
 * change to a block's height or gap has to be made in both. create() builds the subviews, and
 * loadData() needs them to exist. The reply is copied into dict_ first, and the subviews are fed
 * from that copy.
 */
#include "app/home/KVRHomeItemHeadView.h"

#include "app/home/HomeReplyValues.h"
#include "app/home/KVRHomeActivityView.h"
#include "app/home/KVRHomeAdView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCarouselView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

KVRHomeItemHeadView::KVRHomeItemHeadView() : ui::View({0, 0, ui::Screen::main().size().width, headerHeight()}) {}

std::shared_ptr<KVRHomeItemHeadView> KVRHomeItemHeadView::create() {
    auto header = std::make_shared<KVRHomeItemHeadView>();
    header->initUI();
    return header;
}

// With W = 320 and a ticker row of height R this is 160 + 80 + 5 + R + 5 + 30 + 5 = 285 + R; the
// last 5 is a gap below the service strip.
double KVRHomeItemHeadView::headerHeight() {
    const double W = ui::Screen::main().size().width;
    return W / 2 + KVRHomeActivityView::kHeight + 5 + KVRHomeAdView::rowHeight() + 5 + W / 320.0 * 30 + 5;
}

void KVRHomeItemHeadView::initUI() {
    const double W = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));

    bannerView_ = ui::ImageCarouselView::create({0, 0, W, W / 2});
    bannerView_->setBackgroundColor(ui::Color::gray());
    bannerPlaceholder_ = ui::Image::named("share_product_default_image.png");
    bannerView_->setPageDotSize({4, 4});
    bannerView_->setCurrentPageDotColor(ui::Color::fromRGB255(253, 98, 98));
    bannerView_->setAutoScrollTimeInterval(3);
    bannerView_->setAutoScroll(true);
    bannerView_->setAccessibilityIdentifier("bannerView");
    addSubview(bannerView_);

    activityView_ = KVRHomeActivityView::create();
    activityView_->setFrame({0, W / 2, W, KVRHomeActivityView::kHeight});
    addSubview(activityView_);

    const double adTop = W / 2 + KVRHomeActivityView::kHeight + 5;
    adView_ = KVRHomeAdView::create();
    adView_->setFrame({0, adTop, W, KVRHomeAdView::rowHeight()});
    addSubview(adView_);

    const double stripHeight = W / 320.0 * 30;
    auto strip = ui::View::create({0, adTop + KVRHomeAdView::rowHeight() + 5, W, stripHeight});
    strip->setBackgroundColor(ui::Color::white());
    auto iconImage = ui::Image::named("homeService");
    // If the icon cannot be loaded its size counts as zero, which avoids a null dereference and
    // lets the title slide left to x = 15.
    const ui::Size iconSize = iconImage ? iconImage->size() : ui::Size{0, 0};
    auto icon = ui::ImageView::create(iconImage);
    icon->setFrame({10, (stripHeight - iconSize.height) / 2, iconSize.width, iconSize.height});
    strip->addSubview(icon);
    auto title = ui::Label::create({10 + iconSize.width + 5, 0, 80, stripHeight});
    title->setText(kServiceTitle);
    title->setFont(ui::Font::systemFont(12));
    strip->addSubview(title);
    const double titleRight = 10 + iconSize.width + 5 + 80;
    // The promise takes what the title leaves, less a margin of 10: with an icon 20 wide and W =
    // 320, titleRight is 115 and the label is 195 wide.
    auto promise = ui::Label::create({titleRight, 0, W - titleRight - 10, stripHeight});
    promise->setText(kServicePromise);
    promise->setFont(ui::Font::systemFont(12));
    promise->setTextAlignment(ui::TextAlignment::Right);
    strip->addSubview(promise);
    addSubview(strip);
}

void KVRHomeItemHeadView::loadData(const base::Json& reply) {
    // A reply that is not an object is stored as an empty one, so the old banners are cleared
    // instead of staying up. The pointers passed on below point into dict_, not into the caller's
    // reply.
    dict_ = reply.is_object() ? reply : base::Json::object();
    std::vector<std::string> urls;
    for (const auto& banner : homereply::objects(homereply::member(&dict_, "banner"))) {
        // A banner without a picture keeps its place so the tap index still addresses it.
        urls.push_back(homereply::text(homereply::member(&banner, "image_url")).value_or(""));
    }
    bannerView_->setPlaceholderImage(urls.empty() ? nullptr : bannerPlaceholder_);
    bannerView_->setImageURLs(std::move(urls));
    activityView_->loadData(homereply::member(&dict_, "activity"));
    adView_->loadData(homereply::member(&dict_, "ad"));
}
