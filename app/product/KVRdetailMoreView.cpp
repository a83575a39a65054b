/*
 * Builds a translucent bubble with three menu rows and two clear areas around it that close the
 * menu. The bubble image's size drives the layout: the row height, the dividers and both closing
 * areas are derived from it. The constructor also makes the message icon follow the unread state,
 * while `create` adds the closing taps, which need an owned view. The rows get no action here;
 * they are exposed for the owner to connect.
 */
#include "app/product/KVRdetailMoreView.h"

#include "app/kit/UIViewDDAddition.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

using Geometry = UIViewDDAddition;

// Puts an icon centred at (27, R ÷ 2) and a white caption after it into a menu row.
std::shared_ptr<ui::ImageView> dressRow(ui::Button& row, const std::string& iconName, const std::string& caption) {
    const double rowWidth = Geometry::width(row);
    const double rowHeight = Geometry::height(row);
    auto icon = ui::ImageView::create(ui::Image::named(iconName));
    icon->setCenter({27, rowHeight / 2});
    // The icon and the caption lie on top of the row, so both let touches through to the button
    // that carries the action.
    icon->setUserInteractionEnabled(false);
    row.addSubview(icon);
    const double captionLeft = Geometry::right(*icon) + 10;
    auto label = ui::Label::create({captionLeft, 0, rowWidth - captionLeft, rowHeight});
    label->setText(caption);
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setUserInteractionEnabled(false);
    row.addSubview(label);
    return icon;
}

} // namespace

KVRdetailMoreView::KVRdetailMoreView()
    : ui::View({0, 64, ui::Screen::main().size().width, ui::Screen::main().size().height - 44 - 20 + 5}) {
    const double W = ui::Screen::main().size().width;
    const double height = bounds().height();
    setBackgroundColor(ui::Color::clear());
    setHidden(true);

    // The opacity is baked into the picture instead of set on the view, which would fade the rows'
    // icons and captions too. Without an image the size falls back to 0 by 0.
    auto bubbleImage = imageByApplyingAlpha(kBubbleAlpha, ui::Image::named("moreBg.png"));
    const ui::Size bubbleSize = bubbleImage ? bubbleImage->size() : ui::Size{};
    const double mw = bubbleSize.width;
    const double mh = bubbleSize.height;
    // The top 6 points of the bubble stay free and the rest is split into three rows. With mh =
    // 126, R is 40: the rows start at 6, 46 and 86, and the dividers sit on the borders at 46 and
    // 86.
    const double R = (mh - 6) / 3;

    // The bubble reaches 6 points above this view's top edge, so its first row, at 6 inside the
    // bubble, starts exactly at the view's own 0.
    bubble_ = ui::ImageView::create({W - 5 - mw, -6, mw, mh});
    bubble_->setImage(bubbleImage);
    bubble_->setBackgroundColor(ui::Color::clear());
    // The rows are subviews of this image view and get touches just as long as it accepts them
    // itself.
    bubble_->setUserInteractionEnabled(true);
    addSubview(bubble_);

    for (double centreY : {R + 6, 2 * R + 6}) {
        auto divider = ui::View::create({0, 0, mw - 16, 1});
        divider->setCenter({mw / 2, centreY});
        divider->setBackgroundColor(ui::Color::white());
        bubble_->addSubview(divider);
    }

    messageBtn_ = KVRMessageBtn::create({0, 6, mw, R});
    messageBtn_->setBackgroundColor(ui::Color::clear());
    messageIcon_ = dressRow(*messageBtn_, "messageNone", "消息");
    bubble_->addSubview(messageBtn_);

    similarityBtn_ = ui::Button::create(ui::ButtonType::Custom, {0, Geometry::bottom(*messageBtn_), mw, R});
    similarityBtn_->setBackgroundColor(ui::Color::clear());
    dressRow(*similarityBtn_, "similarityIcon", "相似款式");
    bubble_->addSubview(similarityBtn_);

    historyBtn_ = ui::Button::create(ui::ButtonType::Custom, {0, Geometry::bottom(*similarityBtn_), mw, R});
    historyBtn_->setBackgroundColor(ui::Color::clear());
    dressRow(*historyBtn_, "historyIcon", "浏览记录");
    bubble_->addSubview(historyBtn_);

    // The two areas meet at the bubble's left edge without overlapping it. With W = 375 and a
    // bubble of 120 by 126, the bubble spans x 250 to 370 and ends at y 120: the first area covers
    // x 0 to 250 at full height, the second x 250 to 375 from y 120 down.
    closeArea1_ = ui::View::create({0, 0, Geometry::left(*bubble_), height});
    closeArea1_->setBackgroundColor(ui::Color::clear());
    addSubview(closeArea1_);
    const double bubbleBottom = Geometry::bottom(*bubble_);
    closeArea2_ = ui::View::create({W - mw - 5, bubbleBottom, mw + 5, height - bubbleBottom});
    closeArea2_->setBackgroundColor(ui::Color::clear());
    addSubview(closeArea2_);

    // The button keeps this callback and also contains the icon, so a strong pointer to the icon
    // would form a cycle. As the callback needs the icon and not the menu, it can be registered in
    // the constructor.
    std::weak_ptr<ui::ImageView> weakIcon = messageIcon_;
    messageBtn_->addObserverWithCallBackBlock([weakIcon](bool hasUnread) {
        if (auto icon = weakIcon.lock()) icon->setImage(ui::Image::named(hasUnread ? "messagehas" : "messageNone"));
    });
}

std::shared_ptr<KVRdetailMoreView> KVRdetailMoreView::create() {
    auto menu = std::make_shared<KVRdetailMoreView>();
    menu->wireActions();
    return menu;
}

// Call it after a shared pointer owns the menu. Each area gets its own recogniser, and the weak
// pointer keeps these from holding the menu that owns them.
void KVRdetailMoreView::wireActions() {
    std::weak_ptr<KVRdetailMoreView> weakSelf = std::static_pointer_cast<KVRdetailMoreView>(shared_from_this());
    for (const auto& area : {closeArea1_, closeArea2_}) {
        area->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->Hidden();
        }));
    }
}

void KVRdetailMoreView::shown() { setHidden(false); }

void KVRdetailMoreView::Hidden() { setHidden(true); }

// Redraws the image into an off-screen context at the screen's scale, so the copy keeps its size
// in points and stays sharp. The result is also nullptr when the context can't be set up, so
// callers have to check it.
std::shared_ptr<ui::Image> KVRdetailMoreView::imageByApplyingAlpha(double alpha,
                                                                   const std::shared_ptr<ui::Image>& image) {
    if (!image) return nullptr;
    const ui::Size size = image->size();
    ui::ImageContext context(size, ui::Screen::main().scale());
    if (!context.isValid()) return nullptr;
    context.drawImage(*image, {{0, 0}, size}, alpha);
    return context.makeImage();
}
