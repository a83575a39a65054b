/*
 * Runs the life of a dimmed overlay: it covers a host view, centres a white box in it, and
 * animates in and out. showInView does the setup and ends in animatedIn, while animatedOut takes
 * the overlay off its host when it completes. The box is made on first request, so it exists
 * whichever method needs it first.
 */
#include "app/cart/KVRBaseAlertView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

KVRBaseAlertView::KVRBaseAlertView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::fromRGB255(0, 0, 0, 0.6));
}

std::shared_ptr<KVRBaseAlertView> KVRBaseAlertView::create(const ui::Rect& frame) {
    auto alert = std::make_shared<KVRBaseAlertView>(frame);
    alert->addSubview(alert->contentView());
    return alert;
}

const std::shared_ptr<ui::View>& KVRBaseAlertView::contentView() {
    if (!contentsView) {
        contentsView = ui::View::create();
        contentsView->setBackgroundColor(*ui::Color::fromHex("#ffffff"));
        contentsView->setCornerRadius(10);
        contentsView->setClipsToBounds(true);
    }
    return contentsView;
}

void KVRBaseAlertView::show() {
    if (auto window = ui::Application::shared().keyWindow()) showInView(window);
}

void KVRBaseAlertView::showInView(const std::shared_ptr<ui::View>& view) {
    if (!view) return;
    const auto bounds = view->bounds();
    setFrame(bounds);
    // An alert built through its constructor, as a subclass may be, has no box attached yet; one
    // from create() already has, and is not given it twice.
    if (!contentView()->superview()) addSubview(contentView());
    // Only the position is set, so the box keeps the size it was given. In a host of 320 by 568
    // its centre lands at 160, 284.
    contentView()->setCenter({bounds.width() / 2, bounds.height() / 2});
    view->addSubview(shared_from_this());
    animatedIn();
}

void KVRBaseAlertView::animatedIn() {
    // The start state is set outside the animation block, so the overlay jumps to enlarged and
    // invisible, and only the way back to normal is animated.
    setTransform(ui::AffineTransform::makeScale(kScale, kScale));
    setAlpha(0);
    // The blocks hold the overlay weakly, so a running animation does not keep it alive and does
    // nothing once it is gone.
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::View::animate(kInSeconds, [weak] {
        if (auto self = weak.lock()) {
            self->setAlpha(1);
            self->setTransform(ui::AffineTransform::identity());
        }
    });
}

void KVRBaseAlertView::animatedOut() {
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::View::animate(
        kOutSeconds,
        [weak] {
            if (auto self = weak.lock()) {
                self->setTransform(ui::AffineTransform::makeScale(kScale, kScale));
                self->setAlpha(0);
            }
        },
        [weak](bool finished) {
            auto self = weak.lock();
            if (self && finished) self->removeFromSuperview();
        });
}
