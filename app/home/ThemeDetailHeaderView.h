#pragma once

#include <memory>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The page-tall header of a theme page: the product's banner picture (with a button over it), title, date,
// description, the like count and the share and detail buttons.
class ThemeDetailHeaderView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "ThemeDetailHeaderView";

    explicit ThemeDetailHeaderView(const ui::Rect& frame = {});
    std::string typeName() const override { return "ThemeDetailHeaderView"; }
    void layoutSubviews() override;

    // Fills the header from a product dictionary; values of the wrong kind show as empty.
    void setHeaderViewWithDict(const base::Json& product);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
    const std::shared_ptr<ui::Button>& loveButton() const { return loveButton_; }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<ui::Button>& detailButton() const { return detailButton_; }
    const std::shared_ptr<ui::Button>& imageMaskButton() const { return imageMaskButton_; }

private:
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::Label> descLabel_;
    std::shared_ptr<ui::Button> loveButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::Button> detailButton_;
    std::shared_ptr<ui::Button> imageMaskButton_;
};
