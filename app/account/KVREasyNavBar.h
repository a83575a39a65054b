#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
} // namespace ui

// The plain white top bar of the login, binding and bound-phone screens (and other simple pages): a back button
// on the left and a centred title over a thin bottom line. Screens set the title and add their own back action.
class KVREasyNavBar : public ui::View {
public:
    static constexpr double kHeight = 64;

    KVREasyNavBar();
    std::string typeName() const override { return "KVREasyNavBar"; }

    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }

private:
    std::shared_ptr<ui::Button> backBtn_;
    std::shared_ptr<ui::Label> tittleLable_;
};
