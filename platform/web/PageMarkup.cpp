/*
 * Decides whether a page's HTML is small and shallow enough to lay out, and gathers what laying it
 * out needs. PageMarkup::read runs the checks in order and stops at the first that fails, leaving
 * its message in `problem`: the byte size, TagScan over the raw text, the gumbo parse,
 * measureTree, the cost of the selectors, then TableMeasure. The order matters: the scan bounds
 * what the parser is given, and measureTree bounds the depth before TableMeasure recurses.
 * TableMeasure also records edits of span attributes as offsets into the same text, which
 * withEdits applies. The style measures are static and work on plain CSS text.
 */
#include "platform/web/PageMarkup.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/base/Utf16Text.h"
#include "platform/web/PageLimits.h"

namespace web {

namespace {

// HTML's blanks, without the vertical tab; code that imitates C or CSS reading adds '\v' itself.
// No locale is involved, so the bytes of multi-byte characters never count as blanks.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Changes ASCII letters only, so a text keeps its length and its offsets, and UTF-8 sequences in
// it stay whole.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An exact comparison against lists written in lower case: the caller must lower the name first,
// as readName does.
template <std::size_t N>
bool oneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// These have no end tag, so startTag counts them as elements but does not put them on the stack;
// there they would stay open and inflate the depth. "image" is listed because an HTML parser turns
// it into "img".
constexpr std::array<std::string_view, 18> kVoid = {"area", "base", "basefont", "bgsound", "br",    "col",
                                                    "embed", "hr",  "img",      "input",   "keygen", "link",
                                                    "meta",  "param", "source", "track",   "wbr",    "image"};
// Their content is text up to their end tag (outside SVG and MathML).
constexpr std::array<std::string_view, 8> kRawText = {"script", "style",   "textarea", "title",
                                                      "xmp",    "iframe", "noembed",  "noframes"};
// Elements that come back after something else closed them. They are kept in `active_` as well as
// on the stack, and their end tags go by that list first.
constexpr std::array<std::string_view, 14> kFormatting = {"a",      "b",  "big",    "code", "em", "font", "i",
                                                          "nobr",   "s",  "small",  "strike", "strong", "tt", "u"};
// Start tags that end an open paragraph.
constexpr std::array<std::string_view, 38> kClosesParagraph = {
    "address", "article", "aside",  "blockquote", "center", "details", "dialog", "dir",     "div",     "dl",
    "fieldset", "figcaption", "figure", "footer", "form",  "h1",      "h2",     "h3",      "h4",      "h5",
    "h6",      "header",  "hgroup", "hr",         "main",   "menu",    "nav",    "ol",      "p",       "pre",
    "section", "summary", "table",  "ul",         "li",     "dd",      "dt",     "listing"};
// Where the search for an open paragraph stops.
constexpr std::array<std::string_view, 10> kScopeBoundary = {"applet",  "caption", "html", "table",    "td",
                                                             "th",      "marquee", "object", "template", "button"};
// Together with kClosesParagraph, the start tags outside SVG and MathML before which startTag does
// not re-open formatting. Text inside such an element still does: in "<td>x" the "x" triggers it,
// not the cell.
constexpr std::array<std::string_view, 20> kNoReconstruction = {
    "table", "caption", "colgroup", "col", "tbody", "thead", "tfoot", "tr", "td", "th",
    "script", "style", "title", "base", "link", "meta", "template", "iframe", "noembed", "textarea"};
constexpr std::array<std::string_view, 6> kHeadings = {"h1", "h2", "h3", "h4", "h5", "h6"};

// A conservative model of the HTML parser's stack of open elements: it never closes an element the parser keeps
// open (implied ends are modelled only where the parser certainly closes), and it re-opens unclosed formatting
// elements wherever the parser may reconstruct them. Its nesting and element counts are therefore at least the
// parser's (up to a few implied elements), which bounds the parser's own work (scope searches walk the stack).
class TagScan {
public:
    // Keeps a view of the text, not a copy, so the text must outlive the scan.
    explicit TagScan(std::string_view text) : text_(text) {}

    // Alternates between a run of text and the tag after it, and returns the first problem, or
    // nothing for a page within the limits. The loop ends because tag() moves `pos_` forward by at
    // least one character.
    std::optional<std::string> run() {
        while (pos_ < text_.size()) {
            const std::size_t lt = text_.find('<', pos_);
            const std::size_t end = lt == std::string_view::npos ? text_.size() : lt;
            // A run of blanks alone opens nothing, so the line breaks between tags do not add
            // formatting elements to the count.
            if (hasText(pos_, end)) {
                if (auto problem = reconstruct()) return problem;
            }
            if (lt == std::string_view::npos) break;
            pos_ = lt;
            if (auto problem = tag()) return problem;
        }
        return std::nullopt;
    }

private:
    struct Open {
        std::string name;
        // Ids are handed out from 1, which leaves 0 free to mean "not a formatting element".
        std::uint64_t formatting = 0; // the active formatting entry it is, 0 for other elements
    };
    // A formatting element that has not been ended by its own tag. `onStack` says whether its
    // element is open now: popTo clears it, reconstruct sets it again, and `id` ties the entry to
    // its Open.
    struct Active {
        std::string name;
        bool hasAttributes = false;
        std::uint64_t id = 0;
        bool onStack = false;
    };

    bool hasText(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) {
            if (!isSpace(text_[i])) return true;
        }
        return false;
    }

    bool inForeign() const { return foreign_ > 0; }

