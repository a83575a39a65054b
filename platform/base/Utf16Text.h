#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Texts are UTF-8 everywhere, but text fields, ranges and length limits count UTF-16 code units, as the phone
// does. These helpers (ICU underneath) bridge the two. Invalid UTF-8 reads as U+FFFD, one unit per bad sequence.

// A range in UTF-16 code units.
struct Utf16Range {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

// A range in UTF-8 bytes.
struct Utf8Range {
    std::size_t offset = 0;
    std::size_t length = 0;

    friend bool operator==(const Utf8Range&, const Utf8Range&) = default;
};

// One user-perceived character (grapheme cluster): an emoji with its modifiers and joiners, a letter with its
// combining marks, a CJK character.
struct ComposedCharacter {
    std::string text;
    Utf16Range range;
};

// Number of UTF-16 code units of a UTF-8 text.
std::size_t utf16Length(std::string_view text);

// Whether the bytes are well-formed UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or
// code points past U+10FFFF. A text of 2 GB or more is refused.
bool isValidUtf8(std::string_view text);

// The UTF-16 code units of a UTF-8 text, for rules that look at each unit; and back (a lone surrogate becomes
// U+FFFD).
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view units);

// The part of the text in `range`, clamped to the text. A boundary that falls inside a surrogate pair moves
// outward so the character comes out whole.
std::string utf16Substring(std::string_view text, Utf16Range range);

// Converts between UTF-16 and UTF-8 positions of the same text. A UTF-16 offset inside a surrogate pair, or a
// byte offset inside a UTF-8 sequence, or anything past the end, gives nothing.
std::optional<std::size_t> utf8OffsetForUtf16(std::string_view text, std::size_t utf16Offset);
std::optional<std::size_t> utf16OffsetForUtf8(std::string_view text, std::size_t utf8Offset);
std::optional<Utf8Range> utf8RangeForUtf16(std::string_view text, Utf16Range range);
std::optional<Utf16Range> utf16RangeForUtf8(std::string_view text, Utf8Range range);

// User-perceived characters, counted and listed in order.
std::size_t composedCharacterCount(std::string_view text);
std::vector<ComposedCharacter> composedCharacters(std::string_view text);
// The smallest range of whole composed characters that covers `range` (clamped to the text); an empty range
// gives the character at its location.
Utf16Range rangeOfComposedCharacters(std::string_view text, Utf16Range range);

// Longest prefix of whole composed characters that has at most `maxUnits` UTF-16 units, or at most `maxCount`
// composed characters. Never splits a surrogate pair or a cluster.
std::string cutToUtf16Length(std::string_view text, std::size_t maxUnits);
std::string cutToComposedCharacters(std::string_view text, std::size_t maxCount);

// True when the text holds an emoji: a character shown as emoji by default, a pictographic character (other than
// the Latin-1 signs © and ®, which are ordinary text unless followed by the emoji variation selector), a keycap,
// or any emoji-capable character followed by the emoji variation selector U+FE0F.
bool containsEmoji(std::string_view text);

// Trimming at both ends: spaces and tabs (Unicode space separators), or all Unicode white space including
// line breaks.
std::string trimWhitespace(std::string_view text);
std::string trimWhitespaceAndNewlines(std::string_view text);

// Locale-independent case mapping ("ß" upper-cases to "SS").
std::string lowercase(std::string_view text);
std::string uppercase(std::string_view text);

// Full-width forms (Ｈｅｌｌｏ，１２３) as typed by Chinese input methods, and their ordinary-width equivalents.
bool containsFullwidth(std::string_view text);
std::string toHalfwidth(std::string_view text);

} // namespace base
