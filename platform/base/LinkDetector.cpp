#include "platform/base/LinkDetector.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Regex.h"

namespace base {

namespace {

// What a URL may hold (RFC 3986 characters, "%" escapes included).
#define KELVORA_URL_CHARACTERS "[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]"

const Regex& linkPattern() {
    static const Regex pattern = *Regex::compile(
        // An address with a scheme and "//".
        "(?<![A-Za-z0-9+.\\-])[A-Za-z][A-Za-z0-9+.\\-]{0,31}://" KELVORA_URL_CHARACTERS "+"
        // Schemes that are written without "//".
        "|(?<![A-Za-z0-9+.\\-])(?i:mailto|tel|telprompt|sms|facetime|javascript|data):" KELVORA_URL_CHARACTERS "+"
        // A bare web address: "www." and a name, or a name under a common top-level domain; a path may follow.
        "|(?<![A-Za-z0-9@.\\-/])(?:(?i:www)\\.[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+"
        "|(?:[A-Za-z0-9](?:[A-Za-z0-9\\-]{0,62}[A-Za-z0-9])?\\.)+"
        "(?i:com|cn|net|org|edu|gov|info|biz|io|me|co|hk|tw|jp|uk|us|tv|cc))"
        "(?![A-Za-z0-9\\-])(?:[/?#]" KELVORA_URL_CHARACTERS "*)?");
    return pattern;
}

#undef KELVORA_URL_CHARACTERS

// How many characters at the end of a link are not part of it: sentence punctuation and closing brackets that
// open nowhere inside the link.
std::size_t trailingPunctuation(std::string_view link) {
    std::size_t end = link.size();
    while (end > 0) {
        const char last = link[end - 1];
        if (std::string_view(".,;:!?'").find(last) != std::string_view::npos) {
            --end;
            continue;
        }
        if (last == ')' || last == ']') {
            const char open = last == ')' ? '(' : '[';
            const auto head = link.substr(0, end);
            if (std::count(head.begin(), head.end(), open) < std::count(head.begin(), head.end(), last)) {
                --end;
                continue;
            }
        }
        break;
    }
    return link.size() - end;
}

} // namespace

std::vector<DetectedLink> detectLinks(std::string_view text) {
    std::vector<DetectedLink> links;
    for (const auto& match : linkPattern().allMatches(text)) {
        std::string written = match.text();
        // Links are ASCII: one byte is one UTF-16 unit.
        const std::size_t cut = trailingPunctuation(written);
        written.resize(written.size() - cut);
        if (written.empty()) continue;
        const auto scheme = urlScheme(written);
        // A scheme alone ("tel:" before the punctuation that was cut) is no link.
        if (scheme && written.size() <= scheme->size() + 1) continue;
        DetectedLink link;
        link.range = {match.range().location, written.size()};
        link.url = scheme ? written : "http://" + written;
        link.text = std::move(written);
        links.push_back(std::move(link));
    }
    return links;
}

std::optional<std::string> urlScheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        const bool allowed = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!allowed) return std::nullopt;
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

} // namespace base