    // Expects `pos_` on a "<". The order of the tests matters: comments and CDATA sections also
    // begin with "<!" and must be recognized before the general case, which ends at the first ">".
    // Outside SVG and MathML a CDATA opening falls through to that general case.
    std::optional<std::string> tag() {
        const std::string_view rest = text_.substr(pos_);
        if (rest.starts_with("<!--")) {
            skipPast("-->", pos_ + 4);
            return std::nullopt;
        }
        if (rest.starts_with("<![CDATA[") && inForeign()) {
            skipPast("]]>", pos_ + 9);
            return std::nullopt;
        }
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            skipPast(">", pos_ + 2);
            return std::nullopt;
        }
        if (rest.size() >= 3 && rest[1] == '/' && isLetter(rest[2])) {
            pos_ += 2;
            const std::string name = readName();
            skipAttributes();
            endTag(name);
            return std::nullopt;
        }
        if (rest.size() >= 2 && isLetter(rest[1])) {
            pos_ += 1;
            const std::string name = readName();
            bool selfClosing = false;
            std::size_t attributes = 0;
            if (auto problem = skipAttributes(&selfClosing, &attributes)) return problem;
            return startTag(name, selfClosing, attributes > 0);
        }
        // A lone "<" is text.
        pos_ += 1;
        // A "</" not followed by a letter ends up here too. As text it re-opens formatting, just
        // as the runs of text in run() do.
        return reconstruct();
    }

