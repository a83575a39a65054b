/*
 * Builds the custom buttons for navigation bars and puts them on a navigation item. Each public
 * builder starts from makeButton, which sets the font and connects the tap, and then adds its
 * picture or title. install wraps a finished button in a bar item and replaces whatever that side
 * held.
 */
#include "app/kit/TTBarButtons.h"

#include <algorithm>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextMetrics.h"

namespace {

// An empty action adds no handler, so a tap never calls an empty std::function, which would throw.
std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, std::function<void()> action) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->titleLabel()->setFont(ui::Font::boldSystemFont(TTBarButtons::kTitleFontSize));
    if (action) {
        // The closure takes over the action with all it captures, so an action that holds its
        // screen strongly keeps that screen alive for as long as the handler exists.
        button->addAction(ui::ControlEvent::TouchUpInside, [action = std::move(action)](ui::Control&) { action(); });
    }
    return button;
}

} // namespace

ui::Color TTBarButtons::lightTitleColor() { return ui::Color::white(); }
// fromWhite gets a fraction: 114 of 255 is about 0.447, and 134 below about 0.525.
ui::Color TTBarButtons::pressedTitleColor() { return ui::Color::fromWhite(114.0 / 255.0); }
ui::Color TTBarButtons::defaultRightTitleColor() { return ui::Color::fromWhite(134.0 / 255.0); }

void TTBarButtons::install(ui::NavigationItem& item, Side side, const std::shared_ptr<ui::Button>& button) {
    std::vector<std::shared_ptr<ui::BarButtonItem>> items{ui::BarButtonItem::fixedSpace(kEdgeSpacerWidth),
                                                          ui::BarButtonItem::withCustomView(button)};
    if (side == Side::Left) {
        item.setLeftBarButtonItems(std::move(items));
    } else {
        item.setRightBarButtonItems(std::move(items));
    }
}

std::shared_ptr<ui::Button> TTBarButtons::backButton(std::function<void()> action) {
    auto button = makeButton({0, 0, kButtonSize, kButtonSize}, std::move(action));
    button->setImage(ui::Image::named("navi_back"));
    button->setImageEdgeInsets({0, 0, 0, 10});
    button->setAccessibilityIdentifier("navi_back");
    return button;
}

std::shared_ptr<ui::Button> TTBarButtons::titleButton(const std::string& title, const ui::Color& normal,
                                                      const ui::Color& highlighted, double width,
                                                      std::function<void()> action) {
    if (width <= 0) {
        // The measuring font has to match the one makeButton sets, or the fitted width would be
        // wrong. A title 30 points wide gives 44, one of 60 gives 60.
        width = std::max(kButtonSize, ui::TextMetrics::width(title, ui::Font::boldSystemFont(kTitleFontSize)));
    }
    auto button = makeButton({0, 0, width, kButtonSize}, std::move(action));
    button->setTitle(title);
    button->setTitleColor(normal);
    button->setTitleColor(highlighted, ui::ControlState::Highlighted);
    return button;
}

std::shared_ptr<ui::Button> TTBarButtons::iconButton(const std::string& imageName, std::function<void()> action) {
    auto button = makeButton({0, 0, kButtonSize, kButtonSize}, std::move(action));
    button->setImage(ui::Image::named(imageName));
    button->setTitleColor(lightTitleColor());
    button->setTitleColor(pressedTitleColor(), ui::ControlState::Highlighted);
    // The picture's name is also the identifier, so renaming the picture changes how the button is
    // found.
    button->setAccessibilityIdentifier(imageName);
    return button;
}
