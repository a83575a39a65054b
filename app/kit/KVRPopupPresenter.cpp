/*
 * Shows a view centred over a screen, with a dimming button behind it that closes it when tapped.
 * presentPopupView() adds both views to the screen's view and records them in a map shared by the
 * whole process; dismissPopupView() animates them out, and its completion removes the views,
 * erases the record and runs the callback. The record lasts until that completion, so a screen
 * takes no second popup while the first is still leaving.
 */
#include "app/kit/KVRPopupPresenter.h"

#include <map>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace {

// The record owns the popup and its background but refers to the screen weakly, so an open popup
// does not keep its screen alive. `closing` is set once the way out has begun and makes further
// dismissals do nothing.
struct PopupEntry {
    std::weak_ptr<ui::ViewController> owner;
    std::shared_ptr<ui::View> popup;
    std::shared_ptr<ui::Button> background;
    KVRPopupPresenter::Animation animation;
    std::function<void()> dismissed;
    bool closing = false;
};

// The key is an address used for comparison, never dereferenced. A new screen may get the address
// of a destroyed one, which is why presentPopupView() clears expired owners before it looks for an
// entry.
std::map<const ui::ViewController*, PopupEntry>& popupEntries() {
    static std::map<const ui::ViewController*, PopupEntry> entries;
    return entries;
}

// A 300 × 200 popup over a 400 × 800 host lands at x = 50, y = 300; the popup keeps its own size.
ui::Rect popupCentredFrame(const ui::View& popup, const ui::Rect& host) {
    const auto size = popup.frame().size;
    return {(host.width() - size.width) / 2, (host.height() - size.height) / 2, size.width, size.height};
}

} // namespace

// On a false return nothing has been added and `dismissed` will not be called.
bool KVRPopupPresenter::presentPopupView(const std::shared_ptr<ui::View>& popup,
                                         const std::shared_ptr<ui::ViewController>& over, Animation animation,
                                         std::function<void()> dismissed) {
    if (!popup || !over) return false;
    auto& entries = popupEntries();
    // Entries of screens that are gone are dropped first.
    for (auto it = entries.begin(); it != entries.end();) {
        // erase() hands back the next iterator, as the erased one can no longer be advanced. The
        // callback of an entry dropped here is not run.
        it = it->second.owner.expired() ? entries.erase(it) : std::next(it);
    }
    if (entries.count(over.get())) return false;
    auto host = over->view();
    if (!host) return false;

    auto background = ui::Button::create(ui::ButtonType::Custom, host->bounds());
    background->setAccessibilityIdentifier("popupBackground");
    background->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    // The button sits in the screen's own view, so a strong pointer in its action would form an
    // ownership cycle.
    std::weak_ptr<ui::ViewController> weakOver = over;
    background->addAction(ui::ControlEvent::TouchUpInside, [weakOver](ui::Control&) {
        if (auto strong = weakOver.lock()) KVRPopupPresenter::dismissPopupView(strong);
    });
    // Added before the popup so that it lies beneath it.
    host->addSubview(background);
    host->addSubview(popup);
    // Worked out before the popup is moved to its starting place, which the cases below derive
    // from it.
    const auto finalFrame = popupCentredFrame(*popup, host->bounds());
    background->setAlpha(0);
    switch (animation) {
    case Animation::Fade:
    case Animation::Spring:
        popup->setFrame(finalFrame);
        popup->setAlpha(0);
        break;
    case Animation::SlideBottom:
        popup->setFrame({finalFrame.x(), host->bounds().height(), finalFrame.width(), finalFrame.height()});
        break;
    case Animation::Drop:
        popup->setFrame({finalFrame.x(), -finalFrame.height(), finalFrame.width(), finalFrame.height()});
        break;
    }
    entries[over.get()] = {weakOver, popup, background, animation, std::move(dismissed), false};
    // One block serves all animations: whatever a case left at its final value simply does not
    // change. Spring therefore enters like Fade and differs only on the way out.
    ui::View::animate(kSeconds, [popup, background, finalFrame] {
        background->setAlpha(1);
        popup->setAlpha(1);
        popup->setFrame(finalFrame);
    });
    return true;
}

void KVRPopupPresenter::dismissPopupView(const std::shared_ptr<ui::ViewController>& over) {
    auto& entries = popupEntries();
    auto found = over ? entries.find(over.get()) : entries.end();
    if (found == entries.end()) return;
    // Leaves in the style it was presented with.
    dismissPopupView(over, found->second.animation);
}

void KVRPopupPresenter::dismissPopupView(const std::shared_ptr<ui::ViewController>& over, Animation animation) {
    auto& entries = popupEntries();
    auto found = over ? entries.find(over.get()) : entries.end();
    if (found == entries.end() || found->second.closing) return;
    found->second.closing = true;
    auto popup = found->second.popup;
    auto background = found->second.background;
    const auto host = background->bounds();
    const auto frame = popup->frame();
    // Only an address is carried into the completion, so the screen may be gone by then.
    const ui::ViewController* key = over.get();
    auto changes = [popup, background, animation, host, frame] {
        background->setAlpha(0);
        switch (animation) {
        case Animation::Fade:
        case Animation::Spring:
            popup->setAlpha(0);
            break;
        case Animation::SlideBottom:
        case Animation::Drop:
            // Both leave through the bottom edge; the drop falls from where it stands.
            popup->setFrame({frame.x(), host.height(), frame.width(), frame.height()});
            break;
        }
    };
    auto completion = [key, popup, background](bool) {
        popup->removeFromSuperview();
        background->removeFromSuperview();
        auto& all = popupEntries();
        auto entry = all.find(key);
        // The entry may have been cleared, or replaced by another popup's, during the animation;
        // it is then left alone and no callback runs.
        if (entry == all.end() || entry->second.popup != popup) return;
        // The callback is moved out and the entry erased before the call, so that the callback can
        // present another popup over the same screen.
        auto dismissed = std::move(entry->second.dismissed);
        all.erase(entry);
        if (dismissed) dismissed();
    };
    if (animation == Animation::Spring) {
        ui::View::animateWithSpring(kSeconds, 0, 0.6, 0, {}, changes, completion);
    } else {
        ui::View::animate(kSeconds, changes, completion);
    }
}

// Still returns the popup while it is animating out.
std::shared_ptr<ui::View> KVRPopupPresenter::popupViewOf(const std::shared_ptr<ui::ViewController>& over) {
    auto& entries = popupEntries();
    auto found = over ? entries.find(over.get()) : entries.end();
    return found == entries.end() ? nullptr : found->second.popup;
}
