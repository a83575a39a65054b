/*
 * Builds the strip once in the constructor; afterwards only the hidden flags of the two red marks
 * change, and they are the sole record of which tab is selected. Button taps have no action
 * attached here, so a selection changes through leftSelect, rightSelect or the resting position of
 * a paging scroll.
 */
#include "app/reviews/KVRWaitCommentTopBar.h"

#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

namespace {

std::shared_ptr<ui::Button> topBarButton(const ui::Rect& frame, const char* identifier) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setTitleColor(ui::Color::fromRGB255(221, 39, 39));
    button->titleLabel()->setFont(ui::Font::systemFont(13));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

// Takes the centre rather than the left edge: for a 320-point bar the left mark is centred on 80
// and spans 42.5 to 117.5, on the bottom 3 of the 40 points.
std::shared_ptr<ui::View> topBarMark(double centreX, const char* identifier) {
    auto mark = ui::View::create({centreX - 37.5, KVRWaitCommentTopBar::kHeight - 3, 75, 3});
    mark->setBackgroundColor(ui::Color::fromRGB255(221, 39, 39));
    mark->setAccessibilityIdentifier(identifier);
    return mark;
}

} // namespace

KVRWaitCommentTopBar::KVRWaitCommentTopBar() {
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, kHeight});
    setBackgroundColor(ui::Color::white());
    leftBtn = topBarButton({0, 0, W / 2, kHeight}, "leftBtn");
    addSubview(leftBtn);
    rightBtn = topBarButton({W / 2, 0, W / 2, kHeight}, "rightBtn");
    addSubview(rightBtn);
    auto line = ui::View::create({0, kHeight - 1, W, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    addSubview(line);
    // The marks are added after the grey line so that they draw over it, each centred under its
    // half-width button.
    leftLine = topBarMark(W / 4, "leftLine");
    addSubview(leftLine);
    rightLine = topBarMark(W * 3 / 4, "rightLine");
    addSubview(rightLine);
    // Needs both marks to exist, and leaves exactly one of them showing from the start.
    leftSelect();
}

std::shared_ptr<KVRWaitCommentTopBar> KVRWaitCommentTopBar::create() { return std::make_shared<KVRWaitCommentTopBar>(); }

void KVRWaitCommentTopBar::leftSelect() {
    leftLine->setHidden(false);
    rightLine->setHidden(true);
}

void KVRWaitCommentTopBar::rightSelect() {
    leftLine->setHidden(true);
    rightLine->setHidden(false);
}

void KVRWaitCommentTopBar::selectForPageOffset(double offsetX, double pageWidth) {
    // With a page width of 0 both tests would match at offset 0, and the left tab wins.
    if (offsetX == 0) leftSelect();
    else if (offsetX == pageWidth) rightSelect();
}
