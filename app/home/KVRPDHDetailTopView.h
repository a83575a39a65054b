#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class CollectionView;
} // namespace ui
class KVRPDHMoreInfo;

// The function detail's top bar: a back button and a strip of function titles, three to the strip's width, of
// which one is selected. A newly selected title reports its function through `block`.
class KVRPDHDetailTopView : public ui::View,
                            public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr double kHeight = 64;

    KVRPDHDetailTopView();
    static std::shared_ptr<KVRPDHDetailTopView> create();
    std::string typeName() const override { return "KVRPDHDetailTopView"; }

    void setPhdMoreInfos(std::vector<std::shared_ptr<KVRPDHMoreInfo>> infos);
    const std::vector<std::shared_ptr<KVRPDHMoreInfo>>& phdMoreInfos() const { return phdMoreInfos_; }
    std::function<void(const std::shared_ptr<KVRPDHMoreInfo>&)> block;

    // A tap on a title: nothing when it is already selected or out of range; otherwise it becomes the selected
    // one and `block` reports its function.
    void didSelectedAtIndex(std::int64_t index);
    // The same, and the strip first scrolls to centre the title.
    void setIndexSelected(std::int64_t index);
    std::int64_t selectedIndex() const { return selected_; }

    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::CollectionView>& titlesCollectionView() const { return titlesCollectionView_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void initUI();
    void select(std::int64_t index, bool centre);

    std::vector<std::shared_ptr<KVRPDHMoreInfo>> phdMoreInfos_;
    std::int64_t selected_ = -1;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::CollectionView> titlesCollectionView_;
    std::shared_ptr<ui::View> contentView_;
};