    // Keeps at most 32 characters, which bounds the memory of a stack entry, but moves past the
    // whole name. The names in the lists above are far shorter, so the cut touches only unknown
    // elements.
    std::string readName() {
        std::string name;
        while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>') {
            if (name.size() < 32) name.push_back(lower(text_[pos_]));
            ++pos_;
        }
        return name;
    }

    // Moves past the tag's attributes and its ">", counting them; quoted values may hold ">".
    std::optional<std::string> skipAttributes(bool* selfClosing = nullptr, std::size_t* count = nullptr) {
        std::size_t attributes = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (isSpace(c)) {
                ++pos_;
            } else if (c == '>') {
                ++pos_;
                return std::nullopt;
            } else if (c == '/') {
                ++pos_;
                // Only a "/" directly before ">" makes the tag self-closing; elsewhere it merely
                // separates attributes, as a blank does. In "<path / >" the flag stays false.
                if (pos_ < text_.size() && text_[pos_] == '>') {
                    if (selfClosing) *selfClosing = true;
                    ++pos_;
                    return std::nullopt;
                }
            } else {
                // Checked before the attribute is read, so a tag may have exactly the limit and
                // the scan stops at the first one beyond it.
                if (++attributes > limits::kMaxAttributesPerTag) return "a tag has too many attributes";
                if (count) *count = attributes;
                // The name, up to "=", a blank, "/" or ">".
                ++pos_;
                // The first character was taken whatever it is, so a "=" there belongs to the
                // name, as in "<a =b>", and the outer loop is sure to advance.
                while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != '=' && text_[pos_] != '>' &&
                       text_[pos_] != '/') {
                    ++pos_;
                }
                while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
                if (pos_ < text_.size() && text_[pos_] == '=') {
                    ++pos_;
                    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
                    if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
                        const std::size_t close = text_.find(text_[pos_], pos_ + 1);
                        // A quote that is not closed takes the rest of the text, and the scan ends
                        // with this tag.
                        pos_ = close == std::string_view::npos ? text_.size() : close + 1;
                    } else {
                        while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != '>') ++pos_;
                    }
                }
            }
        }
        return std::nullopt;
    }

    // Without the marker the rest of the text is skipped, so an unclosed comment hides the tags
    // after it from the counts.
    void skipPast(std::string_view marker, std::size_t from) {
        const std::size_t at = text_.find(marker, std::min(from, text_.size()));
        pos_ = at == std::string_view::npos ? text_.size() : at + marker.size();
    }

    // Raw text runs to "</name" (any case).
    void skipRawText(const std::string& name) {
        // Stops on the "</" rather than after it, so that tag() reads the end tag next and endTag
        // takes the element off the stack. `name` is already in lower case; only the page's side
        // needs lowering.
        std::size_t at = pos_;
        while (true) {
            at = text_.find("</", at);
            if (at == std::string_view::npos) {
                pos_ = text_.size();
                return;
            }
            // The length is tested first, which keeps the comparison below inside the text when
            // "</" stands near its end.
            bool matches = at + 2 + name.size() <= text_.size();
            for (std::size_t i = 0; matches && i < name.size(); ++i) matches = lower(text_[at + 2 + i]) == name[i];
            if (matches) {
                pos_ = at;
                return;
            }
            at += 2;
        }
    }

    // Every element that stays open passes through here, re-opened formatting included, so the
    // counts of elements, foreign roots and tables stay in step with the stack.
    std::optional<std::string> push(std::string name, std::uint64_t formatting) {
        if (++elements_ > limits::kMaxNodes) return "the page has too many elements";
        if (name == "svg" || name == "math") ++foreign_;
        if (name == "table") ++tables_;
        // The test below runs with the new element already on the stack. With five elements open,
        // two of them tables, the depth counted is 5 + 3 + 2 * 2 = 12.
        stack_.push_back({std::move(name), formatting});
        // html, head and body are implied, and every open table may gain an implied body and row.
        if (stack_.size() + 3 + 2 * tables_ > limits::kMaxScannedNesting) return "the page nests too deeply";
        return std::nullopt;
    }

    // Closes the element at `index` and everything inside it. Formatting closed this way stays in
    // `active_`: in "<p><b>x</p>y" the "</p>" takes both off the stack, marks the "b" as not on
    // it, and the "y" pushes the "b" again.
    void popTo(std::size_t index) {
        while (stack_.size() > index) {
            const Open& top = stack_.back();
            if (top.name == "svg" || top.name == "math") --foreign_;
            if (top.name == "table") --tables_;
            if (top.formatting) {
                for (auto& entry : active_) {
                    if (entry.id == top.formatting) entry.onStack = false;
                }
            }
            stack_.pop_back();
        }
    }

    // The index of the nearest open `names` element above any of `boundaries`.
    template <std::size_t N, std::size_t M>
    std::optional<std::size_t> findOpen(const std::array<std::string_view, N>& names,
                                        const std::array<std::string_view, M>& boundaries) const {
        // Walks from the innermost element outwards. With "<p><button><div>" the search for a "p"
        // stops at the button, so the "div" leaves the outer paragraph open.
        for (std::size_t i = stack_.size(); i-- > 0;) {
            if (oneOf(stack_[i].name, names)) return i;
            if (oneOf(stack_[i].name, boundaries)) return std::nullopt;
        }
        return std::nullopt;
    }

    // Formatting elements left open but no longer on the stack come back before text and most start tags.
    std::optional<std::string> reconstruct() {
        // Goes from the oldest entry to the newest, so the elements nest again in the order they
        // were opened. Each one re-opened counts towards both the elements and the depth, so a
        // page that keeps re-opening formatting runs into those limits.
        for (auto& entry : active_) {
            if (entry.onStack) continue;
            entry.onStack = true;
            if (auto problem = push(entry.name, entry.id)) return problem;
        }
        return std::nullopt;
    }

    // Asks the list, not the stack, so it also finds a link that was closed by something else and
    // is waiting to be re-opened.
    bool isActive(std::string_view name) const {
        return std::any_of(active_.begin(), active_.end(), [&](const Active& entry) { return entry.name == name; });
    }

    void endTag(const std::string& name) {
        if (oneOf(name, kFormatting)) {
            auto it = std::find_if(active_.rbegin(), active_.rend(),
                                   [&](const Active& entry) { return entry.name == name; });
            if (it != active_.rend()) {
                // Copied before the erase, which invalidates `it`.
                const std::uint64_t id = it->id;
                // A reverse iterator's base() points one element further on; stepping once more
                // first gives the forward iterator to the very entry found.
                active_.erase(std::next(it).base());
                for (std::size_t i = stack_.size(); i-- > 0;) {
                    if (stack_[i].formatting == id) {
                        popTo(i);
                        return;
                    }
                }
                // The element was not open at the moment, only waiting to be re-opened. Dropping
                // its entry cancels that, and nothing on the stack is closed.
                return;
            }
        }
        // Other elements end at the nearest open one of that name, and a name that is not open is
        // ignored. Formatting whose entry was dropped comes here too: after four plain "<b>" the
        // list holds three, so the fourth "</b>" finds its element by name.
        for (std::size_t i = stack_.size(); i-- > 0;) {
            if (stack_[i].name == name) {
                popTo(i);
                return;
            }
        }
    }

    // A formatting element joins the list the parser re-opens from; of identical ones (same name, no attributes)
    // the parser keeps only the last three.
    std::optional<std::string> activate(const std::string& name, bool hasAttributes) {
        if (!hasAttributes) {
            std::size_t identical = 0;
            for (const auto& entry : active_) identical += entry.name == name && !entry.hasAttributes ? 1 : 0;
            if (identical >= 3) {
                auto earliest = std::find_if(active_.begin(), active_.end(), [&](const Active& entry) {
                    return entry.name == name && !entry.hasAttributes;
                });
                // Only the entry goes. Its element may still be open and keeps its place on the
                // stack, but once closed it does not come back.
                active_.erase(earliest);
            }
        }
        const std::uint64_t id = ++nextId_;
        // Entered as on the stack at once, since push() below puts it there with the same id;
        // otherwise the next reconstruct() would open it a second time.
        active_.push_back({name, hasAttributes, id, true});
        if (active_.size() > limits::kMaxOpenFormatting) return "the page leaves too many formatting tags open";
        return push(name, id);
    }

    std::optional<std::string> startTag(const std::string& name, bool selfClosing, bool hasAttributes) {
        // Counts start tags, including those that add no element, such as a repeated "body", so it
        // is a limit apart from the one on elements.
        if (++tags_ > limits::kMaxTags) return "the page has too many tags";
        // push() already allows for these three in its depth. As they never reach the stack, their
        // end tags find nothing to close.
        if (name == "html" || name == "head" || name == "body") return std::nullopt;
        if (!inForeign()) {
            // After this tag the rest of the page is text, so there are no further tags to scan.
            if (name == "plaintext") {
                pos_ = text_.size();
                return std::nullopt;
            }
            if (oneOf(name, kClosesParagraph)) {
                if (auto p = findOpen(std::array<std::string_view, 1>{"p"}, kScopeBoundary)) popTo(*p);
            }
            if (name == "li") {
                // A list between the two items ends the search: in "<ul><li><ul><li>" the inner
                // item does not close the outer one, while in "<ul><li>a<li>b" the second closes
                // the first.
                if (auto li = findOpen(std::array<std::string_view, 1>{"li"},
                                       std::array<std::string_view, 3>{"ul", "ol", "menu"})) {
                    popTo(*li);
                }
            } else if (name == "dd" || name == "dt") {
                if (auto item = findOpen(std::array<std::string_view, 2>{"dd", "dt"},
                                         std::array<std::string_view, 1>{"dl"})) {
                    popTo(*item);
                }
            } else if (name == "tr") {
                // Closing the row closes the cell open in it as well. A row of an outer table is
                // left alone, because the search stops at the inner "table".
                if (auto row = findOpen(std::array<std::string_view, 1>{"tr"},
                                        std::array<std::string_view, 1>{"table"})) {
                    popTo(*row);
                }
            } else if (name == "td" || name == "th") {
                if (auto cell = findOpen(std::array<std::string_view, 2>{"td", "th"},
                                         std::array<std::string_view, 2>{"tr", "table"})) {
                    popTo(*cell);
                }
            } else if (name == "option" || name == "optgroup") {
                if (!stack_.empty() && stack_.back().name == "option") popTo(stack_.size() - 1);
            } else if (oneOf(name, kHeadings)) {
                // Closes a heading only when it is the innermost element: "<h1><h2>" leaves just
                // the "h2" open, but "<h1><span><h2>" leaves all three.
                if (!stack_.empty() && oneOf(stack_.back().name, kHeadings)) popTo(stack_.size() - 1);
            } else if (name == "a" && isActive("a")) {
                // A link inside a link ends the outer one.
                endTag("a");
            }
        }
        // Block-level and table tags are inserted as they are; every other tag re-opens formatting first.
        if (inForeign() || !(oneOf(name, kClosesParagraph) || oneOf(name, kNoReconstruction))) {
            if (auto problem = reconstruct()) return problem;
        }
        // A "/>" ends an element at once only in SVG and MathML: "<path/>" there does not go on
        // the stack, while an HTML "<div/>" stays open like "<div>".
        if (oneOf(name, kVoid) || (inForeign() && selfClosing)) {
            // Counted here because these elements do not go through push().
            if (++elements_ > limits::kMaxNodes) return "the page has too many elements";
            return std::nullopt;
        }
        if (!inForeign() && oneOf(name, kFormatting)) return activate(name, hasAttributes);
        if (auto problem = push(name, 0)) return problem;
        // The element is pushed before its text is skipped, so the end tag that skipRawText stops
        // at finds it on the stack.
        if (!inForeign() && oneOf(name, kRawText)) {
            skipRawText(name);
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    // Outermost element first; "html", "head" and "body" are not on it.
    std::vector<Open> stack_;
    // In the order the formatting was opened, which is the order reconstruct() nests it in.
    std::vector<Active> active_;
    std::uint64_t nextId_ = 0;
    std::size_t tags_ = 0;
    std::size_t elements_ = 0;
    // How many "svg" and "math" elements are open. Above zero, tags follow the foreign rules: no
    // implied ends, no raw text, and "/>" counts.
    std::size_t foreign_ = 0;
    std::size_t tables_ = 0;
};

// The output has to be freed by the allocator that made it. read() changes nothing but the error
// limit of the default options, so the defaults fit here.
struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

// Missing and empty attributes both give an empty view; where mere presence matters, gumbo is
// asked directly. The view points into the parsed tree and is valid only as long as that is.
std::string_view attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found && found->value ? std::string_view(found->value) : std::string_view();
}

