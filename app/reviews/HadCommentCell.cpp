/*
 * Supplies the reviewed item's row with its reuse identifier, its height and the place of its
 * button, while the shared base class does the rest.
 */
#include "app/reviews/HadCommentCell.h"

#include "platform/ui/Screen.h"

HadCommentCell::HadCommentCell() : KVRCommentItemCell(kReuseIdentifier, kRowHeight) {}

std::shared_ptr<HadCommentCell> HadCommentCell::create() {
    auto cell = std::make_shared<HadCommentCell>();
    cell->initUI();
    return cell;
}

ui::Rect HadCommentCell::serviceFrame() const {
    const double W = ui::Screen::main().size().width;
    // At 375 points wide the button is 93.75 wide and starts at 375 − 15 − 93.75 = 266.25;
    // vertically it runs from 88 to 118.
    const double width = W / 320 * 80;
    // Level with the bottom of the thumbnails (50 + 68 within the card).
    return {W - 15 - width, 50 + 68 - 30, width, 30};
}
