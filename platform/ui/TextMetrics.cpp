#include "platform/ui/TextMetrics.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace ui {

namespace {

constexpr double kEpsilon = 1e-9;
const char* const kEllipsis = "\u2026";

// Advance factors (× point size) of printable ASCII, a small fixed table so numbers are predictable.
double asciiFactor(char32_t c) {
    if (c == ' ') return 0.28;
    if (c >= '0' && c <= '9') return 0.55;
    switch (c) {
    case 'i': case 'j': case 'l': case 'I': case '!': case '|': case '.': case ',': case ':': case ';':
    case '\'': case '`':
        return 0.25;
    case 'f': case 't': case 'r': case '(': case ')': case '[': case ']': case '{': case '}': case '"': case '-':
    case '/': case '\\':
        return 0.35;
    case 'm': case 'w': case 'M': case 'W': case '@': case '%':
        return 0.85;
    default:
        break;
    }
    if (c >= 'A' && c <= 'Z') return 0.65;
    if (c >= 'a' && c <= 'z') return 0.52;
    return 0.55; // other punctuation and symbols
}

bool isEmojiCodePoint(char32_t c) {
    if (c == 0x00A9 || c == 0x00AE) return false; // text unless followed by U+FE0F, handled by the caller
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION) ||
           (c > 0xFF && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC));
}

bool isHardBreakChar(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x0B || c == 0x0C; }

// Advance factor of one user-perceived character given as UTF-16 [start, end) of `s`.
double clusterFactor(const icu::UnicodeString& s, int32_t start, int32_t end) {
    UChar32 first = s.char32At(start);
    for (int32_t i = start; i < end; i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        if (c == 0xFE0F || c == 0x20E3) return 1.2; // emoji presentation selector or keycap
        if (isEmojiCodePoint(static_cast<char32_t>(c))) return 1.2;
    }
    if (isHardBreakChar(static_cast<char32_t>(first))) return 0;
    if (first == '\t') return 4 * 0.28;
    if (first < 0x20 || first == 0x7F) return 0;
    if (first < 0x7F) return asciiFactor(static_cast<char32_t>(first));
    int8_t category = u_charType(first);
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) return 0;
    if (u_isUWhiteSpace(first)) return 0.28;
    int width = u_getIntPropertyValue(first, UCHAR_EAST_ASIAN_WIDTH);
    if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) return 1.0;
    return 0.55;
}

// Break iterators are costly to make; each thread keeps its own.
icu::BreakIterator& characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }();
    return *it;
}

icu::BreakIterator* lineIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return it.get();
}

struct Cluster {
    int32_t start = 0;
    int32_t end = 0;
    double advance = 0;
    double lineHeight = 0;
    bool whitespace = false;
    bool hardBreak = false;
    bool noLineStart = false; // closing punctuation: never the first character of a line
    bool noLineEnd = false;   // opening punctuation: never the last character of a line
};

// The text split into user-perceived characters with their advances, each in its own font.
struct ShapedText {
    icu::UnicodeString text;
    std::vector<Cluster> clusters;
    double defaultLineHeight = 0;
};