// Compares whole words, in any case, with `token` given in lower case: "Alternate StyleSheet" has
// the token "stylesheet", "stylesheets" does not, as its length differs.
bool hasToken(std::string_view list, std::string_view token) {
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && isSpace(list[i])) ++i;
        std::size_t j = i;
        while (j < list.size() && !isSpace(list[j])) ++j;
        if (j - i == token.size()) {
            bool same = true;
            for (std::size_t k = 0; k < token.size() && same; ++k) same = lower(list[i + k]) == token[k];
            if (same) return true;
        }
        i = j;
    }
    return false;
}

// Whether a script element is one a browser runs as a classic script (see PageMarkup::inlineScripts).
bool isClassicScript(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != GUMBO_TAG_SCRIPT ||
        node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
        return false;
    }
    const GumboElement& script = node->v.element;
    // Being present is enough, so a script with an empty "src" is not taken as an inline one
    // either.
    if (gumbo_get_attribute(&script.attributes, "src") || gumbo_get_attribute(&script.attributes, "nomodule")) {
        return false;
    }
    // The type names a JavaScript MIME type exactly (parameters make it another type), or is missing or blank.
    static constexpr std::array<std::string_view, 10> kJavaScriptTypes = {
        "text/javascript",        "application/javascript", "text/ecmascript", "application/ecmascript",
        "application/x-javascript", "application/x-ecmascript", "text/x-javascript", "text/x-ecmascript",
        "text/jscript",           "text/livescript"};
    std::string type = base::trimWhitespaceAndNewlines(attribute(script, "type"));
    for (char& c : type) c = lower(c);
    if (!type.empty() && !oneOf(type, kJavaScriptTypes)) return false;
    // A script at any depth inside a template or a "noscript" is left out, so the walk goes all
    // the way up to the document.
    for (const GumboNode* above = node->parent; above; above = above->parent) {
        if (above->type == GUMBO_NODE_TEMPLATE) return false;
        if (above->type == GUMBO_NODE_ELEMENT && above->v.element.tag == GUMBO_TAG_NOSCRIPT) return false;
    }
    return true;
}

// Words as the layout engine splits text: runs between blanks, and every CJK character on its own.
std::size_t countWords(std::string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast a byte such as 0xE4 would be negative and
        // miss the range tested below.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (isSpace(static_cast<char>(byte))) {
            inWord = false;
        } else if (byte >= 0xE3 && byte <= 0xE9) {
            // The lead byte of the CJK ranges (U+3000 to U+9FFF).
            ++words;
            inWord = false;
        } else if (!inWord) {
            ++words;
            inWord = true;
        }
    }
    return words;
}

