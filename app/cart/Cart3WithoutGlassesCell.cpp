/*
 * Builds the cart row without a lens section, relying on the base class for all its views and
 * changing only when the size line shows.
 */
#include "app/cart/Cart3WithoutGlassesCell.h"

#include "app/api/records/KVRCart3ItemInfo.h"
#include "platform/ui/Label.h"

Cart3WithoutGlassesCell::Cart3WithoutGlassesCell() : Cart3ItemCell(kReuseIdentifier, 7) {}

std::shared_ptr<Cart3WithoutGlassesCell> Cart3WithoutGlassesCell::create() {
    return std::make_shared<Cart3WithoutGlassesCell>();
}

// The label is hidden or shown on every call, so a reused row never keeps the previous line's
// state.
void Cart3WithoutGlassesCell::setCellWithCart3ItemInfo(const KVRCart3ItemInfo& info) {
    Cart3ItemCell::setCellWithCart3ItemInfo(info);
    // Accessories carry no size.
    frameLabel->setHidden(!(info.size && info.is_ambitus == "1"));
}

void Cart3WithoutGlassesCell::layoutSubviews() {
    Cart3ItemCell::layoutSubviews();
    layoutFramePart(5);
}
