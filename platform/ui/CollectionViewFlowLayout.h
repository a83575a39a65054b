#pragma once

#include <vector>

#include "platform/ui/CollectionViewLayout.h"

namespace ui {

enum class ScrollDirection { Vertical, Horizontal };

// Items flow in lines across the scroll direction (rows for vertical scrolling, columns for horizontal), each
// line as full as the width allows. Items keep `minimumInteritemSpacing` between them from the line's start and
// are centred across the line; lines are `minimumLineSpacing` apart. A section is: header, inset, lines, inset,
// footer. Per-section and per-item values come from a CollectionViewDelegateFlowLayout delegate when it answers.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    static constexpr const char* kSectionHeader = "UICollectionElementKindSectionHeader";
    static constexpr const char* kSectionFooter = "UICollectionElementKindSectionFooter";

    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size);
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const EdgeInsets& inset);
    // Only the height counts for vertical scrolling and only the width for horizontal.
    Size headerReferenceSize() const { return headerSize_; }
    void setHeaderReferenceSize(Size size);
    Size footerReferenceSize() const { return footerSize_; }
    void setFooterReferenceSize(Size size);
    ScrollDirection scrollDirection() const { return direction_; }
    void setScrollDirection(ScrollDirection direction);

    void prepareLayout() override;
    Size collectionViewContentSize() const override { return contentSize_; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
        const std::string& kind, const IndexPath& indexPath) const override;

private:
    struct Line {
        double start = 0; // along the scroll direction
        double end = 0;
        std::size_t firstItem = 0; // index into items_
        std::size_t count = 0;
    };
    struct Section {
        std::size_t firstItem = 0;
        std::size_t itemCount = 0;
        std::optional<Rect> header;
        std::optional<Rect> footer;
        double start = 0;
        double end = 0;
    };
    struct Item {
        IndexPath indexPath;
        Rect frame;
    };
    static double clean(double value);

    Size itemSize_{50, 50};
    double lineSpacing_ = 10;
    double interitemSpacing_ = 10;
    EdgeInsets sectionInset_;
    Size headerSize_;
    Size footerSize_;
    ScrollDirection direction_ = ScrollDirection::Vertical;

    Size contentSize_;
    std::vector<Section> sections_;
    std::vector<Line> lines_;
    std::vector<Item> items_;
};

} // namespace ui
