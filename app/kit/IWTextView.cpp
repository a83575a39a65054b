#include "app/kit/IWTextView.h"

#include "app/kit/NSStringSize.h"
#include "platform/ui/Label.h"

IWTextView::IWTextView(const ui::Rect& frame) : ui::TextView(frame) {}

std::shared_ptr<IWTextView> IWTextView::create(const ui::Rect& frame) { return make(frame, false); }

std::shared_ptr<IWTextView> IWTextView::createFromNib(const ui::Rect& frame) { return make(frame, true); }

std::shared_ptr<IWTextView> IWTextView::make(const ui::Rect& frame, bool fromNib) {
    auto view = std::make_shared<IWTextView>(frame);
    auto label = ui::Label::create({5, 5, 0, 0});
    if (fromNib) {
        // Centred while still of zero size, the label's top lands at half the view's height.
        label->setCenter({5, view->bounds().height() / 2});
    }
    label->setNumberOfLines(0);
    label->setFont(view->font());
    label->setTextColor(view->placeholderColor_);
    view->addSubview(label);
    view->placelabel_ = label;
    std::weak_ptr<IWTextView> weak = view;
    view->textObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::TextView::kTextDidChangeNotification, static_cast<const ui::TextView*>(view.get()),
        [weak](const base::Notification&) {
            if (auto self = weak.lock()) self->textChange();
        });
    return view;
}

void IWTextView::setPlaceholder(std::optional<std::string> placeholder) {
    placeholder_ = std::move(placeholder);
    auto label = placelabel();
    if (!label) return;
    label->setText(placeholder_.value_or(""));
    ui::Size size = NSStringSize::sizeWithfont(label->text(), label->font(), {bounds().width(), 0});
    ui::Rect frame = label->frame();
    label->setFrame({frame.x(), frame.y(), size.width, size.height});
}

void IWTextView::setPlaceholderColor(const ui::Color& color) {
    placeholderColor_ = color;
    if (auto label = placelabel()) label->setTextColor(color);
}

void IWTextView::setFont(const ui::Font& font) {
    ui::TextView::setFont(font);
    if (auto label = placelabel()) label->setFont(font);
}

void IWTextView::setText(std::string text) {
    ui::TextView::setText(std::move(text));
    textChange();
}

void IWTextView::textChange() {
    if (auto label = placelabel()) label->setHidden(!text().empty());
}
