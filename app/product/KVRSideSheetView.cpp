/*
 * Lays out the common frame of the side sheets from the screen size and routes what closes it. The
 * constructor builds the view tree with fixed frames and leaves it hidden; `wireActions` has to
 * follow once a shared pointer owns the sheet. From then on Cancel, a tap and a swipe on the strip
 * end in `Hidden`, which rolls the choice back before hiding, while OK goes to the derived sheet's
 * `enSureBtnPress`.
 */
#include "app/product/KVRSideSheetView.h"
#include "app/product/ProductPageStyle.h"

#include "app/kit/KVRCustomBtn.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

using product_page::kLineColor;

} // namespace

KVRSideSheetView::KVRSideSheetView(const ui::Color& cancelTitleColor, const ui::Color& cancelBorderColor)
    : ui::View(ui::Screen::main().bounds()) {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    setBackgroundColor(ui::Color::black().withAlpha(0.5));
    setHidden(true);

    leftStrip_ = ui::View::create({0, 0, kStripWidth, H});
    leftStrip_->setBackgroundColor(ui::Color::clear());
    addSubview(leftStrip_);

    panel_ = ui::View::create({kStripWidth, 0, W - kStripWidth, H});
    panel_->setBackgroundColor(ui::Color::white());
    addSubview(panel_);

    titleBar_ = ui::View::create({0, kTitleBarTop, W - kStripWidth, kTitleBarHeight});
    titleBar_->setBackgroundColor(ui::Color::white());
    panel_->addSubview(titleBar_);
    auto titleBarLine = ui::View::create({0, kTitleBarHeight - 1, W - kStripWidth, 1});
    titleBarLine->setBackgroundColor(kLineColor);
    titleBar_->addSubview(titleBarLine);

    bottomBar_ = ui::View::create({0, H - kBottomBarHeight, W - kStripWidth, kBottomBarHeight});
    bottomBar_->setBackgroundColor(ui::Color::white());
    panel_->addSubview(bottomBar_);
    auto bottomBarLine = ui::View::create({0, 0, W - kStripWidth, 1});
    bottomBarLine->setBackgroundColor(kLineColor);
    bottomBar_->addSubview(bottomBarLine);

    // The panel is W - 45 wide; the buttons keep 10 points to its edges and 20 between them. With
    // W = 375 the panel is 330 and each button 145: Cancel spans 10 to 155, OK 175 to 320.
    const double buttonWidth = (W - 85) / 2;
    cancelBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{10, 0, buttonWidth, 39});
    UIViewDDAddition::setCenterY(*cancelBtn_, 24);
    cancelBtn_->setHorizontalImage(ui::Image::named("cancleImage.png"), "取消", ui::ControlState::Normal, 14);
    cancelBtn_->setTitleColor(cancelTitleColor, ui::ControlState::Normal);
    cancelBtn_->setBorderWidth(1);
    cancelBtn_->setBorderColor(cancelBorderColor);
    cancelBtn_->setCornerRadius(3);
    cancelBtn_->setClipsToBounds(true);
    bottomBar_->addSubview(cancelBtn_);

    doneBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{0, 0, buttonWidth, 39});
    UIViewDDAddition::setRight(*doneBtn_, W - 55);
    UIViewDDAddition::setCenterY(*doneBtn_, 24);
    doneBtn_->setHorizontalImage(ui::Image::named("doneImage.png"), "确定", ui::ControlState::Normal, 14);
    doneBtn_->setTitleColor(ui::Color::white(), ui::ControlState::Normal);
    doneBtn_->setBackgroundColor(ui::Color::fromRGB255(221, 39, 39));
    doneBtn_->setCornerRadius(3);
    doneBtn_->setClipsToBounds(true);
    bottomBar_->addSubview(doneBtn_);
}

KVRSideSheetView::~KVRSideSheetView() = default;

// The label is added after the line, so its white ground covers the middle 100 points and the line
// shows on both sides of the text. `lineWidth` has to exceed 100 for that: a 165-point line leaves
// 32.5 points visible at each end.
void KVRSideSheetView::addTitleOnLine(const std::string& text, double lineWidth, const ui::Color& textColor) {
    const double W = ui::Screen::main().size().width;
    auto centreLine = ui::View::create({0, 0, lineWidth, 0.5});
    centreLine->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
    centreLine->setCenter({(W - kStripWidth) / 2, kTitleBarHeight / 2});
    titleBar_->addSubview(centreLine);
    auto title = ui::Label::create({0, 0, 100, kTitleBarHeight});
    title->setCenter(centreLine->center());
    title->setText(text);
    title->setFont(ui::Font::systemFont(15));
    title->setTextColor(textColor);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(ui::Color::white());
    titleBar_->addSubview(title);
}

// Needs a shared pointer that already owns the sheet, as `shared_from_this` has nothing to return
// before that; a constructor therefore can't call it. The handlers hold the sheet weakly because
// its own subviews keep them: a strong pointer would form a cycle and the sheet would not be
// freed.
void KVRSideSheetView::wireActions() {
    std::weak_ptr<KVRSideSheetView> weakSelf = std::static_pointer_cast<KVRSideSheetView>(shared_from_this());
    auto close = [weakSelf] {
        if (auto self = weakSelf.lock()) self->Hidden();
    };
    cancelBtn_->addAction(ui::ControlEvent::TouchUpInside, [close](ui::Control&) { close(); });
    doneBtn_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->enSureBtnPress();
    });
    auto tap = std::make_shared<ui::TapGestureRecognizer>([close](ui::GestureRecognizer&) { close(); });
    leftStrip_->addGestureRecognizer(tap);
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([close](ui::GestureRecognizer&) { close(); });
    swipe->setDirection(ui::SwipeDirection::Right);
    leftStrip_->addGestureRecognizer(swipe);
}

void KVRSideSheetView::shown() { setHidden(false); }

// The rollback comes first, so the sheet is back at its confirmed state by the time it disappears.
// An OK handler that came through here before committing would lose the new choice.
void KVRSideSheetView::Hidden() {
    restoreCommittedChoice();
    setHidden(true);
}
