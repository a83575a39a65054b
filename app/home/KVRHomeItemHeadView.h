#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/View.h"

namespace ui {
class Image;
class ImageCarouselView;
}
class KVRHomeActivityView;
class KVRHomeAdView;

// The feed's table header: the banner carousel, the activity strip, the advertisement ticker and the fixed
// service strip, top to bottom. It takes the whole home reply; its height does not depend on the data.
class KVRHomeItemHeadView : public ui::View {
public:
    static constexpr const char* kServiceTitle = "Kelvora服务";
    static constexpr const char* kServicePromise = "30天无理由退货 镜片质保六个月";

    KVRHomeItemHeadView();
    static std::shared_ptr<KVRHomeItemHeadView> create();
    std::string typeName() const override { return "KVRHomeItemHeadView"; }

    // W / 2 + 80 + 5 + R + 5 + 30k + 5.
    static double headerHeight();

    // The carousel gets one picture per banner object (in reply order: the tap index addresses the same list,
    // `homereply::objects` of "banner"); the strip and the ticker their lists.
    void loadData(const base::Json& reply);

    const std::shared_ptr<ui::ImageCarouselView>& bannerView() const { return bannerView_; }
    const std::shared_ptr<KVRHomeActivityView>& activityView() const { return activityView_; }
    const std::shared_ptr<KVRHomeAdView>& adView() const { return adView_; }

private:
    void initUI();

    base::Json dict_ = base::Json::object();
    std::shared_ptr<ui::ImageCarouselView> bannerView_;
    // Shown while a banner's picture loads; without banners the carousel stays an empty grey band.
    std::shared_ptr<ui::Image> bannerPlaceholder_;
    std::shared_ptr<KVRHomeActivityView> activityView_;
    std::shared_ptr<KVRHomeAdView> adView_;
};
