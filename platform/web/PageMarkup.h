#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/PageSelectors.h"

namespace web {

// What a page's markup holds, read before the page is built, and whether it may be built at all (web::limits).
// Reading is linear in the text: a first scan of the tags bounds what the HTML parser will have to do, then the
// parsed tree is measured exactly. Safe on any thread.
struct PageMarkup {
    // A style sheet's measures: its rules (each "{" outside comments and strings), its longest selector (between
    // commas) and its deepest brackets in a selector.
    struct StyleMeasure {
        std::size_t rules = 0;
        std::size_t longestSelector = 0;
        std::size_t deepestNesting = 0;
        // Another sheet of the same page.
        void add(const StyleMeasure& other);
    };

    // A change the text needs before the layout engine reads it (a span attribute's value replaced).
    struct Edit {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::string replacement;
    };

    // Why the page cannot be shown; nothing when it can.
    std::optional<std::string> problem;
    // The addresses of its linked style sheets, in order, as written.
    std::vector<std::string> stylesheetLinks;
    // The texts of its inline scripts that a browser runs as classic scripts (no "src", no "nomodule", a JavaScript
    // type or none; not inside a template or a noscript), in the order of the page.
    std::vector<std::string> inlineScripts;
    // Measures of the parsed tree and of its own style sheets.
    std::size_t nodes = 0;
    std::size_t nesting = 0;
    std::size_t styleBytes = 0;
    StyleMeasure style;
    // Span attributes as HTML reads them, which the layout engine does not: a cell spans at most
    // limits::kMaxColumnSpan columns and limits::kMaxRowSpan rows, and on any other element a span means nothing.
    // In the order of the text.
    std::vector<Edit> edits;
    // The cells (rows by columns) of the grids of the page's tables as its table tags make them, and the most they
    // could come to if styles made any element a table, a row group, a row or a cell.
    std::size_t tableCells = 0;
    std::size_t possibleTableCells = 0;
    // Whether the page's own style (its style elements and attributes) gives anything a table's display.
    bool stylesMakeTables = false;
    // The page's elements as selectors see them, and what its own style elements' selectors cost on them.
    std::shared_ptr<const PageSelectors> selectors;
    PageSelectors::Cost selectorCost;

    // `html` must already be clean UTF-8 (see cleanText).
    static PageMarkup read(std::string_view html);
    // The text as valid UTF-8 without NULs: every byte that is not part of a well-formed character, and every
    // NUL, becomes U+FFFD.
    static std::string cleanText(std::string_view text);
    static StyleMeasure measureStyle(std::string_view css);
    // Why style sheets of these measures, together `bytes` long, cannot be used; nothing when they can.
    static std::optional<std::string> styleProblem(const StyleMeasure& measure, std::size_t bytes);
    // Whether a style sheet (or a style attribute) gives anything a table's display: "table", "inline-table" or one
    // of the "table-…" parts.
    static bool styleMakesTables(std::string_view css);
    // Why the page's tables cannot be built, given whether its linked style sheets make tables; nothing when they can.
    std::optional<std::string> tableProblem(bool linkedStylesMakeTables) const;
    // Why selectors of this cost cannot be matched; nothing when they can.
    static std::optional<std::string> selectorProblem(const PageSelectors::Cost& cost);
    static PageSelectors::Cost selectorLimit();
    // The text with the edits made (`edits` in the order of the text, as read from this very text); nothing when an
    // edit does not fit it.
    static std::optional<std::string> withEdits(std::string_view html, const std::vector<Edit>& edits);
};

} // namespace web
