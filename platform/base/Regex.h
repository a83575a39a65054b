#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "platform/base/Utf16Text.h"

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace base {

// One capture group of a match. Ranges are in UTF-16 units of the searched text, as text fields count.
struct RegexGroup {
    bool matched = false; // false for an optional group that took no part in the match
    std::string text;
    Utf16Range range;
};

// One match: groups[0] is the whole match, groups[1…] the capture groups in pattern order.
struct RegexMatch {
    std::vector<RegexGroup> groups;

    const std::string& text() const { return groups.front().text; }
    Utf16Range range() const { return groups.front().range; }
};

// A compiled ICU regular expression (the syntax the phone's own regular expressions use). Immutable; copies
// share the compiled pattern, and one Regex may be used from several threads at once.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        bool multiline = false; // ^ and $ match at line breaks
        bool dotMatchesLineBreaks = false;
    };

    // Nothing for an invalid pattern.
    static std::optional<Regex> compile(std::string_view pattern);
    static std::optional<Regex> compile(std::string_view pattern, Options options);

    // Whether the whole text matches.
    bool matches(std::string_view text) const;
    // The first match anywhere in the text.
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    // Every non-overlapping match, in order.
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    // Every match replaced by `replacement`, in which $1 … name groups and \$ is a dollar sign; nothing when the
    // replacement names a group the pattern does not have.
    std::optional<std::string> replaceAll(std::string_view text, std::string_view replacement) const;

    // The pattern that matches `text` literally.
    static std::string escapedPattern(std::string_view text);

private:
    explicit Regex(std::shared_ptr<const icu::RegexPattern> pattern);
    std::shared_ptr<const icu::RegexPattern> pattern_;
};

} // namespace base
