/*
 * Computes the frames of a grid's items, headers and footers in lines, then answers queries from
 * the stored result. prepareLayout rebuilds sections_, lines_ and items_ in one pass, with
 * sections and lines referring to items by index into the flat items_ list. The rectangle query
 * binary-searches lines and sections, while the single-element queries go straight to an index.
 * Every setter invalidates the layout, and new values show only after the next prepareLayout.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDelegate.h"

namespace ui {

// Turns NaN, infinities and negatives into 0 and caps the rest at ten million, so that one bad
// length cannot spoil the running position from which all later frames are derived.
double CollectionViewFlowLayout::clean(double value) {
    if (!std::isfinite(value) || value < 0) return 0;
    return std::min(value, 1.0e7);
}

void CollectionViewFlowLayout::setItemSize(Size size) {
    itemSize_ = {clean(size.width), clean(size.height)};
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
    lineSpacing_ = clean(spacing);
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
    interitemSpacing_ = clean(spacing);
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& inset) {
    sectionInset_ = inset;
    invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(Size size) {
    headerSize_ = {clean(size.width), clean(size.height)};
    invalidateLayout();
}

void CollectionViewFlowLayout::setFooterReferenceSize(Size size) {
    footerSize_ = {clean(size.width), clean(size.height)};
    invalidateLayout();
}

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection direction) {
    direction_ = direction;
    invalidateLayout();
}

// Clears the old result before looking for the grid, so a layout without one answers as empty
// instead of returning stale frames.
void CollectionViewFlowLayout::prepareLayout() {
    sections_.clear();
    lines_.clear();
    items_.clear();
    contentSize_ = {};
    CollectionView* grid = collectionView();
    if (!grid) return;
    // Null when the delegate is absent or does not implement the flow layout interface; the
    // layout's own values then apply throughout.
    auto flowDelegate = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(grid->delegate());
    const bool vertical = direction_ == ScrollDirection::Vertical;
    const Size bounds = grid->bounds().size;
    // Work in (along, across) coordinates: along the scroll direction and across it.
    const double crossLength = vertical ? bounds.width : bounds.height;
    // The single place where the two axes are swapped back: for vertical scrolling, along becomes
    // y and across becomes x.
    auto toRect = [vertical](double along, double across, double alongLength, double acrossLength) {
        return vertical ? Rect{across, along, acrossLength, alongLength} : Rect{along, across, alongLength, acrossLength};
    };

    double along = 0;
    const int sectionCount = grid->numberOfSections();
    for (int s = 0; s < sectionCount; ++s) {
        Section section;
        section.start = along;
        section.firstItem = items_.size();
        section.itemCount = static_cast<std::size_t>(grid->numberOfItems(s));
        EdgeInsets inset = sectionInset_;
        double lineSpacing = lineSpacing_;
        double itemSpacing = interitemSpacing_;
        Size header = headerSize_;
        Size footer = footerSize_;
        if (flowDelegate) {
            // Each answer overrides only its own value for this section; the locals start from the
            // layout's values again for the next one.
            if (auto v = flowDelegate->insetForSection(*grid, s)) inset = *v;
            if (auto v = flowDelegate->minimumLineSpacingForSection(*grid, s)) lineSpacing = clean(*v);
            if (auto v = flowDelegate->minimumInteritemSpacingForSection(*grid, s)) itemSpacing = clean(*v);
            if (auto v = flowDelegate->referenceSizeForHeader(*grid, s)) header = {clean(v->width), clean(v->height)};
            if (auto v = flowDelegate->referenceSizeForFooter(*grid, s)) footer = {clean(v->width), clean(v->height)};
        }
        const double insetAlongStart = vertical ? inset.top : inset.left;
        const double insetAlongEnd = vertical ? inset.bottom : inset.right;
        const double insetAcrossStart = vertical ? inset.left : inset.top;
        const double insetAcrossEnd = vertical ? inset.right : inset.bottom;

        const double headerLength = vertical ? header.height : header.width;
        // A zero length leaves the optional empty, so no header is reported. Otherwise the header
        // spans the full cross length, because the section inset applies only to the lines.
        if (headerLength > 0) {
            section.header = toRect(along, 0, headerLength, crossLength);
            along += headerLength;
        }
        along += insetAlongStart;
        const double lineRoom = std::max(0.0, crossLength - insetAcrossStart - insetAcrossEnd);

        std::vector<Size> lineSizes;
        // Gives the collected items their frames and advances past the line. This has to wait
        // until the line is complete, since centring needs the thickness of its largest item. Does
        // nothing when no sizes are pending.
        auto closeLine = [&](std::size_t firstItem) {
            if (lineSizes.empty()) return;
            double thickness = 0;
            for (const Size& size : lineSizes) thickness = std::max(thickness, vertical ? size.height : size.width);
            // Spacing goes only between lines of the same section. Lines of earlier sections have
            // a firstItem below this section's, so the first line here gets none.
            if (!lines_.empty() && lines_.back().firstItem >= section.firstItem) along += lineSpacing;
            double across = insetAcrossStart;
            for (std::size_t i = 0; i < lineSizes.size(); ++i) {
                const Size& size = lineSizes[i];
                const double itemAlong = vertical ? size.height : size.width;
                const double itemAcross = vertical ? size.width : size.height;
                items_[firstItem + i].frame = toRect(along + (thickness - itemAlong) / 2, across, itemAlong, itemAcross);
                across += itemAcross + itemSpacing;
            }
            lines_.push_back({along, along + thickness, firstItem, lineSizes.size()});
            along += thickness;
            lineSizes.clear();
        };

        std::size_t lineFirst = items_.size();
        double used = 0;
        for (std::size_t i = 0; i < section.itemCount; ++i) {
            const IndexPath indexPath{s, static_cast<int>(i)};
            Size size = itemSize_;
            if (flowDelegate) {
                if (auto v = flowDelegate->sizeForItem(*grid, indexPath)) size = {clean(v->width), clean(v->height)};
            }
            const double itemAcross = vertical ? size.width : size.height;
            // Spacing is counted only between items. With 50-wide items, spacing 10 and room 320,
            // five items use 290 and a sixth would need 350, so it starts a new line.
            const double needed = lineSizes.empty() ? itemAcross : used + itemSpacing + itemAcross;
            // The first item on a line is accepted even when it is wider than the room, so no
            // empty lines arise. The small tolerance stops rounding errors from breaking a line
            // that fits exactly.
            if (!lineSizes.empty() && needed > lineRoom + 1e-9) {
                closeLine(lineFirst);
                // The current item is not yet in items_, so the size is the index it is about to
                // get.
                lineFirst = items_.size();
                used = 0;
            }
            used = lineSizes.empty() ? itemAcross : used + itemSpacing + itemAcross;
            lineSizes.push_back(size);
            // The frame stays empty until closeLine fills it in; lineSizes and the tail of items_
            // must therefore grow together.
            items_.push_back({indexPath, {}});
        }
        // Places the last, possibly partial line. In a section without items this does nothing,
        // yet insets, header and footer still take up space.
        closeLine(lineFirst);
        along += insetAlongEnd;

        const double footerLength = vertical ? footer.height : footer.width;
        if (footerLength > 0) {
            section.footer = toRect(along, 0, footerLength, crossLength);
            along += footerLength;
        }
        section.end = along;
        sections_.push_back(section);
    }
    // Across the scroll direction the content is exactly as long as the grid's bounds, so only the
    // scroll axis grows with the items.
    contentSize_ = vertical ? Size{bounds.width, along} : Size{along, bounds.height};
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const Rect& rect) const {
    std::vector<CollectionViewLayoutAttributes> found;
    const bool vertical = direction_ == ScrollDirection::Vertical;
    const double from = vertical ? rect.minY() : rect.minX();
    const double to = vertical ? rect.maxY() : rect.maxX();
    // Lines are in order along the scroll direction: binary search for the first one ending after `from`.
    auto line = std::partition_point(lines_.begin(), lines_.end(), [from](const Line& l) { return l.end <= from; });
    // Stops at the first line starting at or beyond the far edge. Items still need their own test,
    // since they may be shorter than the line or lie outside the rectangle across it.
    for (; line != lines_.end() && line->start < to; ++line) {
        for (std::size_t i = line->firstItem; i < line->firstItem + line->count; ++i) {
            if (items_[i].frame.intersects(rect)) {
                CollectionViewLayoutAttributes attributes;
                attributes.indexPath = items_[i].indexPath;
                attributes.frame = items_[i].frame;
                found.push_back(attributes);
            }
        }
    }
    // Sections are searched separately because headers and footers belong to no line. Both
    // searches rely on ends that do not decrease along the list.
    auto section = std::partition_point(sections_.begin(), sections_.end(), [from](const Section& s) { return s.end <= from; });
    for (; section != sections_.end() && section->start < to; ++section) {
        const int index = static_cast<int>(section - sections_.begin());
        auto add = [&](const std::optional<Rect>& frame, const char* kind) {
            if (!frame || !frame->intersects(rect)) return;
            CollectionViewLayoutAttributes attributes;
            attributes.category = CollectionViewLayoutAttributes::Category::SupplementaryView;
            attributes.kind = kind;
            attributes.indexPath = {index, 0};
            attributes.frame = *frame;
            found.push_back(attributes);
        };
        add(section->header, kSectionHeader);
        add(section->footer, kSectionFooter);
    }
    return found;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(
    const IndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(sections_.size())) return std::nullopt;
    const auto& section = sections_[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= section.itemCount) return std::nullopt;
    CollectionViewLayoutAttributes attributes;
    attributes.indexPath = indexPath;
    // The row check above keeps this in range, because prepareLayout adds exactly itemCount
    // consecutive items from firstItem.
    attributes.frame = items_[section.firstItem + static_cast<std::size_t>(indexPath.row)].frame;
    return attributes;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, const IndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(sections_.size())) return std::nullopt;
    const auto& section = sections_[static_cast<std::size_t>(indexPath.section)];
    // An unknown kind yields an empty optional and so no attributes, as does a section without
    // that view. The reference holds a temporary copy, whose life it extends.
    const auto& frame = kind == kSectionHeader ? section.header : kind == kSectionFooter ? section.footer : std::nullopt;
    if (!frame) return std::nullopt;
    CollectionViewLayoutAttributes attributes;
    attributes.category = CollectionViewLayoutAttributes::Category::SupplementaryView;
    attributes.kind = kind;
    // The row is dropped, as a section has at most one header and one footer; the rectangle query
    // reports row 0 too.
    attributes.indexPath = {indexPath.section, 0};
    attributes.frame = *frame;
    return attributes;
}

} // namespace ui
