#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

class KVRCustomBtn;

// The bar at the bottom of both product pages: customer-service chat and telephone on the left (38.2 % of the
// width), add to cart and buy now on the right. Out of stock, the two buying buttons turn grey and stop taking
// touches; the service buttons always work. The page attaches the actions.
class DetailBottomView : public ui::View {
public:
    static constexpr double kHeight = 49;
    static constexpr double kActionButtonHeight = 34;
    static constexpr double kActionFontSize = 14;

    // W × 49, white, in the normal style.
    DetailBottomView();
    static std::shared_ptr<DetailBottomView> create();
    std::string typeName() const override { return "DetailBottomView"; }

    // Grey, untouchable buying buttons; their titles stay.
    void setStocklessBottomViewStyle();
    // The buying buttons take touches again in their red outlined and filled looks.
    void setStockBottomViewStyle();

    const std::shared_ptr<KVRCustomBtn>& IMServiceBtn() const { return IMServiceBtn_; }
    const std::shared_ptr<KVRCustomBtn>& callServiceBtn() const { return callServiceBtn_; }
    const std::shared_ptr<KVRCustomBtn>& addCartBtn() const { return addCartBtn_; }
    const std::shared_ptr<KVRCustomBtn>& buyNowBtn() const { return buyNowBtn_; }

private:
    void initUI();
    ui::Size actionButtonSize() const;

    std::shared_ptr<KVRCustomBtn> IMServiceBtn_;
    std::shared_ptr<KVRCustomBtn> callServiceBtn_;
    std::shared_ptr<KVRCustomBtn> addCartBtn_;
    std::shared_ptr<KVRCustomBtn> buyNowBtn_;
};
