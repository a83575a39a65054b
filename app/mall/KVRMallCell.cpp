/*
 * Adds a sold-out overlay to the shared product tile and keeps it matched to the picture and the
 * stock.
 */
#include "app/mall/KVRMallCell.h"

#include "app/api/records/KVRProduct.h"
#include "app/home/KVRStockOutView.h"
#include "platform/ui/ImageView.h"

KVRMallCell::KVRMallCell(const ui::Rect& frame)
    : KVRMallProductTileCell(frame, "mallImageView", "goodsSalesNumerLabel") {
    mallImageView()->setFrame({0, 0, frame.width(), frame.width()});
    // The sold-out overlay lies just above the picture, in the picture's parent.
    auto overlay = KVRStockOutView::create(mallImageView()->frame());
    contentView()->insertSubviewAbove(overlay, mallImageView());
    overlay->setHidden(true);
    // Held weakly because the view tree owns the overlay, hence the null checks below.
    stockView_ = overlay;
}

void KVRMallCell::layoutSubviews() {
    KVRMallProductTileCell::layoutSubviews();
    // Must follow the base layout, which sets the picture's frame.
    if (auto overlay = stockView()) overlay->setFrame(mallImageView()->frame());
}

void KVRMallCell::productDidChange() {
    // Stock of 1 hides the overlay, 0 shows it.
    if (auto overlay = stockView()) overlay->setHidden(product()->inventory > 0);
}
