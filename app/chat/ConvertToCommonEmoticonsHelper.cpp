/*
 * Rewrites chat text between emoji and bracket codes, in both directions, from one table of pairs.
 * Each conversion copies its input and passes the copy through replaceAll once per table entry, so
 * a later pass works on the result of the earlier ones. The JSON entry point turns away values
 * that are not strings and then takes the same path.
 */
#include "app/chat/ConvertToCommonEmoticonsHelper.h"

#include <nlohmann/json.hpp>

namespace {

// Replaces every occurrence of `from` in `text` by `to`, left to right, never matching inside a replacement.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern would be found at `start` again and again without moving it on, so the loop
    // would not end.
    if (from.empty()) return;
    std::string out;
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        // In "a[:D]b" the code is found at 1: "a" and the emoji are appended, `start` becomes 5,
        // and the "b" follows after the loop.
        out.append(text, start, found - start);
        out.append(to);
        start = found + from.size();
    }
    // A match moves `start` past at least one character, so 0 means nothing was found and the text
    // stays as it is.
    if (start == 0) return;
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

} // namespace

const std::array<std::pair<std::string_view, std::string_view>, 35>& ConvertToCommonEmoticonsHelper::emoticonTable() {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 35> table = {{
        {"\U0001F60A", "[):]"},  {"\U0001F603", "[:D]"},  {"\U0001F609", "[;)]"},  {"\U0001F62E", "[:-o]"},
        {"\U0001F60B", "[:p]"},  {"\U0001F60E", "[(H)]"}, {"\U0001F621", "[:@]"},  {"\U0001F616", "[:s]"},
        {"\U0001F633", "[:$]"},  {"\U0001F61E", "[:(]"},  {"\U0001F62D", "[:'(]"}, {"\U0001F610", "[:|]"},
        {"\U0001F607", "[(a)]"}, {"\U0001F62C", "[8o|]"}, {"\U0001F606", "[8-|]"}, {"\U0001F631", "[+o(]"},
        {"\U0001F385", "[<o)]"}, {"\U0001F634", "[|-)]"}, {"\U0001F615", "[*-)]"}, {"\U0001F637", "[:-#]"},
        {"\U0001F62F", "[:-*]"}, {"\U0001F60F", "[^o)]"}, {"\U0001F611", "[8-)]"}, {"\U0001F496", "[(|)]"},
        {"\U0001F494", "[(u)]"}, {"\U0001F319", "[(S)]"}, {"\U0001F31F", "[(*)]"}, {"\U0001F31E", "[(#)]"},
        {"\U0001F308", "[(R)]"}, {"\U0001F60D", "[({)]"}, {"\U0001F61A", "[(})]"}, {"\U0001F48B", "[(k)]"},
        {"\U0001F339", "[(F)]"}, {"\U0001F342", "[(W)]"}, {"\U0001F44D", "[(D)]"},
    }};
    return table;
}

std::string ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(std::string_view text) {
    std::string converted(text);
    for (const auto& [emoji, code] : emoticonTable()) replaceAll(converted, emoji, code);
    return converted;
}

// Codes typed by hand become emoji too, since nothing marks which ones convertToCommonEmoticons
// produced.
std::string ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(std::string_view text) {
    std::string converted(text);
    for (const auto& [emoji, code] : emoticonTable()) replaceAll(converted, code, emoji);
    return converted;
}

std::string ConvertToCommonEmoticonsHelper::systemEmoticonsOfValue(const base::Json& value) {
    if (!value.is_string()) return {};
    return convertToSystemEmoticons(std::string_view(value.get_ref<const std::string&>()));
}
