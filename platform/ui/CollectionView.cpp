#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {

namespace {
// Counts beyond these are not shown, so an absurd data source cannot exhaust memory.
constexpr int kMaxItems = 1'000'000;
constexpr int kMaxSections = 100'000;

std::string supplementaryPoolKey(const std::string& kind, const std::string& identifier) {
    return kind + "/" + identifier;
}
} // namespace

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(std::move(layout)) {
    if (layout_) layout_->collectionView_ = this;
}

CollectionView::~CollectionView() {
    if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
}

std::shared_ptr<CollectionView> CollectionView::create(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout) {
    return std::make_shared<CollectionView>(frame, std::move(layout));
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    reloadData();
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
    layout_ = std::move(layout);
    if (layout_) layout_->collectionView_ = this;
    dropCells([](const IndexPath&) { return true; });
    dropSupplementaryViews([](const SupplementaryKey&) { return true; });
    invalidateLayout();
}

void CollectionView::invalidateLayout() {
    layoutValid_ = false;
    scheduleTile();
}

// --- Views.

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    cellFactories_[reuseIdentifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                               SupplementaryFactory factory) {
    supplementaryFactories_[supplementaryPoolKey(kind, reuseIdentifier)] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                        const IndexPath&) {
    if (auto cell = cellPool_.take(reuseIdentifier)) return cell;
    auto factory = cellFactories_.find(reuseIdentifier);
    if (factory == cellFactories_.end() || !factory->second) return nullptr;
    auto cell = factory->second(reuseIdentifier);
    if (cell) cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& reuseIdentifier, const IndexPath&) {
    const std::string key = supplementaryPoolKey(kind, reuseIdentifier);
    if (auto view = supplementaryPool_.take(key)) return view;
    auto factory = supplementaryFactories_.find(key);
    if (factory == supplementaryFactories_.end() || !factory->second) return nullptr;
    auto view = factory->second(kind, reuseIdentifier);
    if (view) view->setReuseIdentifier(reuseIdentifier);
    return view;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    layoutIfPending();
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (const auto& [indexPath, cell] : visibleCells_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    layoutIfPending();
    std::vector<IndexPath> paths;
    for (const auto& [indexPath, cell] : visibleCells_) paths.push_back(indexPath);
    return paths;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& indexPath) {
    layoutIfPending();
    auto it = visibleCells_.find(indexPath);
    return it == visibleCells_.end() ? nullptr : it->second;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryView(const std::string& kind,
                                                                         const IndexPath& indexPath) {
    layoutIfPending();
    auto it = visibleSupplementary_.find({kind, indexPath});
    return it == visibleSupplementary_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
    layoutIfPending();
    for (const auto& [indexPath, shown] : visibleCells_) {
        if (shown.get() == &cell) return indexPath;
    }
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
    prepareIfNeeded();
    if (!layout_) return std::nullopt;
    for (const auto& attributes : layout_->layoutAttributesForElementsInRect({point.x, point.y, 1, 1})) {
        if (attributes.category == CollectionViewLayoutAttributes::Category::Cell && attributes.frame.contains(point)) {
            return attributes.indexPath;
        }
    }
    return std::nullopt;
}

std::size_t CollectionView::pooledViewCount() {
    layoutIfPending();
    return cellPool_.size() + supplementaryPool_.size();
}

// --- Data.

void CollectionView::reloadCounts() {
    itemCounts_.clear();
    countsValid_ = true;
    auto dataSource = this->dataSource();
    if (!dataSource) return;
    const int sections = std::clamp(dataSource->numberOfSections(*this), 0, kMaxSections);
    itemCounts_.reserve(static_cast<std::size_t>(sections));
    int total = 0;
    for (int s = 0; s < sections; ++s) {
        const int count = std::clamp(dataSource->numberOfItems(*this, s), 0, kMaxItems - total);
        itemCounts_.push_back(count);
        total += count;
    }
}

int CollectionView::numberOfSections() {
    applyPendingReload();
    if (!countsValid_) reloadCounts();
    return static_cast<int>(itemCounts_.size());
}

int CollectionView::numberOfItems(int section) {
    if (section < 0 || section >= numberOfSections()) return 0;
    return itemCounts_[static_cast<std::size_t>(section)];
}

bool CollectionView::isValid(const IndexPath& indexPath) {
    return indexPath.row >= 0 && indexPath.row < numberOfItems(indexPath.section);
}

void CollectionView::applyPendingReload() {
    // Cells wait for the next layout; counts and layout are answered now.
    if (!tiles_.takeReloadOutsidePass()) return;
    dropAllForReload();
    scheduleTile();
}

void CollectionView::dropAllForReload() {
    dropCells([](const IndexPath&) { return true; });
    dropSupplementaryViews([](const SupplementaryKey&) { return true; });
    selected_.clear();
    countsValid_ = false;
    layoutValid_ = false;
}

void CollectionView::scheduleTile() {
    if (tiles_.schedule()) setNeedsLayout();
}

void CollectionView::layoutIfPending() {
    if (tiles_.isPending()) tile();
}

void CollectionView::prepareIfNeeded() {
    applyPendingReload();
    if (!countsValid_) {
        reloadCounts();
        layoutValid_ = false;
    }
    if (layoutValid_ && preparedSize_ != bounds().size) {
        layoutValid_ = !(layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds()));
    }
    if (layoutValid_ || !layout_) return;
    layoutValid_ = true;
    preparedSize_ = bounds().size;
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(const IndexPath& indexPath) {
    prepareIfNeeded();
    if (!layout_ || !isValid(indexPath)) return std::nullopt;
    return layout_->layoutAttributesForItem(indexPath);
}

void CollectionView::reloadData() {
    tiles_.reload();
    scheduleTile();
}

void CollectionView::reloadSections(const std::set<int>& sections) {
    dropCells([&](const IndexPath& p) { return sections.count(p.section) > 0; });
    dropSupplementaryViews([&](const SupplementaryKey& k) { return sections.count(k.second.section) > 0; });
    countsValid_ = false;
    layoutValid_ = false;
    scheduleTile();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
    const std::set<IndexPath> items(indexPaths.begin(), indexPaths.end());
    dropCells([&](const IndexPath& p) { return items.count(p) > 0; });
    layoutValid_ = false;
    scheduleTile();
}

void CollectionView::remapIndexPaths(const std::function<std::optional<IndexPath>(const IndexPath&)>& map) {
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> moved;
    std::vector<std::shared_ptr<CollectionViewCell>> gone;
    for (auto& [indexPath, cell] : visibleCells_) {
        if (auto to = map(indexPath)) moved[*to] = std::move(cell);
        else gone.push_back(std::move(cell));
    }
    visibleCells_ = std::move(moved);
    for (const auto& cell : gone) enqueueCell(cell);
    std::set<IndexPath> selected;
    for (const auto& indexPath : selected_) {
        if (auto to = map(indexPath)) selected.insert(*to);
    }
    selected_ = std::move(selected);
}

void CollectionView::insertItems(const std::vector<IndexPath>& indexPaths) {
    std::vector<IndexPath> inserted = indexPaths;
    std::sort(inserted.begin(), inserted.end());
    remapIndexPaths([&](const IndexPath& old) -> std::optional<IndexPath> {
        IndexPath now = old;
        for (const auto& p : inserted) {
            if (p.section == now.section && p.row <= now.row) ++now.row;
        }
        return now;
    });
    countsValid_ = false;
    layoutValid_ = false;
    scheduleTile();
}

void CollectionView::deleteItems(const std::vector<IndexPath>& indexPaths) {
    const std::set<IndexPath> deleted(indexPaths.begin(), indexPaths.end());
    remapIndexPaths([&](const IndexPath& old) -> std::optional<IndexPath> {
        if (deleted.count(old)) return std::nullopt;
        int shift = 0;
        for (const auto& p : deleted) {
            if (p.section == old.section && p.row < old.row) ++shift;
        }
        return IndexPath{old.section, old.row - shift};
    });
    countsValid_ = false;
    layoutValid_ = false;
    scheduleTile();
}

void CollectionView::scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated) {
    auto attributes = layoutAttributesForItem(indexPath);
    if (!attributes) return;
    const Rect item = attributes->frame;
    const Size size = bounds().size;
    Point offset = contentOffset();
    switch (position) {
    case CollectionViewScrollPosition::Top: offset.y = item.minY(); break;
    case CollectionViewScrollPosition::CenteredVertically: offset.y = item.midY() - size.height / 2; break;
    case CollectionViewScrollPosition::Bottom: offset.y = item.maxY() - size.height; break;
    case CollectionViewScrollPosition::Left: offset.x = item.minX(); break;
    case CollectionViewScrollPosition::CenteredHorizontally: offset.x = item.midX() - size.width / 2; break;
    case CollectionViewScrollPosition::Right: offset.x = item.maxX() - size.width; break;
    case CollectionViewScrollPosition::None: scrollRectToVisible(item, animated); return;
    }
    setContentOffset(clampedOffset(offset), animated);
}

// --- Selection.

void CollectionView::selectItem(const IndexPath& indexPath, bool animated, CollectionViewScrollPosition position) {
    if (!isValid(indexPath)) return;
    if (!allowsMultipleSelection_) {
        for (const auto& other : std::set<IndexPath>(selected_)) {
            if (other != indexPath) deselectItem(other, animated);
        }
    }
    selected_.insert(indexPath);
    if (auto cell = cellForItem(indexPath)) cell->setSelected(true);
    if (position != CollectionViewScrollPosition::None) scrollToItem(indexPath, position, animated);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() {
    applyPendingReload(); // a pending reload clears the selection
    return {selected_.begin(), selected_.end()};
}

void CollectionView::deselectItem(const IndexPath& indexPath, bool) {
    selected_.erase(indexPath);
    if (auto cell = cellForItem(indexPath)) cell->setSelected(false);
}

void CollectionView::userTapItem(const IndexPath& indexPath) {
    if (!allowsSelection_ || !isValid(indexPath)) return;
    auto keepAlive = shared_from_this();
    auto delegate = this->delegate();
    if (allowsMultipleSelection_ && selected_.count(indexPath)) {
        deselectItem(indexPath, false);
        if (delegate) delegate->didDeselectItem(*this, indexPath);
        return;
    }
    if (delegate && !delegate->shouldSelectItem(*this, indexPath)) return;
    if (!allowsMultipleSelection_) {
        for (const auto& other : std::set<IndexPath>(selected_)) {
            if (other == indexPath) continue;
            deselectItem(other, false);
            if (delegate) delegate->didDeselectItem(*this, other);
        }
    }
    selected_.insert(indexPath);
    if (auto cell = cellForItem(indexPath)) cell->setSelected(true);
    if (delegate) delegate->didSelectItem(*this, indexPath);
}

// --- Tiling.

void CollectionView::enqueueCell(const std::shared_ptr<CollectionViewCell>& cell) {
    cellPool_.put(cell->reuseIdentifier(), cell);
}

void CollectionView::enqueueSupplementary(const std::string& kind, const std::shared_ptr<CollectionReusableView>& view) {
    supplementaryPool_.put(supplementaryPoolKey(kind, view->reuseIdentifier()), view);
}

void CollectionView::dropCells(const std::function<bool(const IndexPath&)>& which) {
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        if (which(it->first)) {
            auto cell = std::move(it->second);
            it = visibleCells_.erase(it);
            enqueueCell(cell);
        } else {
            ++it;
        }
    }
}

void CollectionView::dropSupplementaryViews(const std::function<bool(const SupplementaryKey&)>& which) {
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (which(it->first)) {
            auto view = std::move(it->second);
            const std::string kind = it->first.first;
            it = visibleSupplementary_.erase(it);
            enqueueSupplementary(kind, view);
        } else {
            ++it;
        }
    }
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    tile();
}

