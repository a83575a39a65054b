/*
 * Lets a grid's owner control selection, follow cell display and vary flow layout values. The base
 * methods have harmless defaults, so an implementer overrides only what it needs.
 * CollectionViewFlowLayout finds the second interface by a dynamic cast of the grid's delegate and
 * questions it during prepareLayout, so its answers take effect only when the layout is prepared
 * again.
 */
#pragma once

#include <optional>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace ui {

class CollectionView;
class CollectionViewCell;

// Selection and display of a grid; every method is optional. Held weakly by the grid.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldSelectItem(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
        return true;
    }
    // A user tap; programmatic selection does not call these.
    virtual void didSelectItem(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void didDeselectItem(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void willDisplayCell(CollectionView& collectionView, CollectionViewCell& cell, const IndexPath& indexPath) {
        (void)collectionView;
        (void)cell;
        (void)indexPath;
    }
};

// Per-section and per-item answers for a flow layout; unanswered questions (nullopt) use the layout's own values.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    // Asked once per item on every layout preparation, so it should be cheap for large grids.
    // Negative or non-finite lengths count as 0.
    virtual std::optional<Size> sizeForItem(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
        return std::nullopt;
    }
    // The returned insets replace all four of the layout's own and, unlike sizes and spacings, are
    // used exactly as given.
    virtual std::optional<EdgeInsets> insetForSection(CollectionView& collectionView, int section) {
        (void)collectionView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacingForSection(CollectionView& collectionView, int section) {
        (void)collectionView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSection(CollectionView& collectionView, int section) {
        (void)collectionView;
        (void)section;
        return std::nullopt;
    }
    // A zero size removes the header from this section, whereas nullopt keeps the layout's own
    // header size.
    virtual std::optional<Size> referenceSizeForHeader(CollectionView& collectionView, int section) {
        (void)collectionView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForFooter(CollectionView& collectionView, int section) {
        (void)collectionView;
        (void)section;
        return std::nullopt;
    }
};

} // namespace ui
