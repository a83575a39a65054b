/*
 * Declares a tile that owns its record but refers only weakly to its two subviews, which the
 * content view owns. They are created when the first record is set.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui
class KVRPDHMoreInfo;

// A tile of the function list: the function's picture with its title under it.
class PdhMoreCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "PdhMoreCell";

    explicit PdhMoreCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "PdhMoreCell"; }

    void setPdhMoreInfo(std::shared_ptr<KVRPDHMoreInfo> info);
    const std::shared_ptr<KVRPDHMoreInfo>& pdhMoreInfo() const { return pdhMoreInfo_; }
    // Null before the first setPdhMoreInfo call, and also once the view has left the hierarchy and
    // been released; initUI and layoutSubviews depend on that null.
    std::shared_ptr<ui::ImageView> pdhImageView() const { return pdhImageView_.lock(); }
    std::shared_ptr<ui::Label> pdhTitleLabel() const { return pdhTitleLabel_.lock(); }

    void layoutSubviews() override;

private:
    void initUI();

    std::shared_ptr<KVRPDHMoreInfo> pdhMoreInfo_;
    std::weak_ptr<ui::ImageView> pdhImageView_;
    std::weak_ptr<ui::Label> pdhTitleLabel_;
};
