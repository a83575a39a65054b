#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

// One line of the older home family's search list: a recent keyword or a hot word.
class HomeSearchCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HomeSearchCell";

    explicit HomeSearchCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "HomeSearchCell"; }

    void setCellWithString(const std::string& text);
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::View> line_;
};
