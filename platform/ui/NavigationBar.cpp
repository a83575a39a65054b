/*
 * Turns a stack of navigation items into bar subviews in two stages. Rebuilding discards the old
 * views, makes new ones from the top two items and records the size each wants; arranging only
 * computes frames from those records. A change of bar size therefore needs just the second stage,
 * while new items or title looks need both.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/BarAppearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

namespace ui {

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
    // Set before the app-wide looks are adopted, so that a background colour among them is not
    // overwritten here.
    setBackgroundColor(Color::fromWhite(0.97));
    BarAppearance::adopt(*this);
}

NavigationBar::~NavigationBar() { BarAppearance::leave(*this); }

std::shared_ptr<NavigationBar> NavigationBar::create(const Rect& frame) {
    return std::make_shared<NavigationBar>(frame);
}

void NavigationBar::setTitleFont(const Font& font) {
    titleFont_ = font;
    rebuild();
}

void NavigationBar::setTitleColor(const Color& color) {
    titleColor_ = color;
    rebuild();
}

void NavigationBar::setTitleShadowColor(std::optional<Color> color, Size offset) {
    titleShadowColor_ = color;
    titleShadowOffset_ = offset;
    rebuild();
}

void NavigationBar::setBackButtonTitleOffset(Point offset) {
    backButtonTitleOffset_ = offset;
    rebuild();
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
    items_ = std::move(items);
    rebuild();
}

NavigationBar::Slot NavigationBar::slotFor(const std::shared_ptr<BarButtonItem>& item) {
    if (item->isSpace()) {
        // A space has no view, only a width that pushes later items along. A space of another kind
        // than fixed takes no room.
        return {nullptr, item->systemItemKind() == BarButtonSystemItem::FixedSpace ? item->width() : 0, 0};
    }
    if (auto custom = item->customView()) return {custom, custom->frame().width(), custom->frame().height()};
    auto button = Button::create(ButtonType::System);
    if (!item->title().empty()) button->setTitle(item->title());
    if (item->image()) button->setImage(item->image());
    button->setEnabled(item->isEnabled());
    // The closure holds the item weakly, so a tap after the item is gone does nothing.
    std::weak_ptr<BarButtonItem> weakItem = item;
    button->addAction(ControlEvent::TouchUpInside, [weakItem](Control&) {
        if (auto it = weakItem.lock()) it->trigger();
    });
    const Size fitted = button->sizeThatFits({1.0e4, kBarHeight});
    button->setFrame({0, 0, fitted.width, kBarHeight});
    // A width set on the item wins even below the 44 minimum; otherwise a title fitting in 30
    // still gets 44 and one needing 70 gets 70.
    const double width = item->width() > 0 ? item->width() : std::max(kMinimumButtonWidth, fitted.width);
    return {button, width, kBarHeight};
}

void NavigationBar::rebuild() {
    // `shown_` lists just the views added by the last rebuild, so other subviews of the bar are
    // left alone.
    for (const auto& view : shown_) view->removeFromSuperview();
    shown_.clear();
    left_.clear();
    right_.clear();
    // Cleared before the early return, so a bar without items reports no back button or title
    // label.
    backButton_.reset();
    titleLabel_.reset();
    titleView_.reset();
    auto top = topItem();
    if (!top) return;

    auto below = backItem();
    // Left items take the place of the back button unless the top item says they supplement it;
    // then the back button comes first and they follow.
    const bool replacesBack = !top->leftBarButtonItems().empty() && !top->leftItemsSupplementBackButton();
    if (below && !top->hidesBackButton() && !replacesBack) {
        std::string title = "Back";
        if (below->backBarButtonItem() && !below->backBarButtonItem()->title().empty()) {
            title = below->backBarButtonItem()->title();
        } else if (!below->title().empty()) {
            title = below->title();
        }
        backButton_ = Button::create(ButtonType::System);
        backButton_->setTitle("‹ " + title);
        backButton_->setAccessibilityIdentifier("NavigationBackButton");
        if (backButtonTitleOffset_ != Point{}) {
            const Point o = backButtonTitleOffset_;
            // Equal and opposite insets shift the title without changing the room it has: an
            // offset of x 5, y 2 gives {2, 5, -2, -5}.
            backButton_->setTitleEdgeInsets({o.y, o.x, -o.y, -o.x});
        }
        backButton_->addAction(ControlEvent::TouchUpInside, [this](Control& sender) {
            // Popping rebuilds this bar and drops the button: keep both alive until the action returns.
            auto keepButton = sender.shared_from_this();
            auto keepBar = shared_from_this();
            // Copied so that setting another back action during the call does not destroy the
            // running function.
            auto action = backAction_;
            if (action) action();
        });
        // The width limit of 10000 is in effect none, so the title is measured at its full length.
        const Size fitted = backButton_->sizeThatFits({1.0e4, kBarHeight});
        backButton_->setFrame({0, 0, fitted.width, kBarHeight});
        left_.push_back({backButton_, std::max(kMinimumButtonWidth, fitted.width), kBarHeight});
    }
    for (const auto& item : top->leftBarButtonItems()) left_.push_back(slotFor(item));
    for (const auto& item : top->rightBarButtonItems()) right_.push_back(slotFor(item));

    if (auto custom = top->titleView()) {
        titleView_ = custom;
        titleSize_ = custom->frame().size;
    } else {
        titleLabel_ = Label::create();
        titleLabel_->setText(top->title());
        titleLabel_->setFont(titleFont_);
        titleLabel_->setTextColor(titleColor_);
        titleLabel_->setTextShadowColor(titleShadowColor_);
        titleLabel_->setTextShadowOffset(titleShadowOffset_);
        titleLabel_->setTextAlignment(TextAlignment::Center);
        const Size fitted = titleLabel_->sizeThatFits({1.0e4, kBarHeight});
        titleLabel_->setFrame({0, 0, fitted.width, fitted.height});
        titleSize_ = fitted;
    }
    auto show = [this](const std::shared_ptr<View>& view) {
        // Spaces have a null view and are passed over here; their width still counts when
        // arranging.
        if (!view) return;
        addSubview(view);
        shown_.push_back(view);
    };
    show(titleView_ ? titleView_ : std::static_pointer_cast<View>(titleLabel_));
    for (const auto& slot : left_) show(slot.view);
    for (const auto& slot : right_) show(slot.view);
    arrange();
}

// Works only from the recorded slots and title size, so it can run any number of times with the
// same result.
void NavigationBar::arrange() {
    const Rect b = bounds();
    auto place = [&](const Slot& slot, double x) {
        if (!slot.view) return;
        // A view taller than the bar is cut to the bar's height; a shorter one keeps its height
        // and is centred.
        const double h = slot.height > 0 ? std::min(slot.height, b.height()) : b.height();
        slot.view->setFrame({x, (b.height() - h) / 2, slot.width, h});
    };
    double leftEdge = kEdgeMargin;
    for (const auto& slot : left_) {
        place(slot, leftEdge);
        leftEdge += slot.width;
    }
    // Right items are laid from the edge inwards, so the first in the list is outermost: in a bar
    // 320 wide, a 44-wide first item starts at 260.
    double rightEdge = b.width() - kEdgeMargin;
    for (const auto& slot : right_) {
        rightEdge -= slot.width;
        place(slot, rightEdge);
    }
    std::shared_ptr<View> title = titleView_ ? titleView_ : std::static_pointer_cast<View>(titleLabel_);
    if (title) {
        // Centred on the bar, narrowed to stay clear of the items.
        const Size size = titleSize_;
        // The smaller half is doubled so the title stays centred. In a bar 320 wide with edges at
        // 76 and 260 the halves are 84 and 100, giving 168: a title 200 wide is narrowed to 168
        // and starts at 76. The floor of zero covers items that reach past the middle.
        const double room = std::max(0.0, 2 * std::min(b.width() / 2 - leftEdge, rightEdge - b.width() / 2));
        const double width = std::min(size.width, room);
        const double height = size.height > 0 ? std::min(size.height, b.height()) : b.height();
        title->setFrame({(b.width() - width) / 2, (b.height() - height) / 2, width, height});
    }
}

void NavigationBar::layoutSubviews() { arrange(); }

void NavigationBar::setFrame(const Rect& frame) {
    const Size old = bounds().size;
    View::setFrame(frame);
    // Moving the bar without resizing it leaves the subviews' frames valid, as they are in the
    // bar's own coordinates.
    if (bounds().size != old) arrange();
}

} // namespace ui
