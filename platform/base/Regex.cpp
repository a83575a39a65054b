#include "platform/base/Regex.h"
#include "platform/base/IcuStrings.h"

#include <climits>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace base {

namespace {

// How much work one match attempt may do (every matcher gets this limit) before giving up, in ICU's units of matching steps (roughly a
// millisecond each); keeps a pathological pattern on a long text from freezing the main run loop. ICU counts
// steps, not time, so results never depend on the machine's speed.
constexpr int32_t kMatchWorkLimit = 1'000;

std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_SUCCESS(status)) matcher->setTimeLimit(kMatchWorkLimit, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return matcher;
}

RegexMatch currentMatch(const icu::RegexMatcher& matcher, const icu::UnicodeString& text) {
    RegexMatch match;
    const int32_t groupCount = matcher.groupCount();
    match.groups.reserve(static_cast<std::size_t>(groupCount) + 1);
    for (int32_t group = 0; group <= groupCount; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher.start(group, status);
        const int32_t end = matcher.end(group, status);
        RegexGroup result;
        if (U_SUCCESS(status) && start >= 0 && end >= start) {
            result.matched = true;
            result.text = toUtf8(text.tempSubStringBetween(start, end));
            result.range = Utf16Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
        }
        match.groups.push_back(std::move(result));
    }
    return match;
}

} // namespace

Regex::Regex(std::shared_ptr<const icu::RegexPattern> pattern) : pattern_(std::move(pattern)) {}

std::optional<Regex> Regex::compile(std::string_view pattern) {
    return compile(pattern, Options{});
}

std::optional<Regex> Regex::compile(std::string_view pattern, Options options) {
    uint32_t flags = 0;
    flags |= options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    flags |= options.multiline ? UREGEX_MULTILINE : 0;
    flags |= options.dotMatchesLineBreaks ? UREGEX_DOTALL : 0;
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toUnicode(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        return std::nullopt;
    }
    return Regex(std::move(compiled));
}

bool Regex::matches(std::string_view text) const {
    const icu::UnicodeString unicode = toUnicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher = makeMatcher(*pattern_, unicode);
    if (!matcher) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UBool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    const icu::UnicodeString unicode = toUnicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher = makeMatcher(*pattern_, unicode);
    if (!matcher) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher->find(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    return currentMatch(*matcher, unicode);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    std::vector<RegexMatch> matches;
    const icu::UnicodeString unicode = toUnicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher = makeMatcher(*pattern_, unicode);
    if (!matcher) {
        return matches;
    }
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        matches.push_back(currentMatch(*matcher, unicode));
    }
    return matches;
}

std::optional<std::string> Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    const icu::UnicodeString unicode = toUnicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher = makeMatcher(*pattern_, unicode);
    if (!matcher) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString replaced = matcher->replaceAll(toUnicode(replacement), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return toUtf8(replaced);
}

std::string Regex::escapedPattern(std::string_view text) {
    // Every character that has a meaning in a pattern gets a backslash; everything else stands for itself.
    static constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}#-& ";
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        if (kSpecial.find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace base
