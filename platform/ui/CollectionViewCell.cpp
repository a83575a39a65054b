/*
 * Keeps a cell's layered subviews in step with its selected and highlighted flags, and turns a
 * touch into an item tap. Each touch handler first looks for an enclosing grid that allows
 * selection and otherwise hands the touch to the base class. Both flags feed refreshBackground,
 * which shows or removes the selected background. A completed tap only clears the highlight here;
 * selecting the item is left to the grid through userTapItem.
 */
#include "platform/ui/CollectionViewCell.h"

#include "platform/ui/CollectionView.h"

namespace ui {

// Created on first use and appended, while the backgrounds are inserted at index 0 or 1, so they
// stay beneath the content whichever is set first.
std::shared_ptr<View> CollectionViewCell::contentView() {
    if (!contentView_) {
        contentView_ = View::create(bounds());
        addSubview(contentView_);
    }
    return contentView_;
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    refreshBackground();
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    refreshBackground();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    refreshBackground();
}

void CollectionViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
}

std::shared_ptr<CollectionView> CollectionViewCell::selectingGrid() const {
    // The nearest grid decides: if it disallows selection the result is null, even when a grid
    // further out would allow it.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto grid = std::dynamic_pointer_cast<CollectionView>(view)) {
            return grid->allowsSelection() ? grid : nullptr;
        }
    }
    return nullptr;
}

void CollectionViewCell::touchesBegan(const std::vector<Touch>& touches, const Event& event) {
    if (!selectingGrid()) return CollectionReusableView::touchesBegan(touches, event);
    setHighlighted(true);
}

void CollectionViewCell::touchesMoved(const std::vector<Touch>& touches, const Event& event) {
    if (!selectingGrid()) return CollectionReusableView::touchesMoved(touches, event);
    // A finger that slides off the item, or further than a tap allows, takes the highlight with it.
    if (!touches.empty() && (touches.front().hasMovedTooFarForATap() ||
                             !pointInside(touches.front().locationInView(this), &event))) {
        setHighlighted(false);
    }
}

void CollectionViewCell::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    auto grid = selectingGrid();
    if (!grid) return CollectionReusableView::touchesEnded(touches, event);
    // The tap can run delegate code that drops the cell, so this reference keeps it alive until
    // the handler returns.
    auto keepAlive = shared_from_this();
    setHighlighted(false);
    if (touches.empty() || touches.front().hasMovedTooFarForATap() ||
        !pointInside(touches.front().locationInView(this), &event)) {
        return;
    }
    if (auto indexPath = grid->indexPathForCell(*this)) grid->userTapItem(*indexPath);
}

void CollectionViewCell::touchesCancelled(const std::vector<Touch>& touches, const Event& event) {
    if (!selectingGrid()) return CollectionReusableView::touchesCancelled(touches, event);
    setHighlighted(false);
}

void CollectionViewCell::refreshBackground() {
    if (!selectedBackgroundView_) return;
    if (selected_ || highlighted_) {
        // Selected and highlighted can both be set, so a view already in place is not inserted
        // again. Index 1 puts it just above the ordinary background.
        if (selectedBackgroundView_->superview().get() != this) {
            selectedBackgroundView_->setFrame(bounds());
            insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
        }
    } else {
        selectedBackgroundView_->removeFromSuperview();
    }
}

void CollectionViewCell::setFrame(const Rect& frame) {
    const Size old = bounds().size;
    CollectionReusableView::setFrame(frame);
    // Subview frames are relative to the bounds, so a pure move needs no layout; a new size is
    // applied at once.
    if (bounds().size != old) layoutSubviews();
}

void CollectionViewCell::layoutSubviews() {
    const Rect b = bounds();
    if (contentView_) contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

} // namespace ui
