#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

// One square picture of a theme page.
class ThemeDetailCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ThemeDetailCell";

    explicit ThemeDetailCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "ThemeDetailCell"; }
    void layoutSubviews() override;
    // The picture at the URL, with "placeholder" until it arrives.
    void setCellWithDict(const std::string& url);
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

private:
    std::shared_ptr<ui::ImageView> imageView_;
};