// Walks the tree with a list of its own rather than by recursion, because the depth is not known
// to be within the limit until this walk has checked it. It stops at the first limit passed, which
// leaves `markup` partly filled. The views put in `styleTexts` point into the tree.
std::optional<std::string> measureTree(const GumboNode* root, PageMarkup& markup,
                                       std::vector<std::string_view>& styleTexts) {
    std::size_t words = 0;
    std::vector<std::pair<const GumboNode*, std::size_t>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // Counts nodes of every type, text, blanks and comments included, so the figure is larger
        // than the number of elements.
        if (++markup.nodes > limits::kMaxNodes) return "the page has too many elements";
        markup.nesting = std::max(markup.nesting, depth);
        if (markup.nesting > limits::kMaxNesting) return "the page nests too deeply";
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE: {
            const std::string_view text = node->v.text.text ? node->v.text.text : "";
            words += countWords(text);
            if (words > limits::kMaxWords) return "the page has too much text";
            const GumboNode* parent = node->parent;
            if (parent && parent->type == GUMBO_NODE_ELEMENT && parent->v.element.tag == GUMBO_TAG_STYLE) {
                markup.styleBytes += text.size();
                markup.style.add(PageMarkup::measureStyle(text));
                markup.stylesMakeTables = markup.stylesMakeTables || PageMarkup::styleMakesTables(text);
                styleTexts.push_back(text);
            }
            if (parent && isClassicScript(parent)) markup.inlineScripts.emplace_back(text);
            break;
        }
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
        case GUMBO_NODE_DOCUMENT: {
            const GumboVector& children =
                node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
            // Once something has been found to make tables the answer cannot change, so the
            // remaining "style" attributes are not searched.
            if (node->type != GUMBO_NODE_DOCUMENT && !markup.stylesMakeTables) {
                markup.stylesMakeTables = PageMarkup::styleMakesTables(attribute(node->v.element, "style"));
            }
            if (node->type != GUMBO_NODE_DOCUMENT && node->v.element.tag == GUMBO_TAG_LINK &&
                hasToken(attribute(node->v.element, "rel"), "stylesheet")) {
                const std::string_view href = attribute(node->v.element, "href");
                if (!href.empty()) markup.stylesheetLinks.emplace_back(href);
            }
            // Pushed last child first, so that the first is taken next and nodes come in document
            // order; style texts, scripts and style sheet links are collected in that order.
            for (unsigned int i = children.length; i-- > 0;) {
                pending.emplace_back(static_cast<const GumboNode*>(children.data[i]), depth + 1);
            }
            break;
        }
        case GUMBO_NODE_COMMENT: break;
        }
    }
    // Judged after the walk, on the sum of the page's "style" elements, so many small ones count
    // like a single large one.
    return PageMarkup::styleProblem(markup.style, markup.styleBytes);
}

// A "td" or "th" inside SVG or MathML is not a table cell, hence the test of the namespace.
bool isCell(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
           (node->v.element.tag == GUMBO_TAG_TD || node->v.element.tag == GUMBO_TAG_TH);
}

bool isHtmlElement(const GumboNode* node, GumboTag tag) {
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
           node->v.element.tag == tag;
}

// For documents, elements and templates only: `v` is a union, and on a text node this would read
// the wrong member.
const GumboVector& childrenOf(const GumboNode* node) {
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

// An attribute's number as the layout engine reads it (C's atoi: blanks, a sign, digits), without overflowing.
long long spanValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (isSpace(text[i]) || text[i] == '\v')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capped at each digit, so the product stays near ten million million, far inside a long
        // long, however many digits follow. "12px" gives 12, "-2" gives -2, and text without a
        // number gives 0.
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    }
    return negative ? -value : value;
}

// A span as HTML reads it: blanks, an optional "+", then digits; nothing when there are none (or a "-").
std::optional<long long> htmlSpan(std::string_view text) {
    // Unlike spanValue, this tells "no number" from zero: "+3px" gives 3, "0" gives 0, "-2" and
    // "abc" give nothing. A leading vertical tab is not skipped either, so the two can differ on
    // the same text.
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    }
    return value;
}

// Measures the page's tables on the parsed tree (see PageMarkup::tableCells) and finds the span attributes to
// change. Recursive: the tree is already known to nest no deeper than limits::kMaxNesting.
class TableMeasure {
public:
    // `html` must be the very buffer that was parsed, not an equal copy: the places of attributes
    // are pointers into it.
    TableMeasure(std::string_view html, PageMarkup& markup) : html_(html), markup_(markup) {}

    std::optional<std::string> run(const GumboNode* document) {
        visit(document);
        if (broken_) return "the page cannot be read";
        // withEdits copies the page in one pass from front to back and needs the edits in
        // ascending order.
        std::sort(markup_.edits.begin(), markup_.edits.end(),
                  [](const PageMarkup::Edit& a, const PageMarkup::Edit& b) { return a.offset < b.offset; });
        // Formatting elements the parser re-opens share their attributes' text: one edit each.
        markup_.edits.erase(std::unique(markup_.edits.begin(), markup_.edits.end(),
                                        [](const PageMarkup::Edit& a, const PageMarkup::Edit& b) {
                                            // Left in, a second edit at the same offset would
                                            // start before the end of the first, and withEdits
                                            // would refuse the whole list.
                                            return a.offset == b.offset;
                                        }),
                            markup_.edits.end());
        return std::nullopt;
    }

private:
    // What a node's children make of it as a row: how many cells (spans counted) and the widest row below it.
    struct Shape {
        // The columns the node's children would fill if it were a row, and the largest such width
        // among its element children. The parent needs both, since a table's rows may sit one
        // level further down in a row group.
        std::size_t width = 0;
        std::size_t widestChild = 0;
    };

