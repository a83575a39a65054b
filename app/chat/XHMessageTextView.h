#pragma once

#include <memory>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/TextView.h"

namespace ui {
class Label;
}

// The input toolbar's growing text input: system font 16 in black on white, left-aligned, with an optional
// placeholder shown at (10, 7) while the text is empty (a long one cut to a line).
class XHMessageTextView : public ui::TextView {
public:
    static constexpr double kFontSize = 16;
    // Characters that fit on one line, on a phone and on a tablet.
    static constexpr std::size_t kPhoneCharactersPerLine = 33;
    static constexpr std::size_t kTabletCharactersPerLine = 109;

    explicit XHMessageTextView(const ui::Rect& frame = {});
    static std::shared_ptr<XHMessageTextView> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "XHMessageTextView"; }

    const std::string& placeHolder() const { return placeHolder_; }
    // A placeholder longer than a line is cut to a line less eight characters, trimmed and ended with "...".
    void setPlaceHolder(const std::string& placeHolder);
    const ui::Color& placeHolderTextColor() const { return placeHolderTextColor_; }
    void setPlaceHolderTextColor(const ui::Color& color);
    // Whether the placeholder shows now.
    bool isShowingPlaceHolder() const;
    const std::shared_ptr<ui::Label>& placeHolderLabel() const { return placeHolderLabel_; }

    // The text's UTF-16 length divided by the characters per line, plus one.
    std::size_t numberOfLinesOfText() const;
    static std::size_t numberOfLinesForMessage(const std::string& text);
    static std::size_t maxCharactersPerLine();

    void setText(std::string text) override;
    void setFont(const ui::Font& font) override;
    void layoutSubviews() override;
    std::string displayedText() const override;

private:
    void refreshPlaceHolder();

    std::string placeHolder_;
    ui::Color placeHolderTextColor_ = ui::Color::lightGray();
    std::shared_ptr<ui::Label> placeHolderLabel_;
    base::ObserverToken textChanged_;
};
