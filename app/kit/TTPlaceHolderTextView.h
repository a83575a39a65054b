#pragma once

#include <memory>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Color.h"
#include "platform/ui/TextView.h"

namespace ui {
class Label;
}

// A multi-line text view that shows a grey hint while it is empty.
class TTPlaceHolderTextView : public ui::TextView {
public:
    static constexpr int kPlaceholderTag = 999;

    explicit TTPlaceHolderTextView(const ui::Rect& frame = {});
    // Starts following text changes; use it rather than constructing directly.
    static std::shared_ptr<TTPlaceHolderTextView> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "TTPlaceHolderTextView"; }

    // Both take effect at the next layout pass (font and colour are fixed when the hint label is made).
    std::string placeholder;
    ui::Color placeholderColor = ui::Color::lightGray();

    // A text set in code updates the hint at once.
    void setText(std::string text) override;
    // Shows the hint while the text is empty (nothing with an empty hint).
    void textChanged();
    // Makes the hint label on first need, wraps the hint within 8 points of each side.
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> placeHolderLabel() const { return placeHolderLabel_; }

private:
    std::shared_ptr<ui::Label> placeHolderLabel_;
    base::ObserverToken textObserver_;
};
