#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

// A price-tier tab of the older home screen: grey title, red when selected or pressed.
class PriceButton : public ui::Button {
public:
    PriceButton();
    std::string typeName() const override { return "PriceButton"; }

    static std::shared_ptr<PriceButton> p_buttonWithTitle(const std::string& title);
    void p_setSelected(bool selected) { setSelected(selected); }
};
