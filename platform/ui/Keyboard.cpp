/*
 * Derives the keyboard's visibility from the current first responder and announces changes through
 * the default notification centre. A begin of editing is checked at once, an end through a task
 * posted to the main run loop. Both lead to the same comparison, which does nothing when the state
 * already fits, so an input may report directly and be observed as well.
 */
#include "platform/ui/Keyboard.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace ui {

Keyboard& Keyboard::shared() {
    static Keyboard keyboard;
    return keyboard;
}

void Keyboard::inputDidBeginEditing(View&) { update(); }

void Keyboard::inputDidEndEditing(View&) {
    base::RunLoop::main().post([] { Keyboard::shared().update(); });
}

void Keyboard::startObserving() {
    // Lets go of earlier tokens, so a repeated call does not pile up a second set.
    observers_.clear();
    auto& centre = base::NotificationCenter::defaultCenter();
    for (const char* name : {TextField::kTextDidBeginEditingNotification, TextView::kTextDidBeginEditingNotification}) {
        observers_.push_back(centre.addObserver(name, nullptr, [](const base::Notification&) { Keyboard::shared().update(); }));
    }
    for (const char* name : {TextField::kTextDidEndEditingNotification, TextView::kTextDidEndEditingNotification}) {
        observers_.push_back(centre.addObserver(name, nullptr, [](const base::Notification&) {
            base::RunLoop::main().post([] { Keyboard::shared().update(); });
        }));
    }
}

void Keyboard::update() {
    // Only views take text; a controller or the application as first responder brings no keyboard.
    auto* responder = Responder::currentFirstResponder();
    const bool wanted = responder != nullptr && dynamic_cast<View*>(responder) != nullptr;
    if (wanted == visible_) return;
    // Set before posting, so an observer that asks for `frame()` gets the new place and a nested
    // `update()` finds nothing to do.
    visible_ = wanted;
    post(wanted);
}

Rect Keyboard::frame() const { return visible_ ? shownFrame() : hiddenFrame(); }

Rect Keyboard::shownFrame() const {
    const Rect screen = Screen::main().bounds();
    // On a screen 568 high the top edge is at 568 - 216 = 352.
    return {0, screen.height() - kHeight, screen.width(), kHeight};
}

Rect Keyboard::hiddenFrame() const {
    const Rect screen = Screen::main().bounds();
    // Same size as the shown frame, with its top on the screen's bottom edge, so only y differs
    // between the two.
    return {0, screen.height(), screen.width(), kHeight};
}

void Keyboard::post(bool showing) {
    const Rect begin = showing ? hiddenFrame() : shownFrame();
    const Rect end = showing ? shownFrame() : hiddenFrame();
    base::Notification::UserInfo info{
        {kFrameBeginKey, begin}, {kFrameEndKey, end}, {kAnimationDurationKey, kAnimationDuration}};
    auto& centre = base::NotificationCenter::defaultCenter();
    // The did notifications follow without waiting for the animation time, and all four carry the
    // same frames.
    centre.post(kWillChangeFrameNotification, nullptr, info);
    centre.post(showing ? kWillShowNotification : kWillHideNotification, nullptr, info);
    centre.post(kDidChangeFrameNotification, nullptr, info);
    centre.post(showing ? kDidShowNotification : kDidHideNotification, nullptr, info);
}

} // namespace ui
