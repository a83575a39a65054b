#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// What a page's markup holds, read before the page is built, and whether it may be built at all (web::limits).
// Reading is linear in the text: a first scan of the tags bounds what the HTML parser will have to do, then the
// parsed tree is measured exactly. Safe on any thread.
struct PageMarkup {
    // Why the page cannot be shown; nothing when it can.
    std::optional<std::string> problem;
    // The addresses of its linked style sheets, in order, as written.
    std::vector<std::string> stylesheetLinks;
    // Measures of the parsed tree.
    std::size_t nodes = 0;
    std::size_t nesting = 0;
    std::size_t styleBytes = 0;
    std::size_t styleRules = 0;

    // `html` must already be clean UTF-8 (see cleanText).
    static PageMarkup read(std::string_view html);
    // The text as valid UTF-8 without NULs: every byte that is not part of a well-formed character, and every
    // NUL, becomes U+FFFD.
    static std::string cleanText(std::string_view text);
    // The rules of a style sheet, for the page's rule budget: its "{" outside comments and strings.
    static std::size_t countStyleRules(std::string_view css);
};

} // namespace web
