#pragma once

#include <memory>

namespace ui {
class ImageView;
class Label;
class TableViewCell;
} // namespace ui

// The four views both rows of the message centre show: the picture on the left, the title with the date on its
// right, and the detail line under them.
struct MessageCentreRowViews {
    static constexpr double kRowHeight = 70;
    static constexpr double kImageSide = 44;

    std::shared_ptr<ui::ImageView> image;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> detail;
    std::shared_ptr<ui::Label> date;

    // Makes the views, named after their outlets, in the cell's content view.
    static MessageCentreRowViews addTo(ui::TableViewCell& cell);
    // Places them in the cell's content view.
    void layout(ui::TableViewCell& cell) const;
};
