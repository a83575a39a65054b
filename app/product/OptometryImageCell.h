/*
 * Declares a grid cell that shows a prescription by photo and name and passes taps on the photo to
 * a stored callback. The owner creates it, fills it from a record, sets the selected state and
 * installs the callback; the cell keeps no reference to the record.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class KVROptometry;

// A photo prescription's card in the lens-with-prescription chooser: the photo (a tap opens the viewer), the
// name and a red check mark when chosen.
class OptometryImageCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "OptometryImageCell";

    // Builds the views only; the photo's tap action is added by create().
    explicit OptometryImageCell(const ui::Rect& frame = {});
    static std::shared_ptr<OptometryImageCell> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "OptometryImageCell"; }

    void setCellWithInfo(const KVROptometry& optometry);
    void p_setSelected(bool selected);
    // Replaces any earlier callback; an empty one turns the tap off.
    void p_imagePanGesture(std::function<void()> block) { optometryImageBlock_ = std::move(block); }
    void optometryImageButtonClicked();

    const std::shared_ptr<ui::ImageView>& optometryImageView() const { return optometryImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::ImageView>& checkImageView() const { return checkImageView_; }
    const std::shared_ptr<ui::Button>& optometryImageButton() const { return optometryImageButton_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> optometryImageView_;
    std::shared_ptr<ui::Button> optometryImageButton_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::ImageView> checkImageView_;
    // Lives as long as the cell, so it should not capture the cell by shared pointer.
    std::function<void()> optometryImageBlock_;
};
