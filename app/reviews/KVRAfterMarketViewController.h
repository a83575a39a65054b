#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/reviews/KVRAfterMarketLeftView.h"
#include "app/reviews/KVRAfterMarketRightView.h"
#include "app/reviews/KVRTwoListViewController.h"
#include "platform/base/Json.h"

class KVRAfterMarketScrollView;
class KVRAfterSalesProcessView;
class KVRAfterSalesUploadNoVIew;

// The after-sales centre ("售后服务中心"): the signed-in shopper's paid orders ("/order/paiedList"), each of which
// may open an application, and the applications filed ("/afterSales/list"), each with its progress popup, the
// return-waybill sheet while the goods are awaited, and a chat with the shop's service account that starts with the
// application's card. Both lists load again on every appearance. The user centre opens it as "Mine" /
// "KVRAfterMarketViewController".
class KVRAfterMarketViewController : public KVRTwoListViewController,
                                     public KVRAfterMarketLeftViewToComment,
                                     public KVRAfterMarketRightViewDelegate,
                                     public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Mine";
    static constexpr const char* kIdentifier = "KVRAfterMarketViewController";
    static constexpr const char* kTitle = "售后服务中心";
    static constexpr const char* kLeftTitleFormat = "所有商品(%zu)";
    static constexpr const char* kRightTitleFormat = "进度查询(%zu)";
    static constexpr const char* kServiceChatter = "9";
    static constexpr const char* kServiceTitle = "Kelvora";

    std::string typeName() const override { return "KVRAfterMarketViewController"; }

    std::shared_ptr<KVRAfterMarketScrollView> scrollView;
    std::shared_ptr<KVRAfterSalesProcessView> processView;
    std::shared_ptr<KVRAfterSalesUploadNoVIew> uploadNoView;

    // The chat card's dictionary of an application: "order_no", "create_time", "order_state", "imageUrl" and
    // "product_name"; a value the application lacks (absent or null) is left out, an empty text goes as "" (a
    // missing time reads 0).
    static base::Json afterSalesChatDict(const base::Json& application);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Both lists.
    void dataRefresh();
    void customerServiceAllProduct();
    void customerServiceAllProgress();
    void getServiceProgressDetailWith(const std::string& serviceNo);

    void leftToService(const base::Json& order) override;
    void toService(const base::Json& application) override;
    void toProcess(const base::Json& application) override;
    void toUploadTrackingNo(const base::Json& application) override;

protected:
    std::shared_ptr<ui::ScrollView> pageScroller() const override;

private:
    std::uint64_t productsTag_ = 0;
    std::uint64_t progressTag_ = 0;
    std::uint64_t detailTag_ = 0;
};
