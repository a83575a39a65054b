#pragma once

#include "platform/base/Utf16Text.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

// Text with font, colour and decoration over ranges (UTF-16 units, as the toolkit counts). Later attributes win
// where ranges overlap; parts without an attribute use the showing view's own font and colour.
class AttributedString {
public:
    struct Attributes {
        std::optional<Font> font;
        std::optional<Color> foregroundColor;
        std::optional<Color> backgroundColor;
        bool underline = false;
        bool strikethrough = false;

        friend bool operator==(const Attributes&, const Attributes&) = default;
    };
    struct Run {
        base::Utf16Range range;
        Attributes attributes;

        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text);
    AttributedString(std::string text, const Attributes& attributes);

    const std::string& text() const { return text_; }
    std::size_t utf16Length() const { return length_; }
    const std::vector<Run>& runs() const { return runs_; }

    // Ranges past the end are clipped; an empty range is ignored.
    void addAttributes(const Attributes& attributes, base::Utf16Range range);
    void setFont(const Font& font, base::Utf16Range range);
    void setForegroundColor(const Color& color, base::Utf16Range range);
    void append(const AttributedString& other);

    // The paragraph style's line spacing over the whole text: extra room between one line and the next (points,
    // never below 0). The label that lays the text out adds it; the first line gets none above it.
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double spacing);

    // The attributes in effect at a UTF-16 offset, merged over the runs.
    Attributes attributesAt(std::size_t utf16Offset) const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    std::string text_;
    std::size_t length_ = 0;
    std::vector<Run> runs_;
    double lineSpacing_ = 0;
};

} // namespace ui
