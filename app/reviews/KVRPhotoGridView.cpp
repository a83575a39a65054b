/*
 * Shows a form's photo slots as a grid and passes taps on to KVRPhotoSlots, which holds the
 * photos. Control runs in a circle: a tap goes to tapSlot, the slots change their list, and their
 * change callback reloads the grid, which reads the list again to pick each cell's face. The view
 * keeps no copy of the photos. Until addGrid has run, orderImages is null and no change callback
 * is set.
 */
#include "app/reviews/KVRPhotoGridView.h"

#include "app/reviews/KVRAddCommentImageCell.h"
#include "app/reviews/KVRPhotoSlots.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ViewController.h"

KVRPhotoGridView::KVRPhotoGridView(const ui::Rect& frame, std::size_t slotCount)
    : ui::View(frame), slots_(std::make_shared<KVRPhotoSlots>(slotCount)) {
    setBackgroundColor(ui::Color::white());
}

void KVRPhotoGridView::addGrid(const ui::Rect& frame, double side) {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setItemSize({side, side});
    layout->setMinimumLineSpacing(10);
    layout->setMinimumInteritemSpacing(10);
    orderImages = ui::CollectionView::create(frame, layout);
    orderImages->setBackgroundColor(ui::Color::white());
    orderImages->setShowsVerticalScrollIndicator(false);
    orderImages->setShowsHorizontalScrollIndicator(false);
    orderImages->setAccessibilityIdentifier("orderImages");
    orderImages->registerCell(KVRAddCommentImageCell::kReuseIdentifier,
                              [](const std::string&) { return std::make_shared<KVRAddCommentImageCell>(); });
    // shared_from_this throws when no shared_ptr owns the view yet, which rules out calling
    // addGrid from a constructor.
    auto self = std::dynamic_pointer_cast<KVRPhotoGridView>(shared_from_this());
    orderImages->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    orderImages->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    addSubview(orderImages);
    std::weak_ptr<ui::CollectionView> grid = orderImages;
    // The callback is stored in slots_, which can be shared through slots() and outlive the view,
    // so it holds the grid weakly and does nothing once the grid is gone.
    slots_->setOnChange([grid] {
        if (auto shown = grid.lock()) shown->reloadData();
    });
}

const std::vector<std::shared_ptr<ui::Image>>& KVRPhotoGridView::getImageArr() const { return slots_->photos(); }

// Changes made through this reference pass by the slot limit and the change callback; the caller
// has to keep to the limit and reload the grid.
std::vector<std::shared_ptr<ui::Image>>& KVRPhotoGridView::dataArr() { return slots_->photos(); }

void KVRPhotoGridView::setCurrentVC(const std::shared_ptr<ui::ViewController>& controller) {
    slots_->setPresenter(controller);
}

void KVRPhotoGridView::takePhotoWithClickIndex(std::size_t index) { slots_->takePhoto(index); }

// Skips the sheet and albumAllowance: the count reaches the picker as given, and 0 opens nothing.
void KVRPhotoGridView::pickPhotoWithCount(std::size_t count, std::size_t index) { slots_->pickPhotos(count, index); }

// The number of slots is fixed and doesn't follow the number of photos, so the blanks get cells
// too.
int KVRPhotoGridView::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(slots_->slotCount()); }

std::shared_ptr<ui::CollectionViewCell> KVRPhotoGridView::cellForItem(ui::CollectionView& collectionView,
                                                                      const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRAddCommentImageCell>(
        collectionView.dequeueReusableCell(KVRAddCommentImageCell::kReuseIdentifier, indexPath));
    if (!cell) cell = std::make_shared<KVRAddCommentImageCell>();
    const auto& photos = slots_->photos();
    const auto index = static_cast<std::size_t>(indexPath.item());
    // Set on each call, because a reused cell may carry another slot's number.
    cell->setAccessibilityIdentifier("photoSlot" + std::to_string(index));
    // With two photos in six slots, 0 and 1 show photos, 2 the add face and 3 to 5 are inactive.
    // With six photos no index equals the size, so the add face disappears.
    if (index < photos.size()) {
        cell->loadImage(photos[index]);
    } else if (index == photos.size()) {
        cell->loadAddStyle();
    } else {
        cell->loadUnSelectStyle();
    }
    return cell;
}

void KVRPhotoGridView::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    collectionView.deselectItem(indexPath, false);
    // The sign is tested before the cast, which would turn a negative item into a huge index.
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= slots_->slotCount()) return;
    slots_->tapSlot(static_cast<std::size_t>(indexPath.item()));
}
