#pragma once

#include <string>
#include <string_view>

// Keeps emoji and other symbols out of the free texts sent to the server (the checkout remark, a prescription's
// name). Works on composed characters (a base character with its marks, a surrogate pair), and looks only at the
// first UTF-16 unit or code point of each.
struct NSStringEmoji {
    // One composed character: an emoji when its first code point lies in U+1D000…U+1F77F (a surrogate pair) or its
    // first unit in U+2100…U+27BF. A lone surrogate is not an emoji; an empty text is not either.
    static bool isEmoji(std::string_view character);
    // The text without the composed characters that isEmoji rejects.
    static std::string removedEmojiString(std::string_view text);
    // True when the text has at least one composed character and each starts with printable ASCII (0x20…0x7E)
    // or a CJK ideograph (U+4E00…U+9FA6).
    static bool isValidChar(std::string_view text);
};
