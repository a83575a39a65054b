/*
 * Measures, converts, cuts, trims and classifies UTF-8 text, with positions counted in UTF-16
 * units or grapheme clusters. Questions that code points can answer walk the bytes in place; work
 * on clusters or UTF-16 indexes builds an ICU string first and turns the result back into UTF-8.
 * Both routes count a bad byte sequence as one unit, so offsets from one fit the other. The break
 * iterator and the transliterator are kept per thread, and the iterator is pointed at the caller's
 * local string on each use, so its positions hold only while that string lives.
 */
#include "platform/base/Utf16Text.h"
#include "platform/base/IcuStrings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace base {

namespace {

// ICU indexes with int32_t; texts beyond 2 GB are read only up to that size.
std::string_view icuSized(std::string_view text) {
    return text.size() > static_cast<std::size_t>(INT32_MAX) ? text.substr(0, INT32_MAX) : text;
}

const uint8_t* bytes(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Walks the code points of a UTF-8 text; bad sequences come out as negative values, one per maximal subpart,
// which is how the UTF-16 conversion turns them into a single U+FFFD.
template <typename Visitor>
void forEachCodePoint(std::string_view text, Visitor&& visit) {
    const std::string_view sized = icuSized(text);
    const int32_t length = static_cast<int32_t>(sized.size());
    int32_t at = 0;
    while (at < length) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes(sized), at, length, c);
        // The visitor gets the code point with its byte range, end exclusive, and returns false to
        // stop early. U8_NEXT moves on even over bad input, so the loop ends.
        if (!visit(c, start, at)) {
            return;
        }
    }
}

int32_t utf16UnitsOf(UChar32 c) {
    return c < 0 ? 1 : U16_LENGTH(c);
}

// A character-boundary iterator per thread: creating one loads rules, and they are not safe to share.
icu::BreakIterator* characterIterator(const icu::UnicodeString& text) {
    // The lambda runs once per thread, so a failed creation is remembered as null and callers need
    // a fallback.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    if (iterator) {
        // setText refers to the string instead of copying it, so the string must stay alive and
        // unchanged while the iterator is in use. A second call on the same thread retargets the
        // same object.
        iterator->setText(text);
    }
    return iterator.get();
}

// The end of the last whole cluster at or before `limit`.
int32_t clusterBoundaryAtOrBefore(const icu::UnicodeString& text, int32_t limit) {
    if (limit >= text.length()) {
        return text.length();
    }
    // A cut inside a surrogate pair moves back to the pair's start. The break iterator would do the same
    // silently and then step back one more boundary, so it is done here first.
    limit = text.getChar32Start(limit);
    icu::BreakIterator* iterator = characterIterator(text);
    // Without an iterator the cut still respects surrogate pairs but may split a cluster. With
    // one, "e" plus a combining acute accent and a limit of 1 is no boundary, so preceding(1)
    // gives 0.
    if (!iterator || iterator->isBoundary(limit)) {
        return limit;
    }
    const int32_t before = iterator->preceding(limit);
    return before == icu::BreakIterator::DONE ? 0 : before;
}

int32_t clampedIndex(std::size_t value, int32_t length) {
    return value > static_cast<std::size_t>(length) ? length : static_cast<int32_t>(value);
}

bool isEmojiCodePoint(UChar32 c, UChar32 next) {
    if (c < 0) {
        return false;
    }
    constexpr UChar32 kEmojiVariationSelector = 0xFE0F;
    constexpr UChar32 kCombiningEnclosingKeycap = 0x20E3;
    if (c == kCombiningEnclosingKeycap) {
        return true;
    }
    if (next == kEmojiVariationSelector && u_hasBinaryProperty(c, UCHAR_EMOJI)) {
        return true;
    }
    if (u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION)) {
        return true;
    }
    // Catches pictographs shown as text by default, such as U+2764. The 0xFF bound leaves out ©
    // (U+00A9) and ® (U+00AE), which carry the same property.
    return c > 0xFF && u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC);
}

// Moves start forward, then end backward, one whole code point at a time, and copies what lies
// between. When blanks are trimmed from "  a\t", start becomes 2 and end 3. A bad sequence stops
// the trimming on its side, so its bytes are kept.
template <typename IsTrimmed>
std::string trimmed(std::string_view text, IsTrimmed&& isTrimmed) {
    const std::string_view sized = icuSized(text);
    const int32_t length = static_cast<int32_t>(sized.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes(sized), next, length, c);
        if (c < 0 || !isTrimmed(c)) {
            break;
        }
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes(sized), start, previous, c);
        if (c < 0 || !isTrimmed(c)) {
            break;
        }
        end = previous;
    }
    return std::string(sized.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

} // namespace

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    forEachCodePoint(text, [&](UChar32 c, int32_t, int32_t) {
        units += static_cast<std::size_t>(utf16UnitsOf(c));
        return true;
    });
    return units;
}

