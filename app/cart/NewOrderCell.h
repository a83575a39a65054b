#pragma once

#include <memory>
#include <string>

#include "app/cart/NewOrderCellDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

class KVROrder;

// The card of one order in the all-orders list: number and state on top, the first item's picture, name and
// lens, the total, the creation time, an action button that follows the state and "联系客服".
class NewOrderCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "NewOrderCell";
    static constexpr const char* kServiceTitle = "联系客服";

    explicit NewOrderCell(std::string reuseIdentifier = kReuseIdentifier);
    static std::shared_ptr<NewOrderCell> create();
    std::string typeName() const override { return "NewOrderCell"; }

    // The card's height for the screen width.
    static double rowHeight();

    // The state's row text and action title; nothing for a code the card does not name.
    struct StateLook {
        std::string stateText;
        std::string actionTitle;
    };
    static std::optional<StateLook> stateLook(std::int64_t status, std::int64_t firstCommentStatus);

    // Fills the card. An order without items shows only the dark overlay.
    void setOrder(const std::shared_ptr<KVROrder>& order);
    std::shared_ptr<KVROrder> order() const { return order_.lock(); }
    void setDelegate(std::weak_ptr<NewOrderCellDelegate> delegate) { delegate_ = std::move(delegate); }

    void correctAction();
    void callService();
    void merchandiseButtonClicked();

    std::shared_ptr<ui::Label> orderIDLable;
    std::shared_ptr<ui::Label> statusLabel;
    std::shared_ptr<ui::View> lineView0;
    std::shared_ptr<ui::View> lineView;
    std::shared_ptr<ui::ScrollView> imageScrollView;
    std::shared_ptr<ui::ImageView> pictureView;
    std::shared_ptr<ui::Button> pictureButton;
    std::shared_ptr<ui::Label> glassDetailLabel;
    std::shared_ptr<ui::Label> priceLabel;
    std::shared_ptr<ui::Label> createTimeLabel;
    std::shared_ptr<ui::Button> button1;
    std::shared_ptr<ui::Button> button2;
    std::shared_ptr<ui::View> bgView;

private:
    void setInit();
    std::weak_ptr<KVROrder> order_;
    std::weak_ptr<NewOrderCellDelegate> delegate_;
};
