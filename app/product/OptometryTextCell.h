/*
 * Declares a collection cell that owns its labels and check image and exposes them read-only
 * through getters. Content and selection are set by separate calls, and neither changes the other.
 * The cell keeps no copy of the record or of the selected flag: both exist only as label texts,
 * colours and the check mark's visibility.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A forward declaration is enough, since the record is only taken by reference here.
class KVROptometry;

// A typed prescription's card in the lens-with-prescription chooser: the name and both eyes' spheres, as signed
// values and in words, with a red check mark when chosen. Registered under its class name.
class OptometryTextCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "OptometryTextCell";

    // Leaves the card complete but unselected and without values.
    explicit OptometryTextCell(const ui::Rect& frame = {});
    static std::shared_ptr<OptometryTextCell> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "OptometryTextCell"; }

    // Run by the constructor; running it again hides the check mark but leaves the text colours as
    // they are.
    void awakeFromNib();
    void setCellWithInfo(const KVROptometry& optometry);
    void p_setSelected(bool selected);
    // Both text helpers forward to OptometryValueTexts, so a format change belongs there.
    static std::string symbolsDouble(double value);
    static std::string formatTheDegree(double value);

    const std::shared_ptr<ui::ImageView>& checkImageView() const { return checkImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& leftTitleLabel() const { return leftTitleLabel_; }
    const std::shared_ptr<ui::Label>& leftLabel() const { return leftLabel_; }
    const std::shared_ptr<ui::Label>& leftDetailLabel() const { return leftDetailLabel_; }
    const std::shared_ptr<ui::Label>& rightTitleLabel() const { return rightTitleLabel_; }
    const std::shared_ptr<ui::Label>& rightLabel() const { return rightLabel_; }
    const std::shared_ptr<ui::Label>& rightDetailLabel() const { return rightDetailLabel_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> checkImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> leftTitleLabel_;
    std::shared_ptr<ui::Label> leftLabel_;
    std::shared_ptr<ui::Label> leftDetailLabel_;
    std::shared_ptr<ui::Label> rightTitleLabel_;
    std::shared_ptr<ui::Label> rightLabel_;
    std::shared_ptr<ui::Label> rightDetailLabel_;
};