template <class FontAt>
ShapedText shape(std::string_view utf8, double defaultLineHeight, FontAt fontAt) {
    ShapedText shaped;
    shaped.text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    shaped.defaultLineHeight = defaultLineHeight;
    if (shaped.text.isEmpty()) return shaped;
    icu::BreakIterator& it = characterIterator();
    it.setText(shaped.text);
    int32_t start = it.first();
    for (int32_t end = it.next(); end != icu::BreakIterator::DONE; start = end, end = it.next()) {
        const Font& font = fontAt(static_cast<std::size_t>(start));
        Cluster c;
        c.start = start;
        c.end = end;
        c.advance = clusterFactor(shaped.text, start, end) * font.pointSize();
        c.lineHeight = font.lineHeight();
        UChar32 first = shaped.text.char32At(start);
        c.hardBreak = isHardBreakChar(static_cast<char32_t>(first));
        c.whitespace = c.hardBreak || u_isUWhiteSpace(first) || first == '\t';
        const auto lineBreak = static_cast<ULineBreak>(u_getIntPropertyValue(first, UCHAR_LINE_BREAK));
        c.noLineStart = lineBreak == U_LB_CLOSE_PUNCTUATION || lineBreak == U_LB_CLOSE_PARENTHESIS ||
                        lineBreak == U_LB_EXCLAMATION || lineBreak == U_LB_INFIX_NUMERIC ||
                        lineBreak == U_LB_NONSTARTER;
        c.noLineEnd = lineBreak == U_LB_OPEN_PUNCTUATION;
        shaped.clusters.push_back(c);
    }
    return shaped;
}

std::string toUtf8(const icu::UnicodeString& s, int32_t start, int32_t end) {
    std::string out;
    s.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

bool bounded(double v) { return std::isfinite(v) && v > 0; }

// Line-break opportunities (UTF-16 offsets after which a line may end) and whether each is mandatory.
struct BreakOpportunities {
    std::vector<std::pair<int32_t, bool>> positions; // ascending, the last is the text's end
};

BreakOpportunities lineBreaks(const icu::UnicodeString& text) {
    BreakOpportunities result;
    icu::BreakIterator* it = lineIterator();
    if (!it) {
        result.positions.emplace_back(text.length(), false);
        return result;
    }
    it->setText(text);
    it->first();
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) {
        int32_t status = it->getRuleStatus();
        bool hard = status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT;
        result.positions.emplace_back(p, hard);
    }
    if (result.positions.empty() || result.positions.back().first != text.length()) {
        result.positions.emplace_back(text.length(), false);
    }
    return result;
}

struct RawLine {
    std::size_t first = 0; // cluster index
    std::size_t last = 0;  // one past
    bool endsWithHardBreak = false;
};

double visibleWidth(const ShapedText& t, const RawLine& line) {
    double width = 0, trailing = 0;
    for (std::size_t i = line.first; i < line.last; ++i) {
        const Cluster& c = t.clusters[i];
        width += c.advance;
        trailing = c.whitespace ? trailing + c.advance : 0;
    }
    return width - trailing;
}

double lineHeightOf(const ShapedText& t, const RawLine& line) {
    double height = 0;
    for (std::size_t i = line.first; i < line.last; ++i) height = std::max(height, t.clusters[i].lineHeight);
    if (height == 0) {
        height = line.first < t.clusters.size() ? t.clusters[line.first].lineHeight : t.defaultLineHeight;
    }
    return height;
}

double clustersWidth(const std::vector<Cluster>& cs, std::size_t first, std::size_t last) {
    double w = 0;
    for (std::size_t i = first; i < last; ++i) w += cs[i].advance;
    return w;
}

// Whether a line may end between clusters `i - 1` and `i` when it breaks inside a word or by character: never
// before closing punctuation (。，、！？；：」） and their Latin kin) nor after opening punctuation, as the line
// rules keep them for whole words.
bool mayBreakBefore(const std::vector<Cluster>& cs, std::size_t i) {
    return i > 0 && i < cs.size() && !cs[i].noLineStart && !cs[i - 1].noLineEnd;
}

