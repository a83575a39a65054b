#pragma once

#include "platform/ui/Control.h"

namespace ui {

// An on/off control; a tap flips it and sends ValueChanged. Setting `on` in code sends nothing.
class Switch : public Control {
public:
    static constexpr Size kSize{51, 31};

    explicit Switch(const Rect& frame = {});
    static std::shared_ptr<Switch> create(const Rect& frame = {});
    std::string typeName() const override { return "Switch"; }

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    const std::optional<Color>& onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<Color> color) { onTintColor_ = color; }
    const std::optional<Color>& thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<Color> color) { thumbTintColor_ = color; }

    // Always the standard size.
    Size sizeThatFits(Size size) const override;
    void endTracking(const Touch& touch, const Event& event) override;
    std::string debugDescription() const override;

private:
    bool on_ = false;
    std::optional<Color> onTintColor_;
    std::optional<Color> thumbTintColor_;
};

} // namespace ui