std::u16string toUtf16(std::string_view text) {
    const icu::UnicodeString unicode = toUnicode(text);
    return std::u16string(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
}

std::string fromUtf16(std::u16string_view units) {
    if (units.size() > static_cast<std::size_t>(INT32_MAX)) {
        units = units.substr(0, INT32_MAX);
    }
    std::string out;
    icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
    return out;
}

std::string utf16Substring(std::string_view text, Utf16Range range) {
    const icu::UnicodeString unicode = toUnicode(text);
    const int32_t length = unicode.length();
    int32_t start = clampedIndex(range.location, length);
    // The inner min keeps location + length from wrapping, so a length of SIZE_MAX means up to the
    // end of the text.
    int32_t end = clampedIndex(range.location + std::min(range.length, SIZE_MAX - range.location), length);
    // In "a😀b" the emoji takes units 1 and 2. Range {2, 1} starts on its second half, so start
    // moves back to 1 and the whole emoji comes out; range {0, 2} ends between the halves, so end
    // moves on to 3.
    if (start > 0 && start < length && U16_IS_TRAIL(unicode.charAt(start)) && U16_IS_LEAD(unicode.charAt(start - 1))) {
        --start;
    }
    if (end > 0 && end < length && U16_IS_TRAIL(unicode.charAt(end)) && U16_IS_LEAD(unicode.charAt(end - 1))) {
        ++end;
    }
    return toUtf8(unicode.tempSubStringBetween(start, end));
}

std::optional<std::size_t> utf8OffsetForUtf16(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0;
    std::optional<std::size_t> found;
    // The walk reports only the ends of code points, so offset 0 needs its own answer, also for an
    // empty text.
    if (utf16Offset == 0) {
        return 0;
    }
    forEachCodePoint(text, [&](UChar32 c, int32_t, int32_t end) {
        units += static_cast<std::size_t>(utf16UnitsOf(c));
        // For "a😀" the units run 1, 3 and the byte ends 1, 5. Offset 3 gives byte 5; offset 2 is
        // jumped over, so nothing is found and the walk stops.
        if (units == utf16Offset) {
            found = static_cast<std::size_t>(end);
        }
        return units < utf16Offset;
    });
    return found;
}

std::optional<std::size_t> utf16OffsetForUtf8(std::string_view text, std::size_t utf8Offset) {
    if (utf8Offset > icuSized(text).size()) {
        return std::nullopt;
    }
    std::size_t units = 0;
    std::optional<std::size_t> found;
    if (utf8Offset == 0) {
        return 0;
    }
    forEachCodePoint(text, [&](UChar32 c, int32_t, int32_t end) {
        units += static_cast<std::size_t>(utf16UnitsOf(c));
        // The same walk with the roles swapped: for "a😀" byte 5 gives unit 3, while byte 3 lies
        // inside the emoji and matches no end.
        if (static_cast<std::size_t>(end) == utf8Offset) {
            found = units;
        }
        return static_cast<std::size_t>(end) < utf8Offset;
    });
    return found;
}

std::optional<Utf8Range> utf8RangeForUtf16(std::string_view text, Utf16Range range) {
    // Without this check range.end() could wrap to a small offset that looks valid. Once both ends
    // convert, end is not before start, so the subtraction cannot wrap.
    if (range.length > SIZE_MAX - range.location) {
        return std::nullopt;
    }
    const auto start = utf8OffsetForUtf16(text, range.location);
    const auto end = utf8OffsetForUtf16(text, range.end());
    if (!start || !end) {
        return std::nullopt;
    }
    return Utf8Range{*start, *end - *start};
}

std::optional<Utf16Range> utf16RangeForUtf8(std::string_view text, Utf8Range range) {
    if (range.length > SIZE_MAX - range.offset) {
        return std::nullopt;
    }
    const auto start = utf16OffsetForUtf8(text, range.offset);
    const auto end = utf16OffsetForUtf8(text, range.offset + range.length);
    if (!start || !end) {
        return std::nullopt;
    }
    return Utf16Range{*start, *end - *start};
}

std::size_t composedCharacterCount(std::string_view text) {
    const icu::UnicodeString unicode = toUnicode(text);
    icu::BreakIterator* iterator = characterIterator(unicode);
    if (!iterator) {
        // Without an iterator code points are counted instead, so a letter with a combining mark
        // counts as two.
        return static_cast<std::size_t>(unicode.countChar32());
    }
    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) {
        ++count;
    }
    return count;
}

std::vector<ComposedCharacter> composedCharacters(std::string_view text) {
    const icu::UnicodeString unicode = toUnicode(text);
    std::vector<ComposedCharacter> characters;
    icu::BreakIterator* iterator = characterIterator(unicode);
    if (!iterator) {
        return characters;
    }
    int32_t start = iterator->first();
    // Each cluster starts where the previous one ended, so the ranges cover the text without gaps:
    // "a😀" gives {0, 1} and {1, 2}.
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        characters.push_back({toUtf8(unicode.tempSubStringBetween(start, end)),
                              Utf16Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)}});
    }
    return characters;
}

