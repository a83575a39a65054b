#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableViewCell.h"

class KVRFlowDetailModel;

namespace ui {
class Label;
}

// One movement of the traffic history (nib "KVRFlowDetailTableViewCell"): when, income or expense, what for, the
// MB moved and the balance after it. The shown movement is held weakly; the list owns it.
class KVRFlowDetailTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRFlowDetailTableViewCell";
    static constexpr const char* kNibName = "KVRFlowDetailTableViewCell";
    static constexpr double kRowHeight = 44;

    explicit KVRFlowDetailTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<KVRFlowDetailTableViewCell> create(const std::string& reuseIdentifier = kReuseIdentifier);
    std::string typeName() const override { return "KVRFlowDetailTableViewCell"; }

    // Fills the row. A movement that is neither income (0) nor expense (1) shows no type and no count.
    void setFlowDetailModel(const std::shared_ptr<KVRFlowDetailModel>& model);
    std::shared_ptr<KVRFlowDetailModel> flowDetailModel() const { return flowDetailModel_.lock(); }

    void layoutSubviews() override;

    // The columns, left to right, as the header's titles name them; the two number columns (the rest of the width)
    // are each wide enough for their titles "流量(M)" and "余额(M)" with room between them.
    static constexpr double kTimeWidth = 0.3;
    static constexpr double kTypeWidth = 0.1;
    static constexpr double kActionWidth = 0.31;
    static constexpr double kCountWidth = 0.145;
    static void layoutColumns(const std::vector<std::shared_ptr<ui::Label>>& columns, double width, double height);

    std::shared_ptr<ui::Label> flowTimeLabel;
    std::shared_ptr<ui::Label> flowTypeLabel;
    std::shared_ptr<ui::Label> flowActionLabel;
    std::shared_ptr<ui::Label> flowCountLabel;
    std::shared_ptr<ui::Label> flowTotalCountLabel;

private:
    std::weak_ptr<KVRFlowDetailModel> flowDetailModel_;
};
