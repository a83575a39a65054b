/*
 * Puts a text view's accessory and input view into one panel at the bottom of its window, and
 * removes it again. show and hide share one static record: a weak reference to the panel, which
 * the window holds, and the address of the text view it belongs to.
 */
#include "app/reviews/KVRInputPanel.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace {

struct ShownPanel {
    std::weak_ptr<ui::View> panel;
    // Used only for comparing addresses and never dereferenced; it doesn't keep the text view
    // alive.
    const ui::TextView* owner = nullptr;
};

ShownPanel& shownPanel() {
    static ShownPanel shown;
    return shown;
}

} // namespace

std::shared_ptr<ui::View> KVRInputPanel::current() { return shownPanel().panel.lock(); }

void KVRInputPanel::show(ui::TextView& input) {
    auto window = input.window();
    // Without a window nothing changes, and a panel already up stays.
    if (!window) return;
    if (auto old = current()) old->removeFromSuperview();
    const auto& accessory = input.inputAccessoryView();
    const auto& inputView = input.inputView();
    const double width = window->bounds().width();
    const double barHeight = accessory ? accessory->frame().height() : 0;
    const double height = barHeight + ui::Keyboard::kHeight;
    // The bar's height is added to the keyboard's, so a 44-point bar moves the panel's top up by
    // 44 while its lower edge stays on the window's.
    auto panel = ui::View::create({0, window->bounds().height() - height, width, height});
    panel->setBackgroundColor(ui::Color::fromRGB255(236, 236, 238));
    panel->setAccessibilityIdentifier(kIdentifier);
    if (accessory) {
        accessory->setFrame({0, 0, width, barHeight});
        panel->addSubview(accessory);
    }
    if (inputView) {
        inputView->setFrame({0, barHeight, width, ui::Keyboard::kHeight});
        panel->addSubview(inputView);
    }
    window->addSubview(panel);
    shownPanel() = {panel, &input};
}

void KVRInputPanel::hide(ui::TextView& input) {
    auto& shown = shownPanel();
    // If B's show runs before A's hide, the owner is already B and A's late call leaves B's panel
    // alone.
    if (shown.owner != &input) return;
    if (auto panel = shown.panel.lock()) panel->removeFromSuperview();
    shown = {};
}
