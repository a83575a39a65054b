#pragma once

#include "platform/base/Utf16Text.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextInputTypes.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class TextView;

// Optional rules a text view asks its delegate; every default allows.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView& view) {
        (void)view;
        return true;
    }
    virtual void textViewDidBeginEditing(TextView& view) { (void)view; }
    virtual bool textViewShouldEndEditing(TextView& view) {
        (void)view;
        return true;
    }
    virtual void textViewDidEndEditing(TextView& view) { (void)view; }
    // `range` in UTF-16 units; "\n" is the return key.
    virtual bool shouldChangeText(TextView& view, base::Utf16Range range, const std::string& replacement) {
        (void)view;
        (void)range;
        (void)replacement;
        return true;
    }
    virtual void textViewDidChange(TextView& view) { (void)view; }
};

// Multi-line editable text. Typing goes through `insertText`/`deleteBackward`, which ask the delegate, then tell
// it textViewDidChange and post TextViewTextDidChange. Setting `text` in code does neither.
class TextView : public View {
public:
    static constexpr const char* kTextDidBeginEditingNotification = "TextViewTextDidBeginEditingNotification";
    static constexpr const char* kTextDidChangeNotification = "TextViewTextDidChangeNotification";
    static constexpr const char* kTextDidEndEditingNotification = "TextViewTextDidEndEditingNotification";

    explicit TextView(const Rect& frame = {});
    ~TextView() override;
    static std::shared_ptr<TextView> create(const Rect& frame = {});
    std::string typeName() const override { return "TextView"; }

    const std::string& text() const { return text_; }
    virtual void setText(std::string text);
    const Font& font() const { return font_; }
    virtual void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    TextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(TextAlignment alignment) { textAlignment_ = alignment; }
    bool isEditable() const { return editable_; }
    // Making it read-only ends editing.
    void setEditable(bool editable);
    // (top, left, bottom, right) around the text; (8, 0, 8, 0) by default, plus 5 points of line padding.
    EdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(const EdgeInsets& insets) { textContainerInset_ = insets; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    // The return key is disabled while the text is empty: typing a line break into no text does nothing.
    bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKeyAutomatically_ = enables; }
    const std::shared_ptr<View>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    const std::shared_ptr<View>& inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { inputAccessoryView_ = std::move(view); }

    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

    bool isEditing() const { return editing_; }
    base::Utf16Range selectedRange() const { return selectedRange_; }
    void setSelectedRange(base::Utf16Range range);

    // Typing entry points (keyboard, UI test driver); need editing; return whether the text changed.
    bool insertText(const std::string& text);
    bool deleteBackward();

    bool canBecomeFirstResponder() const override { return editable_; }
    bool canResignFirstResponder() const override;
    bool becomeFirstResponder() override;
    // A tap on an editable text view gives it the keyboard focus (its delegate may refuse).
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;

    // The text wrapped within the width less the insets, plus the insets.
    Size sizeThatFits(Size size) const override;
    std::string displayedText() const override { return text_; }

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    bool replace(base::Utf16Range range, const std::string& replacement);

    std::string text_;
    Font font_ = Font::systemFont(12);
    Color textColor_ = Color::black();
    TextAlignment textAlignment_ = TextAlignment::Natural;
    bool editable_ = true;
    EdgeInsets textContainerInset_{8, 0, 8, 0};
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool enablesReturnKeyAutomatically_ = false;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> inputAccessoryView_;
    std::weak_ptr<TextViewDelegate> delegate_;
    bool editing_ = false;
    base::Utf16Range selectedRange_;
};

} // namespace ui
