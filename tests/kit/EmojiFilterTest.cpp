/*
 * Fixes the rules for recognising, removing and admitting characters in a text. The three
 * NSStringEmoji functions work on composed characters, meaning a base code point with its joined
 * or combining followers: the first code point decides for the whole group.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/kit/NSStringEmoji.h"

namespace {

struct EmojiCase {
    const char* label;
    std::string character;
    bool emoji;
};

// Two ranges count as emoji: U+1D000 to U+1F77F and a symbol range that ends at U+27BF. What
// follows the first code point has no say, so the aeroplane stays an emoji with its selector, and
// the keycap, which begins with the digit 1, is none.
TEST(EmojiFilterTest, OneCharacterIsAnEmojiByItsFirstCodePoint) {
    const EmojiCase cases[] = {
        {"grinning face U+1F600", "\U0001F600", true},
        {"first of the range U+1D000", "\U0001D000", true},
        {"last of the range U+1F77F", "\U0001F77F", true},
        {"thinking face U+1F914 lies above the range", "\U0001F914", false},
        {"aeroplane U+2708", "\u2708", true},
        {"aeroplane with the emoji selector", "\u2708\uFE0F", true},
        {"trade mark sign U+2122", "\u2122", true},
        {"U+27BF ends the symbol range", "\u27BF", true},
        {"U+27C0 is outside", "\u27C0", false},
        {"keycap one: only its digit counts", "1\uFE0F\u20E3", false},
        {"flag of China: regional indicators lie inside the range", "\U0001F1E8\U0001F1F3", true},
        {"CJK character", "\u4F60", false},
        {"ideographic full stop", "\u3002", false},
        {"Latin letter", "a", false},
        {"empty text", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSStringEmoji::isEmoji(c.character), c.emoji) << c.label;
    }
}

// Removal agrees with isEmoji: U+1F914 above the range stays, and a kept keycap keeps its selector
// and enclosing mark.
TEST(EmojiFilterTest, RemovingEmojiKeepsEveryOtherCharacter) {
    EXPECT_EQ(NSStringEmoji::removedEmojiString("a\U0001F600b"), "ab");
    EXPECT_EQ(NSStringEmoji::removedEmojiString("\u2708x\u2122"), "x");
    EXPECT_EQ(NSStringEmoji::removedEmojiString("\U0001F914"), "\U0001F914");
    EXPECT_EQ(NSStringEmoji::removedEmojiString("1\uFE0F\u20E3\u4F60\u597D"), "1\uFE0F\u20E3\u4F60\u597D");
    EXPECT_EQ(NSStringEmoji::removedEmojiString(""), "");
    // A family emoji joined with ZWJ is one composed character and goes as a whole.
    EXPECT_EQ(NSStringEmoji::removedEmojiString("a\U0001F468\u200D\U0001F469\u200D\U0001F467b"), "ab");
}

// A valid text is not empty, and its composed characters start between blank and tilde or in the
// ideograph range. That is why e with a separate accent passes on its e, while the single code
// point U+00E9 fails; line break and tab lie below the blank.
TEST(EmojiFilterTest, AllowedCharactersAreAsciiAndCjkIdeographsOnly) {
    struct Case {
        const char* label;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"ASCII with a blank", "abc 123", true},
        {"Chinese", "\u4F60\u597D", true},
        {"last ideograph of the range U+9FA6", "\u9FA6", true},
        {"U+9FA7 is outside", "\u9FA7", false},
        {"empty", "", false},
        {"full-width comma", "\u4F60\u597D\uFF0C", false},
        {"ideographic full stop", "\u4F60\u3002", false},
        {"starts with an emoji", "\U0001F600abc", false},
        {"ends with an emoji", "abc\U0001F600", false},
        {"line break", "a\nb", false},
        {"tab", "a\tb", false},
        {"precomposed accented letter", "caf\u00E9", false},
        {"letter with a combining accent", "cafe\u0301", true},
        {"keycap starting with a digit", "1\uFE0F\u20E3", true},
        {"tilde and blank ends of the ASCII range", "~ ", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSStringEmoji::isValidChar(c.text), c.valid) << c.label;
    }
}

} // namespace
