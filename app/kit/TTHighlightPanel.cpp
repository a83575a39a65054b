/*
 * Turns touches that began in the panel into a highlight, a delayed clearing of it and an action
 * when the finger lifts inside. Each handler first looks for the panel's own touch with ownTouch
 * and does nothing without one; leaving the outline, lifting and cancelling all end in
 * setNormalState. The subclass supplies the outline and the look.
 */
#include "app/kit/TTHighlightPanel.h"

#include "platform/base/Dispatch.h"

void TTHighlightPanel::setNormalState(bool outside) {
    if (!outside) {
        auto receiver = target.lock();
        if (receiver && action) action(receiver, *this);
    }
    // The delayed task holds the panel weakly, so waiting for it does not keep a removed panel
    // alive; if the panel is gone by then, the clearing is skipped.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    base::dispatch::after(kHighlightClearDelay, [weakSelf] {
        if (auto self = std::static_pointer_cast<TTHighlightPanel>(weakSelf.lock())) self->setHighlightDisable();
    });
}

const ui::Touch* TTHighlightPanel::ownTouch(const std::vector<ui::Touch>& touches) const {
    for (const auto& touch : touches) {
        if (touch.view.lock().get() == this) return &touch;
    }
    return nullptr;
}

void TTHighlightPanel::touchesBegan(const std::vector<ui::Touch>& touches, const ui::Event&) {
    const ui::Touch* touch = ownTouch(touches);
    if (!touch) return;
    const ui::Point point = touch->locationInView(this);
    if (highlightsAtBegin(point)) setHighlightForLocation(point);
}

void TTHighlightPanel::touchesMoved(const std::vector<ui::Touch>& touches, const ui::Event&) {
    const ui::Touch* touch = ownTouch(touches);
    if (!touch) return;
    if (!outlineContains(touch->locationInView(this))) setNormalState(true);
}

void TTHighlightPanel::touchesEnded(const std::vector<ui::Touch>& touches, const ui::Event&) {
    const ui::Touch* touch = ownTouch(touches);
    if (!touch) return;
    auto keepAlive = shared_from_this(); // the action may remove the panel
    setNormalState(!outlineContains(touch->locationInView(this)));
}

void TTHighlightPanel::touchesCancelled(const std::vector<ui::Touch>& touches, const ui::Event&) {
    if (ownTouch(touches)) setNormalState(true);
}
