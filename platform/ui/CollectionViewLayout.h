#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ui {

class CollectionView;

// Where one element of a grid goes: a cell, or a supplementary view of a kind (section header, footer, …).
struct CollectionViewLayoutAttributes {
    enum class Category { Cell, SupplementaryView };

    Category category = Category::Cell;
    std::string kind; // supplementary views only
    IndexPath indexPath;
    Rect frame;
    double alpha = 1;
    bool hidden = false;
    int zIndex = 0;
};

// Places a grid's elements. A layout answers from what it computed in `prepareLayout`, which the grid calls
// after every reload or invalidation; custom layouts override the queries.
class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;

    virtual void prepareLayout() {}
    virtual Size collectionViewContentSize() const = 0;
    // Every element whose frame intersects `rect` (content coordinates).
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const = 0;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const = 0;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
        const std::string& kind, const IndexPath& indexPath) const {
        (void)kind;
        (void)indexPath;
        return std::nullopt;
    }
    // Whether a change of the grid's bounds to `newBounds` needs a new layout (size changes do by default).
    virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const;

    // Asks the grid to prepare the layout again before its next use.
    void invalidateLayout();

    // The grid using this layout; nullptr when none. Valid for the current call only.
    CollectionView* collectionView() const { return collectionView_; }

private:
    friend class CollectionView;
    CollectionView* collectionView_ = nullptr;
};

} // namespace ui
