#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class Label;

enum class ToastPosition { Top, Center, Bottom };

// A short message in a dark rounded box over a view; it removes itself when the clock passes its duration.
class Toast : public View {
public:
    static constexpr double kDefaultDuration = 3.0;
    // Distance of a top or bottom toast from the view's edge.
    static constexpr double kEdgeMargin = 10;

    Toast(std::string text, double duration, ToastPosition position);
    std::string typeName() const override { return "Toast"; }

    // Adds a toast to `view` (nothing for a null view) and returns it.
    static std::shared_ptr<Toast> show(const std::shared_ptr<View>& view, const std::string& text,
                                       double duration = kDefaultDuration, ToastPosition position = ToastPosition::Bottom);
    // Position by name: "top", "center" or "bottom" (anything else counts as bottom).
    static std::shared_ptr<Toast> show(const std::shared_ptr<View>& view, const std::string& text, double duration,
                                       const std::string& position);
    static ToastPosition positionNamed(const std::string& name);
    // The toasts currently in `view`, oldest first.
    static std::vector<std::shared_ptr<Toast>> toastsIn(const std::shared_ptr<View>& view);

    const std::string& text() const { return text_; }
    double duration() const { return duration_; }
    ToastPosition position() const { return position_; }
    std::string displayedText() const override { return text_; }

private:
    void build(const Rect& host);

    std::string text_;
    double duration_;
    ToastPosition position_;
    std::shared_ptr<Label> label_;
};

} // namespace ui
