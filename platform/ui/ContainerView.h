#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

// The root view of a container controller (navigation, tab bar) and of a window: tells its owner at once when its
// size changes, so children are placed without waiting for a layout pass.
class ContainerView : public View {
public:
    using LayoutBlock = std::function<void()>;

    explicit ContainerView(const Rect& frame = {}, std::string typeName = "View")
        : View(frame), typeName_(std::move(typeName)) {}
    std::string typeName() const override { return typeName_; }

    void setLayoutBlock(LayoutBlock block) { layout_ = std::move(block); }

    void setFrame(const Rect& frame) override {
        const Size old = bounds().size;
        View::setFrame(frame);
        if (bounds().size != old && layout_) layout_();
    }
    void setBounds(const Rect& bounds) override {
        const Size old = this->bounds().size;
        View::setBounds(bounds);
        if (this->bounds().size != old && layout_) layout_();
    }
    void layoutSubviews() override {
        if (layout_) layout_();
    }

private:
    std::string typeName_;
    LayoutBlock layout_;
};

} // namespace ui
