#pragma once

#include <memory>
#include <string>

#include "app/account/KVREasyNavBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// Puts the plain white top bar of a pushed Home page on `screen`: a white page, the bar with `title`, and its back
// button calling `back` on the screen while the screen lives (the bar does not keep it).
template <class Screen>
std::shared_ptr<KVREasyNavBar> addHomePageNavBar(Screen& screen, const std::string& title, void (Screen::*back)()) {
    screen.view()->setBackgroundColor(ui::Color::white());
    auto bar = std::make_shared<KVREasyNavBar>();
    bar->tittleLable()->setText(title);
    std::weak_ptr<ui::ViewController> weakScreen = screen.weak_from_this();
    bar->backBtn()->addAction(ui::ControlEvent::TouchUpInside, [weakScreen, back](ui::Control&) {
        if (auto strong = std::dynamic_pointer_cast<Screen>(weakScreen.lock())) ((*strong).*back)();
    });
    screen.view()->addSubview(bar);
    return bar;
}