// Greedy wrapping of all the text into lines no wider than `maxWidth` (unbounded: only hard breaks).
std::vector<RawLine> wrap(const ShapedText& t, double maxWidth, LineBreakMode mode) {
    std::vector<RawLine> lines;
    const auto& cs = t.clusters;
    if (cs.empty()) return lines;
    bool limit = bounded(maxWidth);

    // Cluster boundaries where a line may end, and whether it must.
    std::vector<std::size_t> segmentEnds;
    std::vector<bool> mandatory;
    if (mode == LineBreakMode::CharWrap) {
        // Between any two characters, except where punctuation would start or end a line: a closing mark goes
        // with the character before it, an opening mark with the character after it.
        for (std::size_t i = 0; i < cs.size(); ++i) {
            if (cs[i].hardBreak || i + 1 == cs.size() || mayBreakBefore(cs, i + 1)) {
                segmentEnds.push_back(i + 1);
                mandatory.push_back(cs[i].hardBreak);
            }
        }
    } else {
        BreakOpportunities breaks = lineBreaks(t.text);
        std::size_t ci = 0;
        for (auto [pos, hard] : breaks.positions) {
            while (ci < cs.size() && cs[ci].end <= pos) ++ci;
            if (segmentEnds.empty() || segmentEnds.back() != ci) {
                segmentEnds.push_back(ci);
                mandatory.push_back(hard);
            } else if (hard) {
                mandatory.back() = true;
            }
        }
        if (segmentEnds.empty() || segmentEnds.back() != cs.size()) {
            segmentEnds.push_back(cs.size());
            mandatory.push_back(false);
        }
    }

    RawLine current;
    double currentWidth = 0; // including trailing white space
    auto closeLine = [&](std::size_t end, bool hard) {
        current.last = end;
        current.endsWithHardBreak = hard;
        lines.push_back(current);
        current = RawLine{end, end, false};
        currentWidth = 0;
    };

    std::size_t segStart = 0;
    for (std::size_t s = 0; s < segmentEnds.size(); ++s) {
        std::size_t segEnd = segmentEnds[s];
        double segWidth = 0, segTrailing = 0;
        for (std::size_t i = segStart; i < segEnd; ++i) {
            segWidth += cs[i].advance;
            segTrailing = cs[i].whitespace ? segTrailing + cs[i].advance : 0;
        }
        double segVisible = segWidth - segTrailing;
        bool lineEmpty = current.first == segStart;
        if (!limit || currentWidth + segVisible <= maxWidth + kEpsilon) {
            currentWidth += segWidth;
        } else if (!lineEmpty && segVisible <= maxWidth + kEpsilon) {
            closeLine(segStart, false);
            currentWidth = segWidth;
        } else {
            // A word wider than a line: break it between characters, where punctuation allows (a closing mark
            // takes the character before it along to the next line); only a run of marks wider than a line
            // breaks between them.
            if (!lineEmpty) closeLine(segStart, false);
            for (std::size_t i = segStart; i < segEnd; ++i) {
                const Cluster& c = cs[i];
                bool fits = c.whitespace || currentWidth + c.advance <= maxWidth + kEpsilon;
                if (!fits && current.first != i) {
                    std::size_t at = i;
                    while (at > current.first && !mayBreakBefore(cs, at)) --at;
                    if (at == current.first) at = i;
                    closeLine(at, false);
                    currentWidth = clustersWidth(cs, at, i);
                }
                currentWidth += c.advance;
            }
        }
        if (mandatory[s]) closeLine(segEnd, true);
        segStart = segEnd;
    }
    // Text after the last hard break, or an empty last line after a final line break.
    if (current.first < cs.size() || (!lines.empty() && lines.back().endsWithHardBreak)) {
        closeLine(cs.size(), false);
    }
    return lines;
}

// A line's end without the white space and line breaks it ends with (they hang past the edge).
std::size_t lastShown(const ShapedText& t, const RawLine& line) {
    std::size_t last = line.last;
    while (last > line.first && t.clusters[last - 1].whitespace) --last;
    return last;
}

double clustersWidth(const ShapedText& t, std::size_t first, std::size_t last) {
    return clustersWidth(t.clusters, first, last);
}

// Whether a line ends its paragraph: the text's end or a hard line break.
bool endsParagraph(const ShapedText& t, const RawLine& line) {
    return line.endsWithHardBreak || line.last == t.clusters.size();
}

