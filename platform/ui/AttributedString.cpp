/*
 * Keeps the text beside a list of styled runs, in the order they were added and without splitting
 * or merging overlaps. Styling goes in through addAttributes, which clips the range; attributesAt
 * settles overlaps only when asked, by replaying the runs. The cached length_ is what ranges are
 * checked against, so it must change together with text_.
 */
#include "platform/ui/AttributedString.h"

#include <algorithm>
#include <cmath>

namespace ui {

AttributedString::AttributedString(std::string text) : text_(std::move(text)), length_(base::utf16Length(text_)) {}

AttributedString::AttributedString(std::string text, const Attributes& attributes) : AttributedString(std::move(text)) {
    addAttributes(attributes, {0, length_});
}

void AttributedString::addAttributes(const Attributes& attributes, base::Utf16Range range) {
    // This test must come before the subtraction below, which is unsigned and would wrap for a
    // location past the end. With 5 units of text, {3, 10} becomes {3, 2}.
    if (range.location >= length_) return;
    range.length = std::min(range.length, length_ - range.location);
    if (range.length == 0) return;
    runs_.push_back({range, attributes});
}

void AttributedString::setFont(const Font& font, base::Utf16Range range) {
    Attributes attributes;
    attributes.font = font;
    addAttributes(attributes, range);
}

void AttributedString::setForegroundColor(const Color& color, base::Utf16Range range) {
    Attributes attributes;
    attributes.foregroundColor = color;
    addAttributes(attributes, range);
}

void AttributedString::append(const AttributedString& other) {
    // Taken before length_ grows: a run at 0 in the other string lands at 5 when 5 units precede
    // it. The other string's line spacing is not taken over.
    std::size_t shift = length_;
    text_ += other.text_;
    length_ += other.length_;
    for (Run run : other.runs_) {
        run.range.location += shift;
        runs_.push_back(run);
    }
}

void AttributedString::setLineSpacing(double spacing) {
    lineSpacing_ = std::isfinite(spacing) && spacing > 0 ? spacing : 0;
}

AttributedString::Attributes AttributedString::attributesAt(std::size_t utf16Offset) const {
    Attributes merged;
    for (const Run& run : runs_) {
        if (utf16Offset < run.range.location || utf16Offset >= run.range.end()) continue;
        const Attributes& a = run.attributes;
        if (a.font) merged.font = a.font;
        if (a.foregroundColor) merged.foregroundColor = a.foregroundColor;
        if (a.backgroundColor) merged.backgroundColor = a.backgroundColor;
        // The flags are or-ed, so a later run can add a line but not take away one an earlier run
        // set.
        merged.underline = merged.underline || a.underline;
        merged.strikethrough = merged.strikethrough || a.strikethrough;
    }
    return merged;
}

} // namespace ui
