#pragma once

#include <array>
#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/Json.h"

// Chat texts travel with emoji written as short bracket codes ("[):]") and are shown with the emoji themselves. A
// fixed table of 35 emoji, the ones the emoji panel offers; every other character passes both ways unchanged.
// Matching is literal (no case folding or normalisation); no code contains another or an emoji, so the order of
// the replacements does not matter.
class ConvertToCommonEmoticonsHelper {
public:
    // (emoji, code), in the panel's order.
    static const std::array<std::pair<std::string_view, std::string_view>, 35>& emoticonTable();

    // Every emoji of the table replaced by its code: what a text message sends.
    static std::string convertToCommonEmoticons(std::string_view text);
    // Every code of the table replaced by its emoji: what a received or stored text shows.
    static std::string convertToSystemEmoticons(std::string_view text);
    // The same for a value of any kind: anything but a text (and the empty text) gives the empty text.
    template <class Value>
        requires std::same_as<Value, base::Json>
    static std::string convertToSystemEmoticons(const Value& value) {
        return systemEmoticonsOfValue(value);
    }

private:
    static std::string systemEmoticonsOfValue(const base::Json& value);
};
