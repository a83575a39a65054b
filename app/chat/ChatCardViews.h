#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMetrics.h"

namespace ui {
class Image;
class Label;
}

// What the three card bubbles share: their labels and the picture shown while a card's picture downloads.
struct ChatCardViews {
    // The grey of secondary texts (order numbers, times).
    static ui::Color grey() { return ui::Color::fromRGB255(142, 142, 147); }

    // A label on a clear background.
    static std::shared_ptr<ui::Label> label(const ui::Rect& frame, double fontSize, const ui::Color& color,
                                            const std::string& identifier,
                                            ui::TextAlignment alignment = ui::TextAlignment::Natural);

    // The app picture named by the "ext" entry "imageName"; nothing when missing, empty or not a plain picture
    // name (a name from another client never reaches outside the app's pictures).
    static std::shared_ptr<ui::Image> placeholder(const base::Json& ext);
};
