#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class KVRGlassSelectedInfo;

// A lens card of the lens-with-prescription chooser: the lens name, the powers it suits and its surcharge in a
// bordered frame, with a red check mark when chosen. Registered under its class name.
class SelectedGlassCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SelectedGlassCell";

    explicit SelectedGlassCell(const ui::Rect& frame = {});
    static std::shared_ptr<SelectedGlassCell> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "SelectedGlassCell"; }

    // Check mark hidden; the frame bordered "#e9e9e9" with corner radius 5.
    void awakeFromNib();
    void setCellWithInfo(const KVRGlassSelectedInfo& info);
    void p_setSelected(bool selected);

    const std::shared_ptr<ui::View>& frameView() const { return frameView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<ui::ImageView>& checkImageView() const { return checkImageView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> frameView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
    std::shared_ptr<ui::ImageView> checkImageView_;
};
