#pragma once

#include <memory>

#include "platform/ui/CollectionReusableView.h"

namespace ui {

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
    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;

private:
    void refreshBackground();

    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

} // namespace ui
