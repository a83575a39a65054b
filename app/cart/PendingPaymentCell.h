#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"

class KVRPendingPaymentListInfo;

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// One unpaid order of the pending-payment list: merchant, date, time left to pay, thumbnails and amount, with
// pay and share buttons. The buttons and thumbnails report the card's row through the three blocks.
class PendingPaymentCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "PendingPaymentCell";
    static constexpr double kHeight = 225;
    static constexpr double kThumbnailSize = 68;
    // Thumbnails shown on one card; the rest of a long order is in its detail.
    static constexpr std::size_t kMostThumbnails = 8;
    using IndexBlock = std::function<void(long long index)>;

    PendingPaymentCell();
    static std::shared_ptr<PendingPaymentCell> create();
    std::string typeName() const override { return "PendingPaymentCell"; }

    // `serverTime` in milliseconds since 1970, the reference for the time left.
    void setCellWithInfo(const KVRPendingPaymentListInfo& info, const std::string& serverTime, int row);
    void p_payButtonClickedWithBlock(IndexBlock block) { payBlock = std::move(block); }
    void p_shareButtonClickedWithBlock(IndexBlock block) { shareBlock = std::move(block); }
    void p_cellClickedWithBlock(IndexBlock block) { cellBlock = std::move(block); }
    void layoutSubviews() override;

    // The time-left text of a card: the countdown of the 24-hour window from `createTime` as of `serverTime`, or
    // "" when there is none to show.
    static std::string deadlineTextFor(const std::string& createTime, const std::string& serverTime);

    std::shared_ptr<ui::Label> merchantNameLabel;
    std::shared_ptr<ui::Label> orderStateLabel;
    std::shared_ptr<ui::Label> createTimeLabel;
    std::shared_ptr<ui::Label> deadlineLabel;
    std::shared_ptr<ui::Label> priceLabel;
    std::shared_ptr<ui::Button> payButton;
    std::shared_ptr<ui::Button> shareButton;
    std::vector<std::shared_ptr<ui::ImageView>> thumbnails;
    // The order's product dictionaries (objects only).
    std::vector<base::Json> products;
    IndexBlock payBlock;
    IndexBlock shareBlock;
    IndexBlock cellBlock;

private:
    int row_ = 0;
};
