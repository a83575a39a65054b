#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
}

// A gender row: its text and, on the right, a round mark that is filled on the user's current gender.
class KVRGenderTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "GenderTableViewCell";
    static constexpr double kMarkSize = 17;

    explicit KVRGenderTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    std::string typeName() const override { return "KVRGenderTableViewCell"; }

    const std::shared_ptr<ui::ImageView>& cellImageView();
    bool genderSelected() const { return genderSelected_; }
    void setGenderSelected(bool selected);

private:
    std::shared_ptr<ui::ImageView> cellImageView_;
    bool genderSelected_ = false;
};
