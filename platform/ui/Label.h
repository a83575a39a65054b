#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace ui {

// Read-only text: one or more lines in a font and colour, or attributed text with fonts and colours over ranges.
// Setting `text` drops attributed text; setting attributed text sets `text` to its characters.
class Label : public View {
public:
    explicit Label(const Rect& frame = {});
    static std::shared_ptr<Label> create(const Rect& frame = {});
    std::string typeName() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::optional<AttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<AttributedString> text);

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color) { highlightedTextColor_ = color; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // The colour the text is drawn in now (highlighted colour while highlighted).
    Color currentTextColor() const;

    // 0 means as many lines as needed; the default is 1.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    TextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(TextAlignment alignment) { textAlignment_ = alignment; }
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    // The mode the code that builds the label chose: a one-line label whose text does not fit is cut as asked
    // (an ellipsis at the end, start or middle, or a clean cut) only where a screen chose such a mode for it.
    void setLineBreakMode(LineBreakMode mode);
    // The toolkit's own mode for a kind of label (a button's title), used until its screen chooses one.
    void setDefaultLineBreakMode(LineBreakMode mode);
    // Whether a screen asked for the text to be cut where it does not fit (head, middle or tail truncation, or a
    // clip), rather than leaving the mode at the toolkit's default.
    bool asksToCutText() const;
    // Text shadow (not the layer's shadow).
    const std::optional<Color>& textShadowColor() const { return textShadowColor_; }
    void setTextShadowColor(std::optional<Color> color) { textShadowColor_ = color; }
    Size textShadowOffset() const { return textShadowOffset_; }
    void setTextShadowOffset(Size offset) { textShadowOffset_ = offset; }
    // Width used to wrap when sizing a multi-line label without a width limit; 0 for none.
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width) { preferredMaxLayoutWidth_ = width; }

    // The text's lines within `bounds`, limited to `numberOfLines`.
    TextLayout textLayout() const;
    // Where the text is drawn within `bounds`: vertically centred, placed by the alignment.
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;

    // The character drawn at `point` (the label's own coordinates), as the UTF-16 offset in the text where it
    // starts: lines as drawn in textRectForBounds, each placed by the alignment. Nothing outside every line's box.
    std::optional<std::size_t> characterIndexAtPoint(Point point) const;

    // Whole points (rounded up), the lines limited by `numberOfLines` and the width by `size.width`.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    std::string displayedText() const override { return text_; }

private:
    TextLayout layoutWithin(Size maxSize, int numberOfLines) const;

    std::string text_;
    std::optional<AttributedString> attributedText_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    int numberOfLines_ = 1;
    TextAlignment textAlignment_ = TextAlignment::Natural;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    bool lineBreakModeChosen_ = false;
    std::optional<Color> textShadowColor_;
    Size textShadowOffset_{0, -1};
    double preferredMaxLayoutWidth_ = 0;
};

} // namespace ui
