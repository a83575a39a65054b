/*
 * Presents a three-page introduction over the root controller and remembers in the user defaults
 * that it was shown. showGuide checks the flag and presents; viewDidLoad then builds the pictures,
 * the button and the dots. Scroll events go through TTGuidePages, and both the button and a scroll
 * past the last page lead to enter, which dismisses the controller.
 */
#include "app/launch/TTGuideViewController.h"

#include <cmath>

#include "app/launch/TTGuidePages.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

void TTGuideViewController::showGuide() {
    auto& defaults = base::UserDefaults::standard();
    if (defaults.boolForKey(kShownDefaultsKey)) return;
    auto delegate = ui::Application::shared().delegate();
    auto window = delegate ? delegate->window() : nullptr;
    auto root = window ? window->rootViewController() : nullptr;
    if (root) {
        auto guide = std::make_shared<TTGuideViewController>();
        // The presentation below is not animated while enter dismisses with animation, so this
        // dissolve is seen when the guide closes.
        guide->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
        root->presentViewController(guide, false);
    }
    defaults.setBool(true, kShownDefaultsKey);
    defaults.synchronize();
}

std::string TTGuideViewController::pictureFileName(int index) {
    const auto& screen = ui::Screen::main();
    const bool tallPhone = screen.size().width * screen.scale() == 640 && screen.size().height * screen.scale() == 1136;
    return (tallPhone ? "guide_" : "guide_4_") + std::to_string(index) + "@2x.png";
}

void TTGuideViewController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(ui::Color::white());
    const double height = root->bounds().height();

    scrollView = ui::ScrollView::create(root->bounds());
    scrollView->setPagingEnabled(true);
    scrollView->setDelegate(std::dynamic_pointer_cast<TTGuideViewController>(shared_from_this()));
    root->addSubview(scrollView);

    for (int i = 0; i < kPageCount; ++i) {
        auto picture = ui::ImageView::create({i * kPageWidth, 0, kPageWidth, height});
        picture->setContentMode(ui::ContentMode::ScaleToFill);
        picture->setImage(TTGuidePages::bundlePicture(pictureFileName(i)));
        scrollView->addSubview(picture);
    }
    scrollView->setContentSize({kPageCount * kPageWidth, 0});

    // The third page starts at 640, so a 250-wide button at 675 is centred on it at 800.
    auto button = ui::Button::create(ui::ButtonType::Custom, {675, height - 145, 250, 50});
    button->setImage(ui::Image::named("guide_button"));
    // A weak pointer, because the button belongs to this controller's own view tree and would
    // otherwise keep its owner alive.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::static_pointer_cast<TTGuideViewController>(weakSelf.lock())) self->enter();
    });
    scrollView->addSubview(button);

    pageControl = ui::PageControl::create({30, height - 50, 260, 50});
    pageControl->setNumberOfPages(kPageCount);
    pageControl->setCurrentPage(0);
    pageControl->setIndicatorMargin(kIndicatorMargin);
    pageControl->setIndicatorDiameter(kIndicatorDiameter);
    // The dots only display the page; with touches off, paging is left to the scroll view.
    pageControl->setUserInteractionEnabled(false);
    root->addSubview(pageControl);
}

void TTGuideViewController::enter() {
    // Scrolling on past the edge reports more offsets while the guide is leaving: it leaves once.
    if (leaving_) return;
    leaving_ = true;
    dismissViewController(true);
}

void TTGuideViewController::scrollViewDidScroll(ui::ScrollView& view) {
    // The last page rests at offset 640, so the limit of 704 asks for a pull of more than 64
    // points beyond it.
    if (TTGuidePages::followScroll(view, kLeaveOffset, pageControlUsed, pageControl.get())) enter();
}

void TTGuideViewController::scrollViewWillBeginDragging(ui::ScrollView&) { pageControlUsed = false; }

void TTGuideViewController::scrollViewDidEndDecelerating(ui::ScrollView&) { pageControlUsed = false; }
