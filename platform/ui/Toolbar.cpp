/*
 * Shows bar button items as a row of buttons and passes taps on to the items. items_ and buttons_
 * run in parallel: setItems adds one button entry per item, null for a space or a null item, and
 * the other methods pair them by index. setItems ends by having applyStyle colour the new buttons
 * and by asking for layout, where layoutSubviews gives them their frames.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMetrics.h"

namespace ui {

Toolbar::Toolbar(const Rect& frame) : View(frame) { applyStyle(); }

std::shared_ptr<Toolbar> Toolbar::create(const Rect& frame) {
    auto bar = std::make_shared<Toolbar>(frame);
    bar->applyStyle();
    return bar;
}

void Toolbar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    applyStyle();
}

void Toolbar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    applyStyle();
}

void Toolbar::applyStyle() {
    const double alpha = translucent_ ? 0.85 : 1.0;
    setBackgroundColor(barStyle_ == BarStyle::Black ? Color::fromRGB255(30, 30, 30, alpha)
                                                    : Color::fromRGB255(247, 247, 247, alpha));
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // A null item has a null button too, so this check also protects the use of items_[i]
        // below.
        if (!buttons_[i]) continue;
        // An item's own tint wins over the colour that goes with the bar style.
        buttons_[i]->setTitleColor(items_[i]->tintColor().value_or(
            barStyle_ == BarStyle::Black ? Color::white() : Color::systemBlue()));
    }
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    // The old buttons leave the view before the list is cleared, since that list is how they are
    // found.
    for (const auto& button : buttons_) {
        if (button) button->removeFromSuperview();
    }
    buttons_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        if (!item || item->isSpace()) {
            buttons_.push_back(nullptr);
            continue;
        }
        auto button = Button::create(ButtonType::Custom);
        button->setTitle(item->title());
        button->titleLabel()->setFont(item->style() == BarButtonItemStyle::Done ? Font::boldSystemFont(16)
                                                                                : Font::systemFont(16));
        // The button's action does not own the item; once the item is gone, a tap does nothing.
        std::weak_ptr<BarButtonItem> weakItem = item;
        button->addAction(ControlEvent::TouchUpInside, [weakItem](Control&) {
            if (auto strong = weakItem.lock()) strong->trigger();
        });
        addSubview(button);
        buttons_.push_back(button);
    }
    applyStyle();
    setNeedsLayout();
}

std::shared_ptr<Button> Toolbar::buttonForItem(const BarButtonItem& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Items are matched by identity, so a different item with the same title is not found.
        if (items_[i].get() == &item) return buttons_[i];
    }
    return nullptr;
}

Size Toolbar::sizeThatFits(Size) const {
    const double width = bounds().width() > 0 ? bounds().width() : Screen::main().size().width;
    return {width, kHeight};
}

void Toolbar::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    // Widths of buttons and fixed spaces first; flexible spaces share what is left.
    std::vector<double> widths(items_.size(), 0);
    double used = 2 * kMargin;
    int flexible = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (!item) continue;
        // Flexible spaces are tested first, so they are only counted here and item->width() is not
        // used for them.
        if (item->systemItemKind() == BarButtonSystemItem::FlexibleSpace) {
            ++flexible;
            continue;
        }
        if (item->isSpace()) {
            widths[i] = item->width();
        } else if (buttons_[i]) {
            // A positive item width wins; otherwise the title is measured in the button's own
            // font, with 16 points of room added.
            widths[i] = item->width() > 0
                            ? item->width()
                            : TextMetrics::width(item->title(), buttons_[i]->titleLabel()->font()) + 16;
        }
        used += widths[i];
    }
    // With a width of 320 and two 60-point buttons around one flexible space, used is 16 + 120 =
    // 136 and the share 184; the second button starts at 252 and ends at 312. Without room left
    // the share is 0 and the items keep their widths.
    const double share = flexible > 0 && b.width() > used ? (b.width() - used) / flexible : 0;
    double x = kMargin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (item && item->systemItemKind() == BarButtonSystemItem::FlexibleSpace) widths[i] = share;
        if (buttons_[i]) buttons_[i]->setFrame({x, 0, widths[i], b.height()});
        x += widths[i];
    }
}

} // namespace ui
