#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"

namespace ui {
class ImageView;
}

// The small views the review and after-sales rows are made of, in their shared looks.
namespace reviewparts {

// A label of the system font of that size and colour, named when `identifier` is given.
std::shared_ptr<ui::Label> label(const ui::Rect& frame, double fontSize, const ui::Color& colour,
                                 const char* identifier = nullptr);
// The rows' outlined button: a 1-point border of the colour, corner radius 2, the title in the colour at 14 points.
std::shared_ptr<ui::Button> outlinedButton(const ui::Rect& frame, const std::string& title, const ui::Color& colour,
                                           const char* identifier);
// Shows the picture at the address through the image cache (none for an empty address).
void showPicture(ui::ImageView& view, const std::string& url);

// The rows' colours.
ui::Color dark();
ui::Color red();
ui::Color lineGrey();
ui::Color pageGrey();

} // namespace reviewparts