    // Stops at the largest value instead of wrapping round, so a huge total cannot turn small and
    // slip under the limit.
    static void add(std::size_t& total, std::size_t amount) {
        total = amount > SIZE_MAX - total ? SIZE_MAX : total + amount;
    }

    static std::size_t product(std::size_t a, std::size_t b) {
        return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
    }

    // The columns a child takes in a row: a cell's span, one for any other element and for text.
    std::size_t span(const GumboNode* child) {
        // A missing, unreadable or zero "colspan" counts as one column, and a large one as the
        // limit, matching what editSpans has written into the page for cells.
        if (!isCell(child)) return 1;
        const auto value = htmlSpan(attribute(child->v.element, "colspan"));
        return static_cast<std::size_t>(std::clamp<long long>(value.value_or(1), 1, limits::kMaxColumnSpan));
    }

    // The length is compared first, so the subtraction after it cannot wrap below zero.
    bool inText(const char* at, std::size_t length) const {
        return at && at >= html_.data() && length <= html_.size() &&
               static_cast<std::size_t>(at - html_.data()) <= html_.size() - length;
    }

    // Makes the engine's reading of a span agree with HTML's by replacing the value where the two
    // differ. On a cell, "0" is read as 0 but means 1 and is replaced, while "2x" is 2 either way
    // and stays. On another element "5" becomes "1".
    void editSpans(const GumboElement& element, bool cell) {
        for (const char* name : {"colspan", "rowspan"}) {
            const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
            if (!found || !found->value || found->original_value.length == 0) continue;
            // What the engine reads, and what HTML makes of it: on a cell a whole number from 1 up to the limit
            // (anything else, 0 included, is 1: the engine reads outside its grid otherwise), elsewhere nothing.
            const long long read = spanValue(found->value);
            const bool columns = std::string_view(name) == "colspan";
            long long meant = 1;
            if (cell) {
                const long long most = columns ? limits::kMaxColumnSpan : limits::kMaxRowSpan;
                if (auto value = htmlSpan(found->value); value && *value >= 1) meant = std::min(*value, most);
            }
            if (read == meant) continue;
            // Written with quotes because the original value's range takes in the quotes around
            // it, if it had some: both colspan=0 and colspan="0" become colspan="1".
            std::string replacement = "\"" + std::to_string(meant) + "\"";
            const char* at = found->original_value.data;
            const char* nameEnd = found->original_name.data + found->original_name.length;
            // Offsets are worked out from these pointers, so both must lie inside the page's text.
            // One outside marks the whole measurement as broken, and run() then refuses the page.
            if (!inText(found->original_name.data, found->original_name.length) ||
                !inText(at, found->original_value.length)) {
                broken_ = true;
                continue;
            }
            // An attribute written without a value has none to replace.
            if (at < nameEnd ||
                std::string_view(nameEnd, static_cast<std::size_t>(at - nameEnd)).find('=') == std::string_view::npos) {
                continue;
            }
            markup_.edits.push_back({static_cast<std::size_t>(at - html_.data()), found->original_value.length,
                                     std::move(replacement)});
        }
    }

    // An HTML table's grid: its rows (in its row groups) by its widest row, with the columns that cells spanning
    // rows take from the rows below.
    void measureTable(const GumboNode* table) {
        // The result is an upper estimate. Three rows, the widest of four columns, with one cell
        // of two columns spanning rows, count as 3 * (4 + 2) = 18 cells.
        std::size_t rows = 0, widest = 0, spanningRows = 0;
        auto row = [&](const GumboNode* tr) {
            ++rows;
            std::size_t width = 0;
            const GumboVector& cells = tr->v.element.children;
            for (unsigned int i = 0; i < cells.length; ++i) {
                const auto* cell = static_cast<const GumboNode*>(cells.data[i]);
                if (!isCell(cell)) continue;
                const std::size_t columns = span(cell);
                width += columns;
                // The columns are added once for the whole table, not just for the rows the cell
                // reaches, so the figure needs no grid to be built.
                if (htmlSpan(attribute(cell->v.element, "rowspan")).value_or(1) > 1) add(spanningRows, columns);
            }
            widest = std::max(widest, width);
        };
        const GumboVector& parts = table->v.element.children;
        for (unsigned int i = 0; i < parts.length; ++i) {
            const auto* part = static_cast<const GumboNode*>(parts.data[i]);
            if (isHtmlElement(part, GUMBO_TAG_TR)) {
                row(part);
            } else if (isHtmlElement(part, GUMBO_TAG_TBODY) || isHtmlElement(part, GUMBO_TAG_THEAD) ||
                       isHtmlElement(part, GUMBO_TAG_TFOOT)) {
                const GumboVector& groupRows = part->v.element.children;
                for (unsigned int j = 0; j < groupRows.length; ++j) {
                    const auto* tr = static_cast<const GumboNode*>(groupRows.data[j]);
                    if (isHtmlElement(tr, GUMBO_TAG_TR)) row(tr);
                }
            }
        }
        // Added up over the page's tables. A nested table is not part of its outer table's rows
        // here; visit() measures it when it gets there.
        add(markup_.tableCells, product(rows, widest + spanningRows));
    }

