/*
 * Makes the labels and buttons of the rows, loads their pictures and holds their four colours. The
 * factories return views that have no parent yet, so the caller must add them to one.
 */
#include "app/reviews/ReviewViewParts.h"

#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"

namespace reviewparts {

std::shared_ptr<ui::Label> label(const ui::Rect& frame, double fontSize, const ui::Color& colour,
                                 const char* identifier) {
    auto made = ui::Label::create(frame);
    made->setFont(ui::Font::systemFont(fontSize));
    made->setTextColor(colour);
    // Labels may stay unnamed, hence the test; outlinedButton passes its name on as it comes.
    if (identifier) made->setAccessibilityIdentifier(identifier);
    return made;
}

std::shared_ptr<ui::Button> outlinedButton(const ui::Rect& frame, const std::string& title, const ui::Color& colour,
                                           const char* identifier) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setBorderWidth(1);
    button->setBorderColor(colour);
    button->setCornerRadius(2);
    button->setTitle(title);
    button->setTitleColor(colour);
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

void showPicture(ui::ImageView& view, const std::string& url) {
    // An empty address takes both steps: cancelling stops a load begun for an earlier row from
    // delivering its picture late, and clearing removes the one already shown. Otherwise a reused
    // cell could show another item's picture.
    if (url.empty()) {
        view.cancelImageLoad();
        view.setImage(nullptr);
        return;
    }
    view.setImageWithURL(url);
}

ui::Color dark() { return ui::Color::fromRGB255(56, 49, 49); }
ui::Color red() { return ui::Color::fromRGB255(221, 39, 39); }
ui::Color lineGrey() { return ui::Color::fromRGB255(210, 210, 210); }
ui::Color pageGrey() { return ui::Color::fromRGB255(249, 249, 250); }

} // namespace reviewparts
