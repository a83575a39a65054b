#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

// The bordered toggle button of every option in the filter panels: grey title and border, red when selected.
class FilterBorderButton : public ui::Button {
public:
    static constexpr const char* kNormalTitleColor = "#868686";
    static constexpr const char* kSelectedColor = "#dd2727";
    static constexpr const char* kBorderColor = "#d2d2d2";

    FilterBorderButton();
    static std::shared_ptr<FilterBorderButton> create(const std::string& title, const std::string& name);
    std::string typeName() const override { return "FilterBorderButton"; }

    // The panels change the selection only through this, so the border follows it.
    void p_setSelected(bool selected);
};
