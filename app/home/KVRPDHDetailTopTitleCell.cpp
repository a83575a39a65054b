/*
 * Builds a title cell lazily: the first setTitle or setStateSelected makes the button and
 * underline, and later calls on a reused cell change the same two views. setTitle measures the
 * text, and placeLine uses that width both then and when layout gives the cell a new size. Taps
 * leave through block with the index last set.
 */
#include "app/home/KVRPDHDetailTopTitleCell.h"

#include <limits>

#include "app/kit/NSStringSize.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

void KVRPDHDetailTopTitleCell::initUI() {
    setBackgroundColor(ui::Color::clear());
    auto content = contentView();
    const ui::Size size = frame().size;
    auto line = ui::View::create({0, size.height - 3, size.width, 3});
    line->setBackgroundColor(ui::Color::fromRGB255(221, 39, 39));
    line->setHidden(true);
    line->setAccessibilityIdentifier("line");
    content->addSubview(line);
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, size.width, size.height});
    button->titleLabel()->setFont(ui::Font::systemFont(15));
    button->setTitleColor(ui::Color::fromRGB255(56, 49, 49), ui::ControlState::Normal);
    button->setTitleColor(ui::Color::fromRGB255(221, 39, 39), ui::ControlState::Selected);
    button->setAccessibilityIdentifier("titleButton");
    // The button belongs to this cell's view tree, so a strong capture would make a cycle. index_
    // is read at tap time, so a reused cell reports its new position.
    std::weak_ptr<ui::View> weakSelf = shared_from_this();
    button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        auto self = std::static_pointer_cast<KVRPDHDetailTopTitleCell>(weakSelf.lock());
        if (self && self->block) self->block(self->index_);
    });
    content->addSubview(button);
    titleButton_ = button;
    line_ = line;
}

void KVRPDHDetailTopTitleCell::setTitle(const std::string& title) {
    if (!titleButton()) initUI();
    title_ = title;
    auto button = titleButton();
    button->setTitle(title, ui::ControlState::Normal);
    const double unbounded = std::numeric_limits<double>::max();
    lineWidth_ = NSStringSize::sizeWithfont(title, button->titleLabel()->font(), {unbounded, unbounded}).width;
    placeLine();
}

void KVRPDHDetailTopTitleCell::setStateSelected(bool selected) {
    if (!titleButton()) initUI();
    titleButton()->setSelected(selected);
    line()->setHidden(!selected);
}

void KVRPDHDetailTopTitleCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    if (auto button = titleButton()) button->setFrame({0, 0, frame().size.width, frame().size.height});
    placeLine();
}

void KVRPDHDetailTopTitleCell::placeLine() {
    auto line = this->line();
    if (!line) return;
    const ui::Size size = frame().size;
    // Centres the underline in the cell's bottom 3 points: in a cell 100 wide and 44 high, a title
    // 40 wide gives x 30 and y 41.
    line->setFrame({(size.width - lineWidth_) / 2, size.height - 3, lineWidth_, 3});
}
