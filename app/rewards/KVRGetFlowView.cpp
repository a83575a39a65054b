/*
 * Builds a dimmed full-screen popup with a centred white card and ties its life to a timer. The
 * factories all go through make, which constructs the popup, lays it out at once and schedules
 * dismiss. The owner may set the dismiss block and call show afterwards, because the block is
 * looked up only when dismiss runs.
 */
#include "app/rewards/KVRGetFlowView.h"

#include "platform/base/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

KVRGetFlowView::KVRGetFlowView(Passkey, long long flow, const ui::Rect& frame) : ui::View(frame), flow_(flow) {
    build();
}

std::shared_ptr<KVRGetFlowView> KVRGetFlowView::make(long long flow, const ui::Rect& frame) {
    auto popup = std::make_shared<KVRGetFlowView>(Passkey{}, flow, frame);
    base::dispatch::after(kShowSeconds, [popup] { popup->dismiss(); });
    return popup;
}

std::shared_ptr<KVRGetFlowView> KVRGetFlowView::initWithFlow(long long flow) {
    return make(flow, ui::Screen::main().bounds());
}

std::shared_ptr<KVRGetFlowView> KVRGetFlowView::init() { return make(0, ui::Screen::main().bounds()); }

std::shared_ptr<KVRGetFlowView> KVRGetFlowView::initWithFrame(const ui::Rect& frame) { return make(0, frame); }

std::string KVRGetFlowView::headline(long long flow) { return "恭喜您获得" + std::to_string(flow) + "兆流量"; }

void KVRGetFlowView::build() {
    // An existing card means the views are already in place, so a second call adds nothing.
    if (contentView_) return;
    const ui::Rect screen = ui::Screen::main().bounds();
    // Sizes are drawn for a screen 320 points wide and scaled from there: at 375 points k is about
    // 1.17 and the card about 316 by 158.
    const double k = screen.width() / 320;
    setFrame(screen);
    setBackgroundColor(ui::Color::fromRGB255(0, 0, 0, 0.8));

    contentView_ = ui::View::create({0, 0, 270 * k, 135 * k});
    contentView_->setCenter({screen.width() / 2, screen.height() / 2});
    contentView_->setBackgroundColor(ui::Color::white());
    contentView_->setCornerRadius(5);
    contentView_->setClipsToBounds(true);
    contentView_->setAccessibilityIdentifier("contentView");
    addSubview(contentView_);

    const ui::Rect bannerFrame{(270 * k - 250 * k) / 2, 22 * k, 250 * k, 37 * k};
    auto banner = ui::ImageView::create(ui::Image::named("flow_get_logo"));
    banner->setFrame(bannerFrame);
    contentView_->addSubview(banner);
    auto title = ui::Label::create(bannerFrame);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFont(ui::Font::systemFont(17 * k));
    title->setTextColor(ui::Color::white());
    title->setText(headline(flow_));
    title->setAccessibilityIdentifier("flowTitleLabel");
    contentView_->addSubview(title);

    const struct {
        const char* text;
        ui::Color color;
    } lines[] = {{"您可以在", ui::Color::fromRGB255(134, 134, 134)},
                 {"[我的]-[我的流量]", ui::Color::fromRGB255(221, 39, 39)},
                 {"中进行查询", ui::Color::fromRGB255(134, 134, 134)}};
    for (int i = 0; i < 3; ++i) {
        // The banner ends at 59k, so the lines start at 68k, 86k and 104k; the last ends at 122k,
        // inside the 135k card.
        auto line = ui::Label::create({0, bannerFrame.maxY() + (9 + 18 * i) * k, 270 * k, 18 * k});
        line->setTextAlignment(ui::TextAlignment::Center);
        line->setFont(ui::Font::systemFont(14 * k));
        line->setTextColor(lines[i].color);
        line->setText(lines[i].text);
        contentView_->addSubview(line);
    }
}

void KVRGetFlowView::show() {
    // Without a key window nothing is added, yet the timer still runs.
    if (auto window = ui::Application::shared().keyWindow()) window->addSubview(shared_from_this());
}

void KVRGetFlowView::dismiss() {
    if (dismissed_) return;
    // Set before the block runs, so a block that calls dismiss again returns at once, as does the
    // timer after an early dismissal.
    dismissed_ = true;
    if (dismissBlock_) dismissBlock_();
    removeFromSuperview();
}