    // Works from the leaves up: a node's shape comes from its children's, while edits and cell
    // counts gather in `markup_`. Blank text and comments take no part.
    Shape visit(const GumboNode* node) {
        Shape shape;
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE &&
            node->type != GUMBO_NODE_DOCUMENT) {
            return shape;
        }
        if (node->type != GUMBO_NODE_DOCUMENT) editSpans(node->v.element, isCell(node));
        if (isHtmlElement(node, GUMBO_TAG_TABLE)) measureTable(node);
        // Were this node a table, its rows would be its children and theirs (through row groups), and its columns
        // the cells of the widest of them.
        std::size_t rows = 0, columns = 0;
        const GumboVector& children = childrenOf(node);
        for (unsigned int i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
                add(shape.width, 1);
                add(rows, 1);
                break;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const Shape below = visit(child);
                add(shape.width, span(child));
                // One row for the child itself, and one for each column its own children would
                // fill, in case it is a row group.
                add(rows, 1 + below.width);
                columns = std::max({columns, below.width, below.widestChild});
                shape.widestChild = std::max(shape.widestChild, below.width);
                break;
            }
            default: break;
            }
        }
        // What the node would cost if a style made it a table. A "div" of two "div"s with three
        // empty "span"s each gives 2 * (1 + 3) = 8 rows by 3 columns, 24 cells.
        add(markup_.possibleTableCells, product(rows, columns));
        return shape;
    }

    std::string_view html_;
    PageMarkup& markup_;
    // Set in editSpans and looked at when the walk is over, as visit() returns a shape and has no
    // room for a failure.
    bool broken_ = false;
};

} // namespace

// The result counts only when `problem` is empty; after a failure the other fields hold whatever
// had been gathered by then.
PageMarkup PageMarkup::read(std::string_view html) {
    PageMarkup markup;
    if (html.size() > limits::kMaxPageBytes) {
        markup.problem = "the page is larger than " + std::to_string(limits::kMaxPageBytes) + " bytes";
        return markup;
    }
    // Has to come before the parse: it limits the nesting and the number of elements the parser
    // will have to deal with.
    if (auto problem = TagScan(html).run()) {
        markup.problem = std::move(problem);
        return markup;
    }
    GumboOptions options = kGumboDefaultOptions;
    // Parse errors are of no use here, and each one copies the stack of open elements.
    options.max_errors = 0;
    // Owned from here on, so the early returns below free the tree too.
    std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
        gumbo_parse_with_options(&options, html.data(), html.size()));
    if (!output) {
        markup.problem = "the page cannot be read";
        return markup;
    }
    // Views into the parsed tree, to be used while `output` is alive.
    std::vector<std::string_view> styleTexts;
    if (auto problem = measureTree(output->document, markup, styleTexts)) {
        markup.problem = std::move(problem);
        return markup;
    }
    markup.selectors = PageSelectors::of(output->document);
    for (const auto text : styleTexts) {
        const auto limit = selectorLimit();
        // Each sheet gets what the earlier ones left of the budget: with a limit of 100 tests and
        // 30 spent, it may use 70. The check after each sheet returns once a limit is passed, so
        // what is left is not negative here.
        markup.selectorCost +=
            markup.selectors->cost(text, {limit.tests - markup.selectorCost.tests, limit.steps - markup.selectorCost.steps});
        if (auto problem = selectorProblem(markup.selectorCost)) {
            markup.problem = std::move(problem);
            return markup;
        }
    }
    if (auto problem = TableMeasure(html, markup).run(output->document)) {
        markup.problem = std::move(problem);
        return markup;
    }
    // False, as linked style sheets are not part of this text. The method can be asked again with
    // true when such a sheet turns elements into tables.
    if (auto problem = markup.tableProblem(false)) markup.problem = std::move(problem);
    return markup;
}

std::optional<std::string> PageMarkup::tableProblem(bool linkedStylesMakeTables) const {
    const bool styled = stylesMakeTables || linkedStylesMakeTables;
    // Real tables count in any case. The estimate for other elements counts only if some style can
    // turn them into tables; without one, an ordinary page with deep lists is not refused for it.
    if (tableCells > limits::kMaxTableCells || (styled && possibleTableCells > limits::kMaxTableCells)) {
        return "the page's tables have too many cells";
    }
    return std::nullopt;
}

PageSelectors::Cost PageMarkup::selectorLimit() {
    return {double(limits::kMaxSelectorTests), double(limits::kMaxSelectorSteps)};
}

std::optional<std::string> PageMarkup::selectorProblem(const PageSelectors::Cost& cost) {
    if (cost.tests > double(limits::kMaxSelectorTests) || cost.steps > double(limits::kMaxSelectorSteps)) {
        return "the page's style sheets would take too long to match";
    }
    return std::nullopt;
}

// A search rather than a parse: the word "display", a colon and a value that begins with "table"
// or "inline-table", wherever they stand. "DISPLAY : Table-Cell" is found, "display: block" is
// not, and a longer property name ending in "display" counts as well.
bool PageMarkup::styleMakesTables(std::string_view css) {
    // Comments may stand anywhere between the property and its value; case does not matter.
    std::string text = PageSelectors::withoutComments(css);
    for (char& c : text) c = lower(c);
    for (std::size_t at = text.find("display"); at != std::string::npos; at = text.find("display", at + 1)) {
        std::size_t i = at + 7;
        while (i < text.size() && (isSpace(text[i]) || text[i] == '\v')) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && (isSpace(text[i]) || text[i] == '\v')) ++i;
        const std::string_view value = std::string_view(text).substr(i);
        if (value.starts_with("table") || value.starts_with("inline-table")) return true;
    }
    return false;
}