// A line's end without the line break it ends with.
std::size_t lastBeforeBreak(const ShapedText& t, const RawLine& line) {
    std::size_t last = line.last;
    while (last > line.first && t.clusters[last - 1].hardBreak) --last;
    return last;
}

// The width of the blanks a line starts with.
double leadingBlankWidth(const ShapedText& t, const RawLine& line) {
    double width = 0;
    for (std::size_t i = line.first; i < line.last && t.clusters[i].whitespace && !t.clusters[i].hardBreak; ++i) {
        width += t.clusters[i].advance;
    }
    return width;
}

// Clusters [first, last) cut to `maxWidth` with an ellipsis placed by `mode`. `force` adds the ellipsis even when
// everything fits (more text follows that is not shown).
std::pair<std::string, double> truncateClusters(const ShapedText& t, std::size_t first, std::size_t last,
                                                double maxWidth, LineBreakMode mode, double ellipsisWidth,
                                                bool force) {
    double full = clustersWidth(t, first, last);
    auto text = [&](std::size_t a, std::size_t b) {
        return a < b ? toUtf8(t.text, t.clusters[a].start, t.clusters[b - 1].end) : std::string();
    };
    auto trimEnd = [&](std::size_t a, std::size_t b) {
        while (b > a && t.clusters[b - 1].whitespace) --b;
        return b;
    };
    if (!force && (!bounded(maxWidth) || full <= maxWidth + kEpsilon)) return {text(first, last), full};
    if (mode != LineBreakMode::TruncateHead && mode != LineBreakMode::TruncateMiddle &&
        mode != LineBreakMode::TruncateTail) {
        // Clip: whole characters that fit.
        std::size_t end = first;
        double w = 0;
        while (end < last && w + t.clusters[end].advance <= maxWidth + kEpsilon) w += t.clusters[end++].advance;
        return {text(first, end), w};
    }
    double room = (bounded(maxWidth) ? maxWidth : std::numeric_limits<double>::infinity()) - ellipsisWidth;
    if (room < -kEpsilon) return {std::string(), 0};
    if (mode == LineBreakMode::TruncateTail) {
        std::size_t end = first;
        double w = 0;
        while (end < last && w + t.clusters[end].advance <= room + kEpsilon) w += t.clusters[end++].advance;
        std::size_t shown = trimEnd(first, end);
        return {text(first, shown) + kEllipsis, clustersWidth(t, first, shown) + ellipsisWidth};
    }
    if (mode == LineBreakMode::TruncateHead) {
        std::size_t begin = last;
        double w = 0;
        while (begin > first && w + t.clusters[begin - 1].advance <= room + kEpsilon) w += t.clusters[--begin].advance;
        return {kEllipsis + text(begin, last), w + ellipsisWidth};
    }
    // Middle: take characters alternately from both ends.
    std::size_t head = first, tail = last;
    double w = 0;
    bool fromFront = true;
    while (head < tail) {
        double next = fromFront ? t.clusters[head].advance : t.clusters[tail - 1].advance;
        if (w + next > room + kEpsilon) break;
        w += next;
        if (fromFront) ++head; else --tail;
        fromFront = !fromFront;
    }
    return {text(first, head) + kEllipsis + text(tail, last), w + ellipsisWidth};
}

