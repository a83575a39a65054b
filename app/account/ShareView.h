#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
}

// The share sheet: a dark cover over the screen with a white panel at the bottom offering WeChat Moments
// (`circleBtn`) and a WeChat friend (`friendsBtn`), and a cancel button (`bottomBtn`). `touchView` is the dark
// area above the panel. The share master wires cancelling; callers add their own actions to the two targets.
class ShareView : public ui::View {
public:
    static constexpr double kPanelHeight = 222;

    ShareView();
    std::string typeName() const override { return "ShareView"; }

    const std::shared_ptr<ui::Button>& circleBtn() const { return circleBtn_; }
    const std::shared_ptr<ui::Button>& friendsBtn() const { return friendsBtn_; }
    const std::shared_ptr<ui::Button>& bottomBtn() const { return bottomBtn_; }
    const std::shared_ptr<ui::View>& touchView() const { return touchView_; }

private:
    std::shared_ptr<ui::Button> circleBtn_;
    std::shared_ptr<ui::Button> friendsBtn_;
    std::shared_ptr<ui::Button> bottomBtn_;
    std::shared_ptr<ui::View> touchView_;
};
