/*
 * Keeps a plain or attributed text with its style and measures it through TextMetrics. Sizing,
 * placing and hit testing share one layout helper, so they use the same font and line break mode.
 * No layout is stored: it is worked out again for each question, and the setters here only have to
 * ask for a redraw.
 */
#include "platform/ui/Label.h"

#include <cmath>

namespace ui {

Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

std::shared_ptr<Label> Label::create(const Rect& frame) { return std::make_shared<Label>(frame); }

void Label::setText(std::string text) {
    text_ = std::move(text);
    // layoutWithin prefers the attributed text, so an old one left here would hide the new plain
    // text.
    attributedText_.reset();
    setNeedsDisplay();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    // Keeps the plain copy in step; it must be read before the next line moves the value away.
    text_ = text ? text->text() : std::string();
    attributedText_ = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = std::max(0, lines);
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    lineBreakModeChosen_ = true;
    setNeedsDisplay();
}

void Label::setDefaultLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    // A default does not count as a choice and also undoes an earlier one, so asksToCutText
    // returns false afterwards.
    lineBreakModeChosen_ = false;
    setNeedsDisplay();
}

bool Label::asksToCutText() const {
    if (!lineBreakModeChosen_) return false;
    switch (lineBreakMode_) {
    case LineBreakMode::Clip:
    case LineBreakMode::TruncateHead:
    case LineBreakMode::TruncateMiddle:
    case LineBreakMode::TruncateTail: return true;
    case LineBreakMode::WordWrap:
    case LineBreakMode::CharWrap: return false;
    }
    return false;
}

Color Label::currentTextColor() const {
    // A highlighted label without a highlight colour keeps its normal one.
    if (highlighted_ && highlightedTextColor_) return *highlightedTextColor_;
    return textColor_;
}

TextLayout Label::layoutWithin(Size maxSize, int numberOfLines) const {
    if (attributedText_) return TextMetrics::layout(*attributedText_, font_, maxSize, lineBreakMode_, numberOfLines);
    return TextMetrics::layout(text_, font_, maxSize, lineBreakMode_, numberOfLines);
}

TextLayout Label::textLayout() const { return layoutWithin(bounds().size, numberOfLines_); }

Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const {
    // Text 120 wide in bounds 200 wide moves right by 40 when centred and by 80 when
    // right-aligned; vertically it is centred in each case.
    Size used = layoutWithin(bounds.size, numberOfLines).size;
    double x = bounds.x();
    switch (textAlignment_) {
    case TextAlignment::Center: x += (bounds.width() - used.width) / 2; break;
    case TextAlignment::Right: x += bounds.width() - used.width; break;
    default: break;
    }
    return {x, bounds.y() + (bounds.height() - used.height) / 2, used.width, used.height};
}

std::optional<std::size_t> Label::characterIndexAtPoint(Point point) const {
    const TextLayout layout = textLayout();
    const Rect textRect = textRectForBounds(bounds(), numberOfLines_);
    const AttributedString text = attributedText_ ? *attributedText_ : AttributedString(text_);
    double top = textRect.y();
    for (const auto& line : layout.lines) {
        top += line.spacingBefore;
        // The point lies above the text or in the spacing before this line, which belongs to no
        // character.
        if (point.y < top) return std::nullopt;
        if (point.y < top + line.height) {
            double left = textRect.x();
            switch (textAlignment_) {
            // The text rect is as wide as the whole layout, so a shorter line needs its own shift:
            // 80 within 120 starts 20 further in.
            case TextAlignment::Center: left += (textRect.width() - line.width) / 2; break;
            case TextAlignment::Right: left += textRect.width() - line.width; break;
            default: break;
            }
            return TextMetrics::characterIndex(line, text, font_, point.x - left);
        }
        top += line.height;
    }
    return std::nullopt;
}

Size Label::sizeThatFits(Size size) const {
    // A one-line label asks for its whole text; more lines wrap within the width offered.
    double width = numberOfLines_ == 1 ? 0 : size.width;
    // Covers intrinsicContentSize, which offers no width: a label of several lines then wraps at
    // its preferred width.
    if (width <= 0 && numberOfLines_ != 1) width = preferredMaxLayoutWidth_;
    Size used = layoutWithin({width, 0}, numberOfLines_).size;
    // Rounds up to whole points so the text still fits. The small allowance absorbs floating-point
    // noise: 40.0000000001 stays 40, while 40.2 becomes 41.
    return {std::ceil(used.width - 1e-9), std::ceil(used.height - 1e-9)};
}

Size Label::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

} // namespace ui
