#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

class KVRPendingPaymentListInfo;

namespace ui {
class Button;
class CollectionView;
class Label;
} // namespace ui

// One unpaid order of the pending-payment list: merchant, date, time left to pay, a grid of the goods' thumbnails
// and the amount, with pay and share buttons. The buttons and a tap on any thumbnail report the card's row (their
// tag) through the three blocks.
class PendingPaymentCell : public ui::CollectionViewCell,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kReuseIdentifier = "PendingPaymentCell";
    static constexpr double kHeight = 225;
    static constexpr double kThumbnailSize = 68;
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

    // The thumbnail grid: one ProductImageCell per product; a tap on any calls `cellBlock` with the grid's tag.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> referenceSizeForFooter(ui::CollectionView& collectionView, int section) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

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
    std::shared_ptr<ui::CollectionView> collectionView;
    // The order's product dictionaries (objects only).
    std::vector<base::Json> products;
    IndexBlock payBlock;
    IndexBlock shareBlock;
    IndexBlock cellBlock;

private:
    int row_ = 0;
};
