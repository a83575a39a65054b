#pragma once

#include <memory>
#include <string>

#include "platform/ui/Font.h"

namespace ui {

class Label;
class View;

// Adds an alert's title or message to `box` (`width` wide): a centred, wrapping label at `y` with 16-point side
// margins; `y` moves below it. Nothing is added for an empty text.
std::shared_ptr<Label> addAlertLabel(View& box, const std::string& text, const Font& font, double width, double& y);

} // namespace ui
