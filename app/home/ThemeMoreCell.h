#pragma once

#include <memory>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

// A square tile of the theme list: the theme's picture only.
class ThemeMoreCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ThemeMoreCell";

    explicit ThemeMoreCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "ThemeMoreCell"; }

    // The entry's "image_url" with the "placeholder" picture until it arrives; nothing for a non-object entry.
    void setCellWithDict(const base::Json& entry);
    const std::shared_ptr<ui::ImageView>& themeImageView() const { return themeImageView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> themeImageView_;
};
