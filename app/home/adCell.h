#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
}

// One advertisement of the ticker: a square picture on the left and a wide one on the right.
class adCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "lensList";

    adCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}
    std::string typeName() const override { return "adCell"; }

    void reLoadData(const base::Json& ad);
    const std::shared_ptr<ui::ImageView>& leftImageV() const { return leftImageV_; }
    const std::shared_ptr<ui::ImageView>& rightImageV() const { return rightImageV_; }

private:
    void initUI();

    std::shared_ptr<ui::ImageView> leftImageV_;
    std::shared_ptr<ui::ImageView> rightImageV_;
};
