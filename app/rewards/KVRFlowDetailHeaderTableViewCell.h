/*
 * Declares a table cell that serves as the header of the history list: create fills it with the
 * titles, and layoutSubviews places them afresh whenever the cell is laid out.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

// The column titles above the traffic history (nib "KVRFlowDetailHeaderTableViewCell"); no behaviour of its own.
class KVRFlowDetailHeaderTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRFlowDetailHeaderTableViewCell";
    static constexpr const char* kNibName = "KVRFlowDetailHeaderTableViewCell";
    // The history screen returns this as its header height; the titles are stretched to the height
    // of the content view.
    static constexpr double kHeight = 35;

    explicit KVRFlowDetailHeaderTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<KVRFlowDetailHeaderTableViewCell> create(
        const std::string& reuseIdentifier = kReuseIdentifier);
    std::string typeName() const override { return "KVRFlowDetailHeaderTableViewCell"; }

    void layoutSubviews() override;
};
