#pragma once

#include <memory>
#include <vector>

#include "platform/ui/CollectionReusableView.h"

namespace ui {

class CollectionView;

// A grid item's view: content goes into `contentView`, over an optional background that changes when selected.
class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(const Rect& frame = {}) : CollectionReusableView(frame) {}
    static std::shared_ptr<CollectionViewCell> create(const Rect& frame = {}) {
        return std::make_shared<CollectionViewCell>(frame);
    }
    std::string typeName() const override { return "CollectionViewCell"; }

    std::shared_ptr<View> contentView();
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    // Clears selection and highlight.
    void prepareForReuse() override;

    // A touch that no control or gesture recogniser inside the item took and that did not become a drag: the item
    // is highlighted while the finger rests on it and selected (through the grid, whose delegate is asked and told)
    // when it lifts inside without having moved further than a tap allows. A grid that allows no selection, or a
    // cell outside a grid, passes the touch on.
    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<Touch>& touches, const Event& event) override;
    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;

private:
    void refreshBackground();
    // The grid the cell is an item of, when it allows selection.
    std::shared_ptr<CollectionView> selectingGrid() const;

    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

} // namespace ui
