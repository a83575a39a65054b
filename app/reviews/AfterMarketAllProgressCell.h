#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class KVRImageStripView;
class KVRNoneStyleView;

// An after-sales application of the centre's second page: its service number with "联系客服", the product, two
// pictures, the state and the request time, "查看进度" and, while the shop waits for the returned goods (state
// 10), "上传物流单号".
class AfterMarketAllProgressCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "AfterMarketAllProgressRow";
    static constexpr double kRowHeight = 278;
    static constexpr long long kAwaitingReturnState = 10;

    AfterMarketAllProgressCell();
    static std::shared_ptr<AfterMarketAllProgressCell> create();
    std::string typeName() const override { return "AfterMarketAllProgressCell"; }

    void initUI();
    void loadCellData(const base::Json& application);
    // Shows "上传物流单号" only for state 10.
    void uploadTrackingNoBtnStyle(long long state);
    void loadNoneStyle();
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> orderNo;
    std::shared_ptr<ui::Label> productname;
    std::shared_ptr<ui::Label> orderState;
    std::shared_ptr<ui::Label> orderCreatTime;
    std::shared_ptr<KVRImageStripView> orderImages;
    base::Json data = base::Json::object();
    std::shared_ptr<ui::Button> progressBtn;
    std::shared_ptr<ui::Button> uploadTrackingNoBtn;
    std::shared_ptr<ui::Button> serviceBtn;
    std::shared_ptr<KVRNoneStyleView> noneStyleView;

private:
    std::shared_ptr<ui::View> panel_;
};