TextLayout layoutShaped(const ShapedText& t, const Font& ellipsisFont, Size maxSize, LineBreakMode mode,
                        int numberOfLines, double lineSpacing = 0) {
    TextLayout layout;
    if (t.clusters.empty()) return layout;
    double maxWidth = bounded(maxSize.width) ? maxSize.width : 0;
    std::vector<RawLine> raw = wrap(t, maxWidth, mode);

    // How many lines may show: the line limit, and the lines that fit the height (at least one).
    std::size_t allowed = raw.size();
    if (numberOfLines > 0) allowed = std::min(allowed, static_cast<std::size_t>(numberOfLines));
    if (bounded(maxSize.height)) {
        double used = 0;
        std::size_t fit = 0;
        for (std::size_t i = 0; i < allowed; ++i) {
            double h = lineHeightOf(t, raw[i]) + (fit > 0 ? lineSpacing : 0);
            if (fit > 0 && used + h > maxSize.height + kEpsilon) break;
            used += h;
            ++fit;
        }
        allowed = fit;
    }
    bool cut = allowed < raw.size();
    // A final empty line after a line break is not text that got cut.
    if (cut && allowed + 1 == raw.size() && raw.back().first == raw.back().last) cut = false;
    layout.truncated = cut;
    double ellipsisWidth = TextMetrics::advance(kEllipsis, ellipsisFont);

    for (std::size_t i = 0; i < allowed; ++i) {
        const RawLine& r = raw[i];
        std::size_t shownEnd = lastShown(t, r);
        TextLayout::Line line;
        line.height = lineHeightOf(t, r);
        line.spacingBefore = i > 0 ? lineSpacing : 0;
        bool lastVisible = i + 1 == allowed;
        if (lastVisible && cut) {
            // The last line shows the rest of its paragraph, cut to the width.
            std::size_t paragraphEnd = shownEnd;
            if (!r.endsWithHardBreak) {
                std::size_t j = i;
                while (j + 1 < raw.size() && !raw[j].endsWithHardBreak) ++j;
                paragraphEnd = lastShown(t, raw[j]);
            }
            bool more = paragraphEnd < t.clusters.size();
            auto [text, width] = truncateClusters(t, r.first, paragraphEnd, maxWidth, mode, ellipsisWidth,
                                                  more && mode == LineBreakMode::TruncateTail);
            if (mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap || mode == LineBreakMode::Clip) {
                text = r.first < shownEnd ? toUtf8(t.text, t.clusters[r.first].start, t.clusters[shownEnd - 1].end)
                                          : std::string();
                width = visibleWidth(t, RawLine{r.first, shownEnd, false});
            }
            line.text = std::move(text);
            line.width = width;
            std::size_t rangeEnd = paragraphEnd;
            line.range = {static_cast<std::size_t>(r.first < t.clusters.size() ? t.clusters[r.first].start : 0),
                          0};
            if (rangeEnd > r.first) {
                line.range.length = static_cast<std::size_t>(t.clusters[rangeEnd - 1].end) - line.range.location;
            }
        } else {
            // Blanks that end a paragraph are part of it and take their room (a title padded with blanks keeps its
            // place); blanks where a line wraps hang past the edge.
            const std::size_t keptEnd = endsParagraph(t, r) ? lastBeforeBreak(t, r) : shownEnd;
            line.text = r.first < keptEnd ? toUtf8(t.text, t.clusters[r.first].start, t.clusters[keptEnd - 1].end)
                                          : std::string();
            line.width = visibleWidth(t, RawLine{r.first, shownEnd, false});
            line.trailingBlank = clustersWidth(t, shownEnd, keptEnd);
            std::size_t location = r.first < t.clusters.size() ? static_cast<std::size_t>(t.clusters[r.first].start)
                                                               : static_cast<std::size_t>(t.text.length());
            std::size_t end = keptEnd > r.first ? static_cast<std::size_t>(t.clusters[keptEnd - 1].end) : location;
            line.range = {location, end - location};
        }
        if (maxWidth > 0 && line.width > maxWidth) {
            // A line as wide as the room, give or take the sums' rounding, is whole.
            if (line.width > maxWidth + kEpsilon) layout.truncated = true;
            line.width = maxWidth;
            line.trailingBlank = 0;
        }
        // The ending blanks count as far as the width allows; the glyphs before them decide what is cut.
        if (maxWidth > 0) line.trailingBlank = std::min(line.trailingBlank, maxWidth - line.width);
        line.width += line.trailingBlank;
        // Head and middle truncation show an ellipsis first, never the blanks the line starts with.
        const bool startsWithEllipsis = lastVisible && cut && (mode == LineBreakMode::TruncateHead ||
                                                               mode == LineBreakMode::TruncateMiddle);
        line.leadingBlank = startsWithEllipsis ? 0 : std::min(leadingBlankWidth(t, r), line.width);
        layout.size.width = std::max(layout.size.width, line.width);
        layout.size.height += line.spacingBefore + line.height;
        layout.lines.push_back(std::move(line));
    }
    return layout;
}

} // namespace

