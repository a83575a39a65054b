/*
 * Adds a centred, wrapping label to an alert's box and moves y past it, so repeated calls stack
 * downwards; empty text leaves y alone.
 */
#include "platform/ui/AlertLayout.h"

#include "platform/ui/Label.h"

namespace ui {

std::shared_ptr<Label> addAlertLabel(View& box, const std::string& text, const Font& font, double width, double& y) {
    if (text.empty()) return nullptr;
    auto label = Label::create();
    label->setText(text);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    // Margins of 16 on each side leave 238 points for text in a box 270 wide.
    const Size size = label->sizeThatFits({width - 32, 1.0e4});
    label->setFrame({16, y, width - 32, size.height});
    y += size.height + 4;
    box.addSubview(label);
    return label;
}

} // namespace ui
