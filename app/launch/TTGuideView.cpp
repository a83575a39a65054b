/*
 * Shows four pictures side by side in a paging scroll view and removes itself when the user is
 * done. create builds the subviews once a shared owner exists; after that, scroll events move the
 * page dots through TTGuidePages. Two buttons on the last page and a scroll beyond it all end in
 * enter, which fades the view and then detaches it.
 */
#include "app/launch/TTGuideView.h"

#include "app/launch/TTGuidePages.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

TTGuideView::TTGuideView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<TTGuideView> TTGuideView::create(const ui::Rect& frame) {
    auto view = std::make_shared<TTGuideView>(frame);
    view->build();
    return view;
}

void TTGuideView::build() {
    const double height = bounds().height();
    scrollView = ui::ScrollView::create(bounds());
    scrollView->setPagingEnabled(true);
    scrollView->setDelegate(std::static_pointer_cast<TTGuideView>(shared_from_this()));
    addSubview(scrollView);

    for (int i = 0; i < kPageCount; ++i) {
        auto picture = ui::ImageView::create({i * kPageWidth, 0, kPageWidth, height});
        picture->setImage(TTGuidePages::bundlePicture("guide" + std::to_string(i) + ".jpg"));
        scrollView->addSubview(picture);
    }

    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    // The buttons sit inside this view and keep the closure, so it holds the view weakly; a shared
    // pointer would form a cycle that keeps the view alive.
    auto leave = [weakSelf](ui::Control&) {
        if (auto self = std::static_pointer_cast<TTGuideView>(weakSelf.lock())) self->enter();
    };
    auto enterButton = ui::Button::create(ui::ButtonType::Custom, {0, 0, 102, 33});
    enterButton->setBackgroundImage(ui::Image::named("guide_in.png"));
    // The fourth page spans 960 to 1280, so x = 1120 is its middle; the wider button below, from
    // 995 to 1245, has the same centre.
    enterButton->setCenter({1120, 240});
    enterButton->addAction(ui::ControlEvent::TouchUpInside, leave);
    scrollView->addSubview(enterButton);

    scrollView->setContentSize({kPageCount * kPageWidth, 0});
    auto invisibleButton = ui::Button::create(ui::ButtonType::Custom, {995, 345, 250, 50});
    invisibleButton->addAction(ui::ControlEvent::TouchUpInside, leave);
    scrollView->addSubview(invisibleButton);

    pageControl = TTPageControl::create({30, 415, 260, 50});
    pageControl->setImageNormal(ui::Image::named("page_indicator.png"));
    pageControl->setImageCurrent(ui::Image::named("page_indicator_h.png"));
    pageControl->setNumberOfPages(kPageCount);
    pageControl->setCurrentPage(0);
    // Added to the guide itself and not to the scroll view, so the dots stay in place while the
    // pictures move.
    addSubview(pageControl);
}

void TTGuideView::enter() {
    // Offsets keep arriving during the fade, and each one past the limit calls enter again; the
    // flag keeps them from starting further animations.
    if (leaving_) return;
    leaving_ = true;
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    ui::View::animate(kFadeDuration, [weakSelf] {
        if (auto self = weakSelf.lock()) self->setAlpha(0);
    }, [weakSelf](bool) {
        if (auto self = weakSelf.lock()) self->removeFromSuperview();
    });
}

void TTGuideView::scrollViewDidScroll(ui::ScrollView& view) {
    if (TTGuidePages::followScroll(view, kLeaveOffset, pageControlUsed, pageControl.get())) enter();
}

void TTGuideView::scrollViewWillBeginDragging(ui::ScrollView&) { pageControlUsed = false; }

void TTGuideView::scrollViewDidEndDecelerating(ui::ScrollView&) { pageControlUsed = false; }
