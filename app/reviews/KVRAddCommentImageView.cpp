/*
 * Sizes the six-slot grid from the screen width and hands the slots themselves to the base class.
 */
#include "app/reviews/KVRAddCommentImageView.h"

#include "platform/ui/Screen.h"

double KVRAddCommentImageView::slotSide() { return (ui::Screen::main().size().width - 60) / 3; }

KVRAddCommentImageView::KVRAddCommentImageView()
    : KVRPhotoGridView({0, 0, ui::Screen::main().size().width, slotSide() * 2 + 10}, kSlotCount) {
    setAccessibilityIdentifier("addCommentImageView");
}

std::shared_ptr<KVRAddCommentImageView> KVRAddCommentImageView::create() {
    auto view = std::make_shared<KVRAddCommentImageView>();
    const double W = ui::Screen::main().size().width;
    // At 320 points wide a slot is 86.67, so three take 260 of the grid's 280 and leave 20 for two
    // gaps of 10.
    view->addGrid({20, 0, W - 40, view->frame().height()}, slotSide());
    return view;
}
