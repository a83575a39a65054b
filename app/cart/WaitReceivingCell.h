#pragma once

#include <memory>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The card of one order awaiting receipt: merchant and state, the latest logistics line, the order time, the
// thumbnails, the amount paid, "联系客服" and the share-for-a-reward button; or the empty-list placeholder.
class WaitReceivingCell : public ui::TableViewCell,
                          public ui::CollectionViewDataSource,
                          public ui::CollectionViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "couponCell";
    static constexpr double kHeight = 265;

    explicit WaitReceivingCell(std::string reuseIdentifier = kReuseIdentifier);
    static std::shared_ptr<WaitReceivingCell> create();
    std::string typeName() const override { return "WaitReceivingCell"; }

    // The state texts the card and the chat card show: 20 "等待收货", 10 "商品出库", nothing otherwise.
    static std::optional<std::string> stateText(std::int64_t state);
    // The logistics line of an order: "order_logistics", else "scanner_address", else empty.
    static std::string logisticsLine(const base::Json& order);

    void initUI();
    void loadCellData(const base::Json& order);
    void loadNoneStyle();
    void prepareForReuse() override;
    // Wires a button of the card to the row it is filled for; undone when the cell is reused.
    void addRowAction(const std::shared_ptr<ui::Button>& button, std::function<void()> action);

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;

    std::shared_ptr<ui::View> card;
    std::shared_ptr<ui::Label> merchantName;
    std::shared_ptr<ui::Label> orderState;
    std::shared_ptr<ui::Label> orderPlace;
    std::shared_ptr<ui::Label> orderTime;
    std::shared_ptr<ui::Label> orderPrice;
    std::shared_ptr<ui::CollectionView> orderImages;
    std::shared_ptr<ui::Button> placeButton;  // takes taps on the logistics line
    std::shared_ptr<ui::Button> imagesButton; // takes taps on the thumbnails
    std::shared_ptr<ui::Button> serviceBtn;
    std::shared_ptr<ui::Button> shareBtn;
    std::shared_ptr<ui::View> noneStyleView;
    base::Json dataArr = base::Json::array();

private:
    std::vector<std::pair<std::shared_ptr<ui::Button>, std::uint64_t>> rowActions_;
};