double TextMetrics::advance(std::string_view character, const Font& font) {
    ShapedText t = shape(character, font.lineHeight(), [&](std::size_t) -> const Font& { return font; });
    return t.clusters.empty() ? 0 : t.clusters.front().advance;
}

double TextMetrics::width(std::string_view text, const Font& font) {
    ShapedText t = shape(text, font.lineHeight(), [&](std::size_t) -> const Font& { return font; });
    return clustersWidth(t, 0, t.clusters.size());
}

Size TextMetrics::size(std::string_view text, const Font& font) {
    return layout(text, font, {0, 0}, LineBreakMode::WordWrap, 0).size;
}

TextLayout TextMetrics::layout(std::string_view text, const Font& font, Size maxSize, LineBreakMode mode,
                               int numberOfLines) {
    ShapedText t = shape(text, font.lineHeight(), [&](std::size_t) -> const Font& { return font; });
    return layoutShaped(t, font, maxSize, mode, numberOfLines);
}

TextLayout TextMetrics::layout(const AttributedString& text, const Font& defaultFont, Size maxSize,
                               LineBreakMode mode, int numberOfLines) {
    Font current;
    ShapedText t = shape(text.text(), defaultFont.lineHeight(), [&](std::size_t offset) -> const Font& {
        current = text.attributesAt(offset).font.value_or(defaultFont);
        return current;
    });
    return layoutShaped(t, defaultFont, maxSize, mode, numberOfLines, text.lineSpacing());
}

Size TextMetrics::boundingSize(std::string_view text, const Font& font, Size maxSize, LineBreakMode mode,
                               int numberOfLines) {
    return layout(text, font, maxSize, mode, numberOfLines).size;
}

Size TextMetrics::boundingSize(const AttributedString& text, const Font& defaultFont, Size maxSize,
                               LineBreakMode mode, int numberOfLines) {
    return layout(text, defaultFont, maxSize, mode, numberOfLines).size;
}

std::string TextMetrics::truncate(std::string_view text, const Font& font, double maxWidth, LineBreakMode mode) {
    ShapedText t = shape(text, font.lineHeight(), [&](std::size_t) -> const Font& { return font; });
    double ellipsisWidth = advance(kEllipsis, font);
    return truncateClusters(t, 0, t.clusters.size(), maxWidth, mode, ellipsisWidth, false).first;
}

std::optional<std::size_t> TextMetrics::characterIndex(const TextLayout::Line& line, const AttributedString& text,
                                                       const Font& defaultFont, double x) {
    if (!std::isfinite(x) || x < 0 || x > line.width + kEpsilon) return std::nullopt;
    // The characters as the line shows them, each in its font; a truncated line's characters count from its start.
    Font current;
    ShapedText shown = shape(line.text, defaultFont.lineHeight(), [&](std::size_t offset) -> const Font& {
        current = text.attributesAt(line.range.location + offset).font.value_or(defaultFont);
        return current;
    });
    double end = 0;
    for (const Cluster& cluster : shown.clusters) {
        end += cluster.advance;
        if (x < end || cluster.end == shown.text.length()) {
            const std::size_t offset = line.range.location + static_cast<std::size_t>(cluster.start);
            return line.range.length > 0 ? std::min(offset, line.range.end() - 1) : offset;
        }
    }
    return std::nullopt;
}

void TextMetrics::prepare() { layout("字 a b", Font::systemFont(12), {40, 0}); }

} // namespace ui
