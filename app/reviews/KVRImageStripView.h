#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"

// The sideways strip of 68 × 68 product thumbnails (OrderImageCell, 10 points apart) in the rows of the review and
// after-sales lists: it shows the addresses it was given, in order; tapping a thumbnail does nothing.
class KVRImageStripView : public ui::CollectionView, public ui::CollectionViewDataSource {
public:
    explicit KVRImageStripView(const ui::Rect& frame);
    // A strip that is its own data source.
    static std::shared_ptr<KVRImageStripView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRImageStripView"; }

    // Shows these pictures (an empty address leaves its tile blank) and reloads.
    void loadUrls(std::vector<std::string> urls);
    const std::vector<std::string>& urls() const { return urls_; }

    using ui::CollectionView::numberOfItems;
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;

private:
    std::vector<std::string> urls_;
};
