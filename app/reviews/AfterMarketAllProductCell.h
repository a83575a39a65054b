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

// A paid order of the after-sales centre's first page: its number and time, the products' names, two pictures of
// its first item, the piece count and "申请售后" (apply), enabled only for a completed order (state 30 or later)
// whose first item has no application yet.
class AfterMarketAllProductCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "AfterMarketAllProduct";
    static constexpr double kRowHeight = 229;
    static constexpr const char* kServiceTitle = "申请售后";
    static constexpr long long kCompletedState = 30;

    AfterMarketAllProductCell();
    static std::shared_ptr<AfterMarketAllProductCell> create();
    std::string typeName() const override { return "AfterMarketAllProductCell"; }

    // Whether an order may be applied for: completed, and its first item without an application.
    static bool canApply(const base::Json& order);

    void initUI();
    void loadCellData(const base::Json& order);
    // Non-zero: the grey, untappable look; zero: the red, enabled one.
    void serviceBtnStyle(long long applied);
    void loadNoneStyle();
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> orderNo;
    std::shared_ptr<ui::Label> orderCreatTime;
    std::shared_ptr<ui::Label> productname;
    std::shared_ptr<ui::Label> orderCount;
    std::shared_ptr<KVRImageStripView> orderImages;
    base::Json dataArr = base::Json::array();
    std::shared_ptr<ui::Button> serviceBtn;
    std::shared_ptr<KVRNoneStyleView> noneStyleView;

private:
    std::shared_ptr<ui::View> topPanel_;
    std::shared_ptr<ui::View> lowerPanel_;
};
