#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the lens sheet: the lens picture, and in a bordered box its name, price, chosen mark and the range of
// short-sightedness and astigmatism it fits.
class glassLensCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "lensList";
    static constexpr double kRowHeight = 70;

    glassLensCell();
    std::string typeName() const override { return "glassLensCell"; }

    // Builds the parts, (W − 45) × 70, white, without selection highlight.
    void initUI();
    // Name, picture (placeholder "home_placeholder"), "¥" price (one decimal, two when it has single fen) and the fit-range text of a lens entry.
    void setCellWithDict(const base::Json& lensEntry);
    void setSelectStyle();
    void setUnSelectStyle();

    // The fit-range text of a lens entry: "适合近视<min>～<max>度 散光<min>~<max>度".
    static std::string fitRangeText(const base::Json& lensEntry);

    const std::shared_ptr<ui::ImageView>& lensImageView() const { return imageView_; }
    const std::shared_ptr<ui::View>& bgView() const { return bgView_; }
    const std::shared_ptr<ui::ImageView>& tagView() const { return tagView_; }
    const std::shared_ptr<ui::Label>& priceLable() const { return priceLable_; }
    const std::shared_ptr<ui::Label>& nameLable() const { return nameLable_; }
    const std::shared_ptr<ui::Label>& decLable() const { return decLable_; }

private:
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::View> bgView_;
    std::shared_ptr<ui::ImageView> tagView_;
    std::shared_ptr<ui::Label> priceLable_;
    std::shared_ptr<ui::Label> nameLable_;
    std::shared_ptr<ui::Label> decLable_;
};
