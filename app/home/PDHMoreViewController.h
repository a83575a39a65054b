#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace ui {
class CollectionView;
}
class KVRPDHMoreInfo;

// The function list ("更多"): every function of the market as a square tile; a tile opens the function detail at
// that function with the whole list as its pages. Loads once, quietly: a failure leaves the grid empty.
class PDHMoreViewController : public ui::ViewController,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kStoryboardName = "PdhMore";
    static constexpr const char* kIdentifier = "PDHMoreViewController";
    static constexpr const char* kTitle = "更多";

    std::string typeName() const override { return "PDHMoreViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void backAction();

    const std::vector<std::shared_ptr<KVRPDHMoreInfo>>& dataArray() const { return dataArray_; }
    const std::shared_ptr<ui::CollectionView>& pdhCollectionView() const { return pdhCollectionView_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void setBackBarButtonItem();
    void loadData();
    void applyReply(const base::Json& reply);

    std::shared_ptr<ui::CollectionView> pdhCollectionView_;
    std::vector<std::shared_ptr<KVRPDHMoreInfo>> dataArray_;
};
