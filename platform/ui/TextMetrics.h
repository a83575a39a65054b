#pragma once

#include "platform/base/Utf16Text.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class TextAlignment { Left, Center, Right, Justified, Natural };

// Lines of text laid out in a box.
struct TextLayout {
    struct Line {
        std::string text;        // as shown, with "…" where truncated; without the blanks where it wraps
        base::Utf16Range range;  // the part of the source text the line shows
        // Blanks that end a paragraph count in the width; blanks where the line wraps do not (they hang).
        double width = 0;
        double height = 0;       // the tallest font's line height on the line
        double spacingBefore = 0; // room between the line before and this one (the text's line spacing)
        double leadingBlank = 0;  // the part of `width` taken by the blanks the line starts with
        double trailingBlank = 0; // the part of `width` taken by the blanks that end its paragraph
    };
    std::vector<Line> lines;
    Size size;              // widest line × sum of line heights and the spacing between them
    bool truncated = false; // text was cut off (lines or width)
};

// A deterministic text-measuring model, so layout numbers are the same on every machine; the renderer fits real
// glyphs into these boxes.
//
// Advances are a fraction of the point size per user-perceived character: CJK, kana, hangul and full-width forms
// 1.0; emoji 1.2; space 0.28; Latin letters, digits and punctuation from a small table around 0.55; other scripts
// 0.55; combining marks 0. A line is round(size × 1.2) high. Word wrapping breaks where Unicode line breaking
// allows (at spaces for Latin text, between CJK characters), and by character inside a word wider than the line.
// Breaking by character (that mode, or inside such a word) never starts a line with closing punctuation nor ends one
// with opening punctuation: the mark moves with its neighbour, unless marks alone are wider than the line.
//
// Maximum sizes of 0, negative or non-finite mean "no limit"; `numberOfLines` 0 means no limit either.
class TextMetrics {
public:
    // Advance of one user-perceived character.
    static double advance(std::string_view character, const Font& font);
    // Width of a text laid out on one line (hard line breaks ignored).
    static double width(std::string_view text, const Font& font);
    // Size of the text without a width limit: widest hard line × number of hard lines.
    static Size size(std::string_view text, const Font& font);

    static TextLayout layout(std::string_view text, const Font& font, Size maxSize,
                             LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);
    static TextLayout layout(const AttributedString& text, const Font& defaultFont, Size maxSize,
                             LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);

    // The size the text needs within `maxSize` (fractional, like the toolkit's bounding rectangles).
    static Size boundingSize(std::string_view text, const Font& font, Size maxSize,
                             LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);
    static Size boundingSize(const AttributedString& text, const Font& defaultFont, Size maxSize,
                             LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);

    // The character shown at `x` on a line of a layout made from `text`: the UTF-16 offset in `text` where it
    // starts. `x` is measured from the line's start; nothing before it or past the line's width (its end counts).
    static std::optional<std::size_t> characterIndex(const TextLayout::Line& line, const AttributedString& text,
                                                     const Font& defaultFont, double x);

    // The text cut to fit `maxWidth` on one line, with "…" at the end, start or middle (other modes clip).
    static std::string truncate(std::string_view text, const Font& font, double maxWidth,
                                LineBreakMode mode = LineBreakMode::TruncateTail);

    // Loads ICU's locale and break-rule data that laying text out needs (each thread still makes its own break
    // iterators from it): what the first layout would otherwise wait for. Any thread; a program calls it on one of
    // its own while it starts.
    static void prepare();
};

} // namespace ui
