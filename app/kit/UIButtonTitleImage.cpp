/*
 * Measures title and image, then shifts them with edge insets, given as top, left, bottom, right.
 * Equal and opposite left and right insets move a part sideways without changing its room. Call
 * these again after the title, font or image changes, since the insets are not recomputed.
 */
#include "app/kit/UIButtonTitleImage.h"

#include "app/kit/UIViewDDAddition.h"
#include "platform/ui/TextMetrics.h"

ui::Size UIButtonTitleImage::titleSize(const ui::Button& button) {
    return ui::TextMetrics::size(button.title().value_or(""), button.titleLabel()->font());
}

ui::Size UIButtonTitleImage::imageSize(const ui::Button& button) {
    auto image = button.image();
    return image ? image->size() : ui::Size{};
}

void UIButtonTitleImage::titleImageAlignLeftWithSpacing(ui::Button& button, float spacing) {
    double title = titleSize(button).width;
    double image = imageSize(button).width;
    // With title 40, image 16 and spacing 4 the button becomes 80 wide, the image moves right by
    // 44 and the title left by 16, which swaps them.
    UIViewDDAddition::setWidth(button, title + image + 20 + spacing);
    button.setImageEdgeInsets({0, spacing + title, 0, -(spacing + title)});
    button.setTitleEdgeInsets({0, -image, 0, image});
}

void UIButtonTitleImage::titleImageAlignCenterWithSpacing(ui::Button& button, float spacing) {
    double title = titleSize(button).width;
    // Moves just the image; the button's width and title insets stay as they were.
    button.setImageEdgeInsets({0, spacing + title, 0, -(spacing + title)});
}

void UIButtonTitleImage::titleImageAlignRightWithSpacing(ui::Button& button, float spacing) {
    double title = titleSize(button).width;
    double image = imageSize(button).width;
    // With the same sizes the image's right inset is 13 - 40 = -27 and the title's is 4 + 16 + 13
    // = 33.
    button.setImageEdgeInsets({0, 0, 0, 13 - title});
    button.setTitleEdgeInsets({0, 0, 0, spacing + image + 13});
}
