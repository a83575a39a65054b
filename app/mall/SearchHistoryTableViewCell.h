/*
 * Declares a table row around one label, which the constructor makes and setCellWithString fills.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One recent keyword of the search screen's history table.
class SearchHistoryTableViewCell : public ui::TableViewCell {
public:
    // The constructor passes this to the base class, so a table has to register and dequeue the
    // row under the same text.
    static constexpr const char* kReuseIdentifier = "SearchHistoryTableViewCell";

    SearchHistoryTableViewCell();
    std::string typeName() const override { return "SearchHistoryTableViewCell"; }

    void setCellWithString(const std::string& text);
    const std::shared_ptr<ui::Label>& historyLabel() const { return historyLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> historyLabel_;
};