// Expects edits in ascending order that do not overlap, and returns nothing for a list that breaks
// this or reaches past the text. For "<td colspan=0>" with an edit at offset 12 of length 1, it
// copies the first 12 characters, adds the replacement and goes on from 13.
std::optional<std::string> PageMarkup::withEdits(std::string_view html, const std::vector<Edit>& edits) {
    std::string text;
    text.reserve(html.size() + 16 * edits.size());
    std::size_t kept = 0;
    for (const auto& edit : edits) {
        // Offset and length are tested apart, by subtraction, so that a huge length cannot
        // overflow the sum and pass.
        if (edit.offset < kept || edit.offset > html.size() || edit.length > html.size() - edit.offset) {
            return std::nullopt;
        }
        text.append(html.substr(kept, edit.offset - kept));
        text += edit.replacement;
        kept = edit.offset + edit.length;
    }
    text.append(html.substr(kept));
    return text;
}

PageMarkup::StyleMeasure PageMarkup::measureStyle(std::string_view css) {
    // Quotes are not taken into account: a brace or comma inside a string only makes the measure larger (a rule
    // more, a selector counted from elsewhere), never hides a long selector from it.
    StyleMeasure measure;
    std::size_t selectorStart = 0;
    std::size_t nesting = 0;
    // A selector ends at "{"; what counts as its text starts after the last "{", "}" or top-level ",".
    auto restart = [&](std::size_t at) {
        selectorStart = at;
        nesting = 0;
    };
    for (std::size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const std::size_t close = css.find("*/", i + 2);
            if (close == std::string_view::npos) break;
            // Leaves `i` on the closing "/", which the loop's own step then passes. Brackets and
            // braces in a comment are thus not counted, though its text still adds to the length
            // of the selector it stands in.
            i = close + 1;
        } else if (c == '(' || c == '[') {
            // The depth also decides what a comma does: in ":is(a, b)" it stands inside the
            // bracket, so the selector goes on past it.
            measure.deepestNesting = std::max(measure.deepestNesting, ++nesting);
        } else if ((c == ')' || c == ']') && nesting > 0) {
            --nesting;
        } else if (c == '{') {
            // Each opening brace counts, so a block such as "@media" adds a rule of its own
            // besides those inside it.
            ++measure.rules;
            const std::string selector = base::trimWhitespaceAndNewlines(css.substr(selectorStart, i - selectorStart));
            measure.longestSelector = std::max(measure.longestSelector, selector.size());
            restart(i + 1);
        } else if (c == '}' || (c == ',' && nesting == 0)) {
            restart(i + 1);
        }
    }
    // A selector the sheet ends in (no "{" after it) is parsed as well.
    const std::string rest = base::trimWhitespaceAndNewlines(css.substr(std::min(selectorStart, css.size())));
    measure.longestSelector = std::max(measure.longestSelector, rest.size());
    return measure;
}

// Rules add up because their limit is for the page as a whole; the other two are limits on a
// single selector, so the largest value stands.
void PageMarkup::StyleMeasure::add(const StyleMeasure& other) {
    rules += other.rules;
    longestSelector = std::max(longestSelector, other.longestSelector);
    deepestNesting = std::max(deepestNesting, other.deepestNesting);
}

// A value equal to its limit still passes. The size comes separately because the measure does not
// hold it.
std::optional<std::string> PageMarkup::styleProblem(const StyleMeasure& measure, std::size_t bytes) {
    if (bytes > limits::kMaxStyleBytes) return "the page's style sheets are too large";
    if (measure.rules > limits::kMaxStyleRules) return "the page's style sheets have too many rules";
    if (measure.longestSelector > limits::kMaxSelectorLength) return "the page's style sheets have too long a selector";
    if (measure.deepestNesting > limits::kMaxSelectorNesting) return "the page's style sheets nest selectors too deeply";
    return std::nullopt;
}

// Returns valid UTF-8 without zero bytes, putting U+FFFD in place of what is wrong. Good stretches
// are copied in one piece, from `kept` up to the next bad byte.
std::string PageMarkup::cleanText(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string clean;
    clean.reserve(text.size());
    std::size_t i = 0;
    std::size_t kept = 0; // start of the run of good bytes not copied yet
    auto replace = [&](std::size_t badBytes) {
        clean.append(text.substr(kept, i - kept));
        clean += kReplacement;
        i += badBytes;
        kept = i;
    };
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A zero byte is left out of this shortcut, gets no length below and so is replaced like a
        // malformed one.
        if (lead != 0 && lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t least = 0;
        // `least` is the smallest code that needs this many bytes. The lead bytes that match none
        // of the three ranges keep length 0 and are invalid.
        if (lead >= 0xC2 && lead <= 0xDF) length = 2, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, least = 0x10000;
        bool valid = length > 0 && i + length <= text.size();
        // The mask keeps the lead byte's payload bits: for three bytes it is 0xFF >> 4 = 0x0F, so
        // 0xE4 contributes 4. Each further byte then adds six bits.
        std::uint32_t code = valid ? (lead & (0xFF >> (length + 1))) : 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses longer forms than needed, surrogates and codes past the last one: E0 80 80
        // decodes to 0, which is below 0x800.
        valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        // A bad sequence gives up one byte and reading resumes at the next, so a good character
        // right after a stray lead byte survives. A text cut off after E4 B8 ends in two
        // replacement marks.
        if (valid) i += length;
        else replace(1);
    }
    clean.append(text.substr(kept));
    return clean;
}

} // namespace web