void CollectionView::visibleRegionDidChange() { scheduleTile(); }

void CollectionView::tile() {
    auto keepAlive = shared_from_this();
    tiles_.run([this](bool reload) { tilePass(reload); });
}

void CollectionView::tilePass(bool reload) {
    if (reload) dropAllForReload();
    prepareIfNeeded();
    std::vector<CollectionViewLayoutAttributes> wanted;
    if (layout_ && !bounds().isEmpty()) wanted = layout_->layoutAttributesForElementsInRect(bounds());
    std::set<IndexPath> wantedCells;
    std::set<SupplementaryKey> wantedSupplementary;
    for (const auto& a : wanted) {
        if (a.category == CollectionViewLayoutAttributes::Category::Cell) wantedCells.insert(a.indexPath);
        else wantedSupplementary.insert({a.kind, a.indexPath});
    }
    dropCells([&](const IndexPath& p) { return wantedCells.count(p) == 0; });
    dropSupplementaryViews([&](const SupplementaryKey& k) { return wantedSupplementary.count(k) == 0; });

    auto dataSource = this->dataSource();
    auto delegate = this->delegate();
    for (const auto& a : wanted) {
        if (tiles_.isAskedAgain() || !dataSource) break;
        if (a.category == CollectionViewLayoutAttributes::Category::Cell) {
            if (!isValid(a.indexPath)) continue;
            if (auto it = visibleCells_.find(a.indexPath); it != visibleCells_.end()) {
                if (it->second->frame() != a.frame) it->second->setFrame(a.frame);
                it->second->setHidden(a.hidden);
                continue;
            }
            auto cell = dataSource->cellForItem(*this, a.indexPath);
            if (!cell) continue;
            if (tiles_.isAskedAgain()) {
                enqueueCell(cell); // the next round asks again
                break;
            }
            cell->setFrame(a.frame);
            cell->setHidden(a.hidden);
            cell->setAlpha(a.alpha);
            cell->setSelected(selected_.count(a.indexPath) > 0);
            insertSubview(cell, 0);
            visibleCells_[a.indexPath] = cell;
            if (delegate) delegate->willDisplayCell(*this, *cell, a.indexPath);
        } else {
            const SupplementaryKey key{a.kind, a.indexPath};
            if (auto it = visibleSupplementary_.find(key); it != visibleSupplementary_.end()) {
                if (it->second->frame() != a.frame) it->second->setFrame(a.frame);
                continue;
            }
            auto view = dataSource->viewForSupplementaryElement(*this, a.kind, a.indexPath);
            if (!view) continue;
            if (tiles_.isAskedAgain()) {
                enqueueSupplementary(a.kind, view);
                break;
            }
            view->setFrame(a.frame);
            view->setHidden(a.hidden);
            addSubview(view);
            visibleSupplementary_[key] = view;
        }
    }
}

} // namespace ui
