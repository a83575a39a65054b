#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/View.h"

namespace ui {
class CollectionView;
}

// Told which activity was tapped: its id as decimal text (nothing when it has none) and its type.
class KVRHomeActivityViewDelegate {
public:
    virtual ~KVRHomeActivityViewDelegate() = default;
    virtual void activityViewDidSelectDelegate(const std::optional<std::string>& activityId, long long type) = 0;
};

// The header's activity strip: four icon buttons across the width, more reached by scrolling sideways.
class KVRHomeActivityView : public ui::View,
                            public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr double kHeight = 80;

    KVRHomeActivityView();
    static std::shared_ptr<KVRHomeActivityView> create();
    std::string typeName() const override { return "KVRHomeActivityView"; }

    // The objects of the array (other elements left out); anything else empties the strip.
    void loadData(const base::Json* activities);
    const std::vector<base::Json>& dataArr() const { return dataArr_; }
    void setDelegate(std::weak_ptr<KVRHomeActivityViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::CollectionView>& activityView() const { return activityView_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void initUI();

    std::shared_ptr<ui::CollectionView> activityView_;
    std::vector<base::Json> dataArr_;
    std::weak_ptr<KVRHomeActivityViewDelegate> delegate_;
};
