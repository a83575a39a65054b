#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/TilePasses.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class CollectionViewCell;
class CollectionReusableView;

enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom, Left, CenteredHorizontally, Right };

// A grid of items placed by a layout (a flow layout or a custom one). Like the table, it creates or reuses views
// only for the elements the layout reports inside the visible rectangle; views that scroll away wait in reuse
// pools keyed by reuse identifier (and kind, for supplementary views).
class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const std::string& reuseIdentifier)>;
    using SupplementaryFactory =
        std::function<std::shared_ptr<CollectionReusableView>(const std::string& kind, const std::string& reuseIdentifier)>;

    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;
    static std::shared_ptr<CollectionView> create(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    std::string typeName() const override { return "CollectionView"; }

    // Data is first read at the next layout or query, so views can be registered after the data source is set.
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Also the grid's scroll delegate; a flow layout asks it for sizes when it is a CollectionViewDelegateFlowLayout.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }

    std::shared_ptr<CollectionViewLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
    // The layout is prepared again before its next use.
    void invalidateLayout();

    // --- Views.
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    void registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                   SupplementaryFactory factory);
    // A pooled view (after prepareForReuse) or a new one from the registered factory; nullptr when unregistered.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                            const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                             const std::string& reuseIdentifier,
                                                                             const IndexPath& indexPath);
    // Views follow changes (scrolling, reloads, resizing) at the next layout pass; these queries lay out pending
    // changes first.
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    // Visible items only.
    std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> supplementaryView(const std::string& kind, const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    std::size_t pooledViewCount();

    // --- Data.
    int numberOfSections();
    int numberOfItems(int section);
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath);
    void reloadData();
    void reloadSections(const std::set<int>& sections);
    void reloadItems(const std::vector<IndexPath>& indexPaths);
    // The data source has already changed; visible cells and selections move with their items.
    void insertItems(const std::vector<IndexPath>& indexPaths);
    void deleteItems(const std::vector<IndexPath>& indexPaths);
    void scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated);

    // --- Selection.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    void selectItem(const IndexPath& indexPath, bool animated,
                    CollectionViewScrollPosition position = CollectionViewScrollPosition::None);
    void deselectItem(const IndexPath& indexPath, bool animated);
    std::vector<IndexPath> indexPathsForSelectedItems();
    // A user's tap on an item: asks shouldSelect, changes the selection and tells the delegate.
    void userTapItem(const IndexPath& indexPath);

    void layoutSubviews() override;

protected:
    void visibleRegionDidChange() override;

private:
    using SupplementaryKey = std::pair<std::string, IndexPath>;

    void prepareIfNeeded();
    void reloadCounts();
    void tile();
    void tilePass(bool reload);
    void dropAllForReload();
    void scheduleTile();
    void layoutIfPending();
    void applyPendingReload();
    void enqueueCell(const std::shared_ptr<CollectionViewCell>& cell);
    void enqueueSupplementary(const std::string& kind, const std::shared_ptr<CollectionReusableView>& view);
    void dropCells(const std::function<bool(const IndexPath&)>& which);
    void dropSupplementaryViews(const std::function<bool(const SupplementaryKey&)>& which);
    void remapIndexPaths(const std::function<std::optional<IndexPath>(const IndexPath&)>& map);
    bool isValid(const IndexPath& indexPath);

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::string, SupplementaryFactory> supplementaryFactories_; // keyed by kind + "/" + identifier
    ReusePool<CollectionViewCell> cellPool_;
    ReusePool<CollectionReusableView> supplementaryPool_; // keyed like supplementaryFactories_
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visibleCells_;
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> visibleSupplementary_;
    std::set<IndexPath> selected_;
    std::vector<int> itemCounts_;
    bool countsValid_ = false;
    bool layoutValid_ = false;
    Size preparedSize_;
    TilePasses tiles_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
};

} // namespace ui
