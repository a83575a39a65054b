#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

// A bordered button with a title: grey title and border, red when selected. The option button of the older home
// family's drop-down filter; any screen may use it on its own.
class FilterButton : public ui::Button {
public:
    static constexpr const char* kNormalTitleColor = "#868686";
    static constexpr const char* kSelectedColor = "#fd6262";
    static constexpr const char* kBorderColor = "#ededed";

    FilterButton();
    std::string typeName() const override { return "FilterButton"; }

    // A new button with the title for the normal state; no frame set.
    static std::shared_ptr<FilterButton> p_buttonWithTitle(const std::string& title);
    // Pictures left of the title for the normal and the selected state.
    void p_setImageForNormalNamed(const std::string& normalName, const std::string& selectedName);
    // The selected state and the border colour that goes with it.
    void p_setSelected(bool selected);
};
