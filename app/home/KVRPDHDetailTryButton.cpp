/*
 * Passes highlight changes to block after the base button handles them.
 */
#include "app/home/KVRPDHDetailTryButton.h"

void KVRPDHDetailTryButton::setHighlighted(bool highlighted) {
    ui::Button::setHighlighted(highlighted);
    if (block) block(highlighted);
}
