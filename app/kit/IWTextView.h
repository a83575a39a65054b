#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Color.h"
#include "platform/ui/TextView.h"

namespace ui {
class Label;
}

// The review forms' text view: a grey placeholder shows while the text is empty, whether the text was typed or
// set in code.
class IWTextView : public ui::TextView {
public:
    explicit IWTextView(const ui::Rect& frame = {});
    // A view made in code: the placeholder at (5, 5).
    static std::shared_ptr<IWTextView> create(const ui::Rect& frame = {});
    // A view loaded from a nib: the placeholder's top edge at half the view's height.
    static std::shared_ptr<IWTextView> createFromNib(const ui::Rect& frame);
    std::string typeName() const override { return "IWTextView"; }

    const std::optional<std::string>& placeholder() const { return placeholder_; }
    // Shows the text in the label, sized to fit the view's width.
    void setPlaceholder(std::optional<std::string> placeholder);
    const ui::Color& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const ui::Color& color);
    // The label takes the font too (without being measured again).
    void setFont(const ui::Font& font) override;
    void setText(std::string text) override;
    // Hides the placeholder while there is text.
    void textChange();

    std::shared_ptr<ui::Label> placelabel() const { return placelabel_.lock(); }

private:
    static std::shared_ptr<IWTextView> make(const ui::Rect& frame, bool fromNib);

    std::optional<std::string> placeholder_;
    ui::Color placeholderColor_ = ui::Color::lightGray();
    std::weak_ptr<ui::Label> placelabel_;
    base::ObserverToken textObserver_;
};
