#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class CollectionView;
}

class HomeItemSpikeCell;
class HomeItemTittleView;

// Told which flash-sale product was tapped (its id as decimal text, nothing when the item has none).
class HomeItemSpikeDelegate {
public:
    virtual ~HomeItemSpikeDelegate() = default;
    virtual void homeItemSpikeDidSelectDelegateWithItemSpike(HomeItemSpikeCell& cell,
                                                             const std::optional<std::string>& spikerId) = 0;
};

// The flash-sale ("秒杀") row: a title bar over a sideways strip of 90 x 125 items.
class HomeItemSpikeCell : public ui::TableViewCell,
                          public ui::CollectionViewDataSource,
                          public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr double kRowHeight = 170;
    static constexpr const char* kTitle = "秒杀";

    HomeItemSpikeCell();
    static std::shared_ptr<HomeItemSpikeCell> create();
    std::string typeName() const override { return "HomeItemSpikeCell"; }

    // Objects of the array are shown in order; other elements and other kinds of value are left out.
    void loadData(const base::Json* items);
    const std::vector<base::Json>& dataArr() const { return dataArr_; }

    const std::shared_ptr<HomeItemTittleView>& tittleView() const { return tittleView_; }
    void setTittleView(std::shared_ptr<HomeItemTittleView> view) { tittleView_ = std::move(view); }
    void setSelectDelegate(std::weak_ptr<HomeItemSpikeDelegate> delegate) { selectDelegate_ = std::move(delegate); }
    const std::shared_ptr<ui::CollectionView>& spikeCollectionView() const { return spikeCollectionView_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void initUI();

    std::shared_ptr<HomeItemTittleView> tittleView_;
    std::weak_ptr<HomeItemSpikeDelegate> selectDelegate_;
    std::shared_ptr<ui::CollectionView> spikeCollectionView_;
    std::vector<base::Json> dataArr_;
};
