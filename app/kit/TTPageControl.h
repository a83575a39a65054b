#pragma once

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"

// A page indicator whose dots are pictures: `imageCurrent` for the current page, `imageNormal` for the others.
// Each dot carries an image view that is refreshed whenever the images or the current page change.
class TTPageControl : public ui::PageControl {
public:
    static constexpr double kDotGap = 10;
    static constexpr double kControlHeight = 36;

    explicit TTPageControl(const ui::Rect& frame = {}) : ui::PageControl(frame) {}
    static std::shared_ptr<TTPageControl> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "TTPageControl"; }

    const std::shared_ptr<ui::Image>& imageNormal() const { return imageNormal_; }
    void setImageNormal(std::shared_ptr<ui::Image> image);
    const std::shared_ptr<ui::Image>& imageCurrent() const { return imageCurrent_; }
    void setImageCurrent(std::shared_ptr<ui::Image> image);

    void setCurrentPage(int page) override;
    void updateCurrentPageDisplay() override;
    void endTracking(const ui::Touch& touch, const ui::Event& event) override;
    // Width (n − 1)·10 + n·(current image width / 2), height 36.
    ui::Size sizeForNumberOfPages(int pages) const override;

    // The dot's first direct image view, made with the dot's size and added when it has none.
    std::shared_ptr<ui::ImageView> imageViewForSubview(ui::View& dot);
    // Puts the current or normal image on every dot.
    void updateDots();

private:
    std::shared_ptr<ui::Image> imageNormal_;
    std::shared_ptr<ui::Image> imageCurrent_;
};
