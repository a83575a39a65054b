#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class KVRflowFunction;
class KVRTrafficDetailTableViewCell;

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// Told when the button of an earning task's row is tapped.
class KVRTrafficDetailCellDelegate {
public:
    virtual ~KVRTrafficDetailCellDelegate() = default;
    virtual void productCell(KVRTrafficDetailTableViewCell& cell, const std::shared_ptr<KVRflowFunction>& task) = 0;
};

// One earning task of the traffic wallet (nib "KVRTrafficDetailTableViewCell"): its icon, title and description,
// and the button whose caption the server gives; the button is enabled only while the task can be started.
class KVRTrafficDetailTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRTrafficDetailTableViewCell";
    static constexpr const char* kNibName = "KVRTrafficDetailTableViewCell";
    static constexpr const char* kPlaceholderImage = "tlChangetwo";
    static constexpr double kRowHeight = 44;

    explicit KVRTrafficDetailTableViewCell(std::string reuseIdentifier);
    // The row as its nib makes it, after awakeFromNib.
    static std::shared_ptr<KVRTrafficDetailTableViewCell> create(const std::string& reuseIdentifier = kReuseIdentifier);
    std::string typeName() const override { return "KVRTrafficDetailTableViewCell"; }

    void setFunctionDetail(std::shared_ptr<KVRflowFunction> task);
    const std::shared_ptr<KVRflowFunction>& functionDetail() const { return functionDetail_; }
    void setDelegate(std::weak_ptr<KVRTrafficDetailCellDelegate> delegate) { delegate_ = std::move(delegate); }

    void buttonClicked();
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> iconImageView;
    std::shared_ptr<ui::Label> titleLable;
    std::shared_ptr<ui::Label> contentLable;
    std::shared_ptr<ui::Button> functionBtn;

private:
    void awakeFromNib();

    std::shared_ptr<KVRflowFunction> functionDetail_;
    std::weak_ptr<KVRTrafficDetailCellDelegate> delegate_;
};
