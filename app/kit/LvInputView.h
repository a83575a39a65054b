#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
} // namespace ui

// The bar the review forms put above a field's keyboard: a title between a cancel and a complete button
// (the nib "LvInputView"). Callers tag the buttons, set the title and attach their own actions.
class LvInputView : public ui::View {
public:
    static constexpr const char* kNibName = "LvInputView";

    using ui::View::View;
    std::string typeName() const override { return "LvInputView"; }

    // A new bar from the nib on every call (nullptr when the nib is not registered).
    static std::shared_ptr<LvInputView> creatInputView();
    // The nib's contents: the bar with its three subviews.
    static std::shared_ptr<LvInputView> makeFromNib();

    std::weak_ptr<ui::Button> cancelBtn;
    std::weak_ptr<ui::Button> completeBtn;
    std::weak_ptr<ui::Label> titlelabel;
};