Utf16Range rangeOfComposedCharacters(std::string_view text, Utf16Range range) {
    const icu::UnicodeString unicode = toUnicode(text);
    const int32_t length = unicode.length();
    const int32_t requestedEnd = clampedIndex(range.location + std::min(range.length, SIZE_MAX - range.location), length);
    // An empty range still stands for the character at its location.
    const int32_t start = clusterBoundaryAtOrBefore(unicode, clampedIndex(range.location, length));
    int32_t end = std::max(requestedEnd, start);
    // One unit into the cluster is enough for the step below to widen it to the whole. At the end
    // of the text the range stays empty.
    if (end == start && start < length) {
        end = start + 1;
    }
    if (end < length) {
        // End first leaves a surrogate pair, then moves to the next cluster boundary. For "e", a
        // combining acute accent and "x", range {0, 0} has end 1 by now, and following(1) makes
        // the result {0, 2}.
        end = unicode.getChar32Limit(end);
        icu::BreakIterator* iterator = characterIterator(unicode);
        if (iterator && !iterator->isBoundary(end)) {
            const int32_t following = iterator->following(end);
            end = following == icu::BreakIterator::DONE ? length : following;
        }
    }
    return Utf16Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

std::string cutToUtf16Length(std::string_view text, std::size_t maxUnits) {
    const icu::UnicodeString unicode = toUnicode(text);
    const int32_t limit = clampedIndex(maxUnits, unicode.length());
    if (limit == unicode.length()) {
        return toUtf8(unicode);
    }
    // With "a😀" and 2 units the limit falls inside the pair and moves back to 1, which leaves "a".
    return toUtf8(unicode.tempSubString(0, clusterBoundaryAtOrBefore(unicode, limit)));
}

std::string cutToComposedCharacters(std::string_view text, std::size_t maxCount) {
    const icu::UnicodeString unicode = toUnicode(text);
    icu::BreakIterator* iterator = characterIterator(unicode);
    if (!iterator) {
        return {};
    }
    // Holds the last boundary passed, so a maxCount of 0 gives an empty text and one beyond the
    // cluster count gives the whole text.
    int32_t end = iterator->first();
    for (std::size_t count = 0; count < maxCount; ++count) {
        const int32_t next = iterator->next();
        if (next == icu::BreakIterator::DONE) {
            break;
        }
        end = next;
    }
    return toUtf8(unicode.tempSubString(0, end));
}

bool containsEmoji(std::string_view text) {
    bool found = false;
    UChar32 previous = U_SENTINEL;
    forEachCodePoint(text, [&](UChar32 c, int32_t, int32_t) {
        // Each character is judged once its successor is known, for the variation-selector rule.
        if (isEmojiCodePoint(previous, c)) {
            found = true;
            return false;
        }
        previous = c;
        return true;
    });
    // The last character has no successor in the walk and is judged here. An empty text leaves
    // previous at the negative sentinel, which is no emoji.
    return found || isEmojiCodePoint(previous, U_SENTINEL);
}

std::string trimWhitespace(std::string_view text) {
    // A tab is a control character, not a space separator, so it is tested by itself. Line feeds
    // stay, while the ideographic space U+3000 goes.
    return trimmed(text, [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; });
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    return trimmed(text, [](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0; });
}

std::string lowercase(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    // The root locale keeps the device language out of the mapping; under Turkish rules "I" would
    // become a dotless i.
    return toUtf8(unicode.toLower(icu::Locale::getRoot()));
}

std::string uppercase(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    return toUtf8(unicode.toUpper(icu::Locale::getRoot()));
}

bool containsFullwidth(std::string_view text) {
    bool found = false;
    forEachCodePoint(text, [&](UChar32 c, int32_t, int32_t) {
        // Ideographs have the width class Wide, not Fullwidth, so they do not match, whereas "Ａ"
        // does.
        found = c >= 0 && u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH) == U_EA_FULLWIDTH;
        return !found;
    });
    return found;
}

std::string toHalfwidth(std::string_view text) {
    // Only characters that are full-width forms change; ideographs, Chinese punctuation such as "。" and kana
    // stay as they are.
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> created(icu::Transliterator::createInstance(
            "[:East_Asian_Width=Fullwidth:] Fullwidth-Halfwidth", UTRANS_FORWARD, status));
        // After a failed creation the null stays for this thread, and texts keep their full-width
        // forms.
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    icu::UnicodeString unicode = toUnicode(text);
    if (!transliterator) {
        return toUtf8(unicode);
    }
    transliterator->transliterate(unicode);
    return toUtf8(unicode);
}

bool isValidUtf8(std::string_view text) {
    // ICU walks with int32_t positions; no text the app checks comes near 2 GB.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t at = 0;
    // Unlike forEachCodePoint, which passes bad sequences on, this stops at the first one. An
    // empty text is valid.
    while (at < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) return false;
    }
    return true;
}

} // namespace base
