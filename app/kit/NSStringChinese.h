#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text length where a Chinese character (any unit above ASCII) counts as two Latin letters: with W wide, N narrow
// and B blank UTF-16 units the weighted length is W + ceil((N + B) / 2). Counting and cutting go by whole
// characters, so a surrogate pair or a composed character is never split.
struct NSStringChinese {
    // 0 for a text without narrow or wide units (empty or blanks only).
    static std::size_t lengthForChineseCharacter(std::string_view text);
    static bool hasChineseCharacter(std::string_view text);
    // The longest prefix of whole characters whose weighted length is at most `maxLength`; nothing is appended.
    static std::string stringByTruncateTailForChineseCharacterToLength(std::string_view text, std::size_t maxLength);
};
