#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/View.h"

namespace ui {
class Image;
class ViewController;
} // namespace ui

class KVRPhotoSlots;

// What the forms' photo areas share: a grid of square slots (KVRAddCommentImageCell) showing the chosen photos,
// the add face and inactive blanks, whose taps change the photos through KVRPhotoSlots.
class KVRPhotoGridView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    KVRPhotoGridView(const ui::Rect& frame, std::size_t slotCount);

    std::shared_ptr<ui::CollectionView> orderImages;

    // The chosen photos in slot order (the live list).
    const std::vector<std::shared_ptr<ui::Image>>& getImageArr() const;
    std::vector<std::shared_ptr<ui::Image>>& dataArr();
    // The screen that presents the sheet and the pickers (not owned).
    void setCurrentVC(const std::shared_ptr<ui::ViewController>& controller);
    void takePhotoWithClickIndex(std::size_t index);
    void pickPhotoWithCount(std::size_t count, std::size_t index);
    const std::shared_ptr<KVRPhotoSlots>& slots() const { return slots_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

protected:
    // The grid of slots of side `side`, 10 points apart both ways; the factories of subclasses call it once the
    // view is owned.
    void addGrid(const ui::Rect& frame, double side);

private:
    std::shared_ptr<KVRPhotoSlots> slots_;
};
