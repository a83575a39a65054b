/*
 * Feeds a sideways-scrolling collection view from a vector of picture addresses. loadUrls swaps
 * the vector and reloads, after which the item count and the cells are read from urls_. The
 * constructor alone leaves the data source unset, so strips are to be made with create.
 */
#include "app/reviews/KVRImageStripView.h"

#include "app/reviews/OrderImageCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace {

std::shared_ptr<ui::CollectionViewFlowLayout> stripLayout() {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setItemSize({OrderImageCell::kSide, OrderImageCell::kSide});
    layout->setMinimumLineSpacing(10);
    layout->setMinimumInteritemSpacing(10);
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    return layout;
}

} // namespace

KVRImageStripView::KVRImageStripView(const ui::Rect& frame) : ui::CollectionView(frame, stripLayout()) {
    setBackgroundColor(ui::Color::white());
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setAccessibilityIdentifier("orderImages");
    // Registered before any data arrives, so the identifier has a cell factory by the first
    // reload.
    registerCell(OrderImageCell::kReuseIdentifier, [](const std::string&) { return std::make_shared<OrderImageCell>(); });
}

std::shared_ptr<KVRImageStripView> KVRImageStripView::create(const ui::Rect& frame) {
    auto strip = std::make_shared<KVRImageStripView>(frame);
    strip->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(strip));
    return strip;
}

void KVRImageStripView::loadUrls(std::vector<std::string> urls) {
    urls_ = std::move(urls);
    reloadData();
}

int KVRImageStripView::numberOfItems(ui::CollectionView&, int) {
    // At most 1000 tiles: of 1200 addresses the last 200 stay in urls_ but get no tile.
    return static_cast<int>(std::min<std::size_t>(urls_.size(), 1000));
}

std::shared_ptr<ui::CollectionViewCell> KVRImageStripView::cellForItem(ui::CollectionView& collectionView,
                                                                       const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<OrderImageCell>(
        collectionView.dequeueReusableCell(OrderImageCell::kReuseIdentifier, indexPath));
    // The cast gives null for a missing cell or one of another type; a new cell then takes its
    // place.
    if (!cell) cell = std::make_shared<OrderImageCell>();
    const auto item = static_cast<std::size_t>(indexPath.item());
    // An index outside the vector loads an empty address instead of reading past the end. A
    // negative item becomes a huge size_t and takes the same path.
    cell->loadUrl(item < urls_.size() ? urls_[item] : std::string());
    return cell;
}
