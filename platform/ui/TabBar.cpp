/*
 * Builds a button for each tab item, plus a label for each badge, and places them in equal
 * columns. New items and title colours go through `rebuild`, which throws the old buttons and
 * badges away, makes new ones and ends in `arrange`; a layout pass or a new size needs `arrange`
 * alone. Titles, images and colours are read from the items in `rebuild`, so a changed item shows
 * after the next one.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/BarAppearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarItem.h"

namespace ui {

TabBar::TabBar(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::fromWhite(0.97));
    BarAppearance::adopt(*this);
}

TabBar::~TabBar() { BarAppearance::leave(*this); }

std::shared_ptr<TabBar> TabBar::create(const Rect& frame) { return std::make_shared<TabBar>(frame); }

Color TabBar::selectedTitleColor() const { return selectedTitleColor_.value_or(tintColor()); }

void TabBar::setSelectedTitleColor(std::optional<Color> color) {
    selectedTitleColor_ = color;
    // Buttons get their title colours in `rebuild`, so existing ones have to be remade.
    if (!items_.empty()) rebuild();
}

void TabBar::setNormalTitleColor(const Color& color) {
    normalTitleColor_ = color;
    if (!items_.empty()) rebuild();
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, std::size_t selectedIndex) {
    items_ = std::move(items);
    // Not range-checked: an index past the end leaves no button selected.
    selected_ = selectedIndex;
    rebuild();
}

void TabBar::rebuild() {
    for (const auto& button : buttons_) button->removeFromSuperview();
    for (const auto& badge : badges_) badge->removeFromSuperview();
    buttons_.clear();
    badges_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        auto button = Button::create(ButtonType::Custom);
        button->setTitle(item->title());
        button->setImage(item->image());
        button->setImage(item->selectedImage(), ControlState::Selected);
        button->setTitleColor(item->titleColor(ControlState::Normal).value_or(normalTitleColor_));
        button->setTitleColor(item->titleColor(ControlState::Selected).value_or(selectedTitleColor()),
                              ControlState::Selected);
        if (item->titleFont()) button->titleLabel()->setFont(*item->titleFont());
        button->setSelected(i == selected_);
        button->setEnabled(item->isEnabled());
        button->setAccessibilityIdentifier("TabBarItem" + std::to_string(i));
        // Captures a plain `this`: the bar owns the button, and a shared pointer here would make a
        // cycle.
        button->addAction(ControlEvent::TouchUpInside, [this, i](Control& sender) {
            // The action may replace the items and so drop this button while its handler runs.
            // These references and the copied action stay valid until the call returns.
            auto keepButton = sender.shared_from_this();
            auto keepBar = shared_from_this();
            auto action = selectAction_;
            if (action) action(i);
        });
        addSubview(button);
        buttons_.push_back(button);
        if (item->badgeValue()) {
            auto badge = Label::create();
            badge->setText(*item->badgeValue());
            badge->setFont(Font::systemFont(11));
            badge->setTextColor(Color::white());
            badge->setBackgroundColor(Color::red());
            badge->setTextAlignment(TextAlignment::Center);
            badge->setAccessibilityIdentifier("TabBarBadge" + std::to_string(i));
            addSubview(badge);
            badges_.push_back(badge);
        } else {
            badges_.push_back(nullptr);
        }
    }
    // Leaves just the real badges, in tab order: with badges on tabs 0 and 2, tab 2's label is
    // badges_[1]. `arrange` therefore counts badges apart from tabs.
    std::erase(badges_, nullptr);
    arrange();
}

void TabBar::arrange() {
    const Rect b = bounds();
    // Also keeps the division below from dividing by zero.
    if (buttons_.empty()) return;
    const double width = b.width() / static_cast<double>(buttons_.size());
    std::size_t badge = 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame({width * static_cast<double>(i), 0, width, b.height()});
        if (items_[i]->badgeValue() && badge < badges_.size()) {
            auto size = badges_[badge]->sizeThatFits({width, 18});
            // Never narrower than its height of 18: a text 6 wide gives 18, one 20 wide gives 28.
            // In columns 100 wide, tab 1's badge starts at x = 156.
            const double w = std::max(18.0, size.width + 8);
            badges_[badge]->setFrame({width * static_cast<double>(i) + width / 2 + 6, 2, w, 18});
            badges_[badge]->setCornerRadius(9);
            ++badge;
        }
    }
}

void TabBar::layoutSubviews() { arrange(); }

void TabBar::setFrame(const Rect& frame) {
    const Size old = bounds().size;
    View::setFrame(frame);
    // Buttons are placed in the bar's own coordinates, so a mere move needs no new layout.
    if (bounds().size != old) arrange();
}

} // namespace ui
