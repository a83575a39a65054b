/*
 * Declares the spinner view, whose state is a style, a colour and two flags that together decide
 * what is shown and whether the view is hidden.
 */
#pragma once

#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

// A spinner. By default it is hidden whenever it is not animating.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    static std::shared_ptr<ActivityIndicatorView> create(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    std::string typeName() const override { return "ActivityIndicatorView"; }

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style);
    const Color& color() const { return color_; }
    // Lasts until the next setStyle, which brings back the style's default colour, so set the
    // style first.
    void setColor(const Color& color) { color_ = color; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    // 37 points square for the large style, 20 otherwise.
    Size sizeThatFits(Size size) const override;
    std::string debugDescription() const override;

private:
    ActivityIndicatorStyle style_;
    Color color_;
    bool animating_ = false;
    // Starts true while animating_ starts false, which matches the constructor hiding the new
    // view.
    bool hidesWhenStopped_ = true;
};

} // namespace ui
