#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

// The share sheet: a dimmed screen with a white panel at the bottom holding the WeChat Moments and WeChat friend
// targets and a cancel button. The screen that opens it adds its own actions to the two targets.
class ShareView : public ui::View {
public:
    static constexpr double kPanelHeight = 222;

    static std::shared_ptr<ShareView> create() {
        auto sheet = std::make_shared<ShareView>();
        sheet->initUI();
        return sheet;
    }
    std::string typeName() const override { return "ShareView"; }

    const std::shared_ptr<ui::Button>& circleBtn() const { return circleBtn_; }
    const std::shared_ptr<ui::Button>& friendsBtn() const { return friendsBtn_; }
    const std::shared_ptr<ui::Button>& bottomBtn() const { return bottomBtn_; }
    const std::shared_ptr<ui::View>& touchView() const { return touchView_; }

private:
    void initUI() {
        const double W = ui::Screen::main().size().width;
        const double H = ui::Screen::main().size().height;
        setFrame({0, 0, W, H});
        setBackgroundColor(ui::Color::fromRGB255(33, 32, 31, 0.8));
        touchView_ = ui::View::create({0, 0, W, H - kPanelHeight});
        addSubview(touchView_);
        auto panel = ui::View::create({0, H - kPanelHeight, W, kPanelHeight});
        panel->setBackgroundColor(ui::Color::white());
        addSubview(panel);
        circleBtn_ = target(*panel, "KVRCircle.png", W / 3, "circleBtn");
        friendsBtn_ = target(*panel, "KVRwexin.png", 2 * W / 3, "friendsBtn");
        bottomBtn_ = ui::Button::create(ui::ButtonType::Custom, {0, 173, W, 49});
        bottomBtn_->setTitle("取消");
        bottomBtn_->setTitleColor(ui::Color::black());
        bottomBtn_->setAccessibilityIdentifier("bottomBtn");
        panel->addSubview(bottomBtn_);
    }
    static std::shared_ptr<ui::Button> target(ui::View& panel, const std::string& imageName, double centerX,
                                              const std::string& name) {
        auto image = ui::Image::named(imageName);
        const ui::Size size = image ? image->size() : ui::Size{50, 50};
        auto button = ui::Button::create(ui::ButtonType::Custom,
                                         {centerX - size.width / 2, 74 - size.height / 2, size.width, size.height});
        button->setImage(image);
        button->setAccessibilityIdentifier(name);
        panel.addSubview(button);
        return button;
    }

    std::shared_ptr<ui::Button> circleBtn_;
    std::shared_ptr<ui::Button> friendsBtn_;
    std::shared_ptr<ui::Button> bottomBtn_;
    std::shared_ptr<ui::View> touchView_;
};
