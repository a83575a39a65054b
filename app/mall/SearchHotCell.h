/*
 * Declares a grid cell around one centred label; the text is set separately from the layout, so
 * either may come first.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

// One hot word of the search screen's grid.
class SearchHotCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SearchHotCell";

    // The frame may be left empty, because the label gets its place in layoutSubviews.
    explicit SearchHotCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "SearchHotCell"; }

    void setCellWithString(const std::string& text);
    const std::shared_ptr<ui::Label>& hotLabel() const { return hotLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> hotLabel_;
};
