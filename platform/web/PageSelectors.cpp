#include "platform/web/PageSelectors.h"

#include <gumbo.h>

#include <algorithm>
#include <unordered_map>

namespace web {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char lowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerCase(c);
    return out;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The layout engine's boxes a text makes among its siblings: each word and each run of blanks.
std::uint32_t textBoxes(std::string_view text) {
    std::uint32_t boxes = 0;
    bool inWord = false, inBlank = false;
    for (char c : text) {
        const bool blank = isBlank(c);
        if (blank && !inBlank) ++boxes;
        if (!blank && !inWord) ++boxes;
        inBlank = blank;
        inWord = !blank;
    }
    return std::max<std::uint32_t>(boxes, 1);
}

std::string_view attributeValue(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found && found->value ? std::string_view(found->value) : std::string_view();
}


// The end of the block that opens at `open` ("{"), past its "}"; quotes are skipped.
std::size_t blockEnd(std::string_view css, std::size_t open) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < css.size(); ++i) {
        const char c = css[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return css.size();
}

// Splits at `separator` outside brackets, parentheses and quotes.
std::vector<std::string_view> splitTopLevel(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    int nesting = 0;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++nesting;
        } else if ((c == ')' || c == ']') && nesting > 0) {
            --nesting;
        } else if (c == separator && nesting == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

constexpr double kCountLimit = 1e18;

} // namespace

// One compound of a selector, as far as it is known: the tag, id and classes an element must have. Anything else
// (attributes, pseudo-classes, escapes) is taken to match.
struct PageSelectors::Compound {
    std::string tag; // empty for any
    std::string id;
    std::vector<std::string> classes;
    // Whether matching its tag, id and classes is all there is to it (nothing taken to match).
    bool known = true;
    // How it is joined to the compound on its left: ' ', '>', '+' or '~'.
    char combinator = ' ';
};

std::shared_ptr<const PageSelectors> PageSelectors::of(const GumboNode* document) {
    auto selectors = std::make_shared<PageSelectors>();
    if (document) selectors->add(document, -1, 0);
    return selectors;
}

void PageSelectors::add(const GumboNode* node, std::int32_t parent, std::uint32_t depth) {
    const bool isElement = node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
    std::int32_t self = parent;
    std::uint32_t childDepth = depth;
    if (isElement) {
        const GumboElement& element = node->v.element;
        Element entry;
        entry.parent = parent;
        entry.depth = depth;
        if (element.tag != GUMBO_TAG_UNKNOWN) {
            entry.tag = gumbo_normalized_tagname(element.tag);
        } else {
            GumboStringPiece name = element.original_tag;
            gumbo_tag_from_original_text(&name);
            entry.tag = lowered(std::string_view(name.data ? name.data : "", name.data ? name.length : 0));
        }
        entry.id = lowered(attributeValue(element, "id"));
        const std::string classes = lowered(attributeValue(element, "class"));
        for (std::size_t i = 0; i < classes.size();) {
            while (i < classes.size() && isBlank(classes[i])) ++i;
            std::size_t j = i;
            while (j < classes.size() && !isBlank(classes[j])) ++j;
            if (j > i) entry.classes.push_back(classes.substr(i, j - i));
            i = j;
        }
        elements_.push_back(std::move(entry));
        self = static_cast<std::int32_t>(elements_.size() - 1);
        childDepth = depth + 1;
    }
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                          : (isElement ? node->v.element.children : GumboVector{nullptr, 0, 0});
    std::int32_t previous = -1;
    std::uint32_t before = 0;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        switch (child->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const std::size_t index = elements_.size();
            add(child, self, childDepth);
            elements_[index].previous = previous;
            elements_[index].before = before;
            previous = static_cast<std::int32_t>(index);
            ++before;
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            before += textBoxes(child->v.text.text ? child->v.text.text : "");
            break;
        default: break;
        }
    }
}

bool PageSelectors::matches(const Compound& compound, const Element& element) {
    if (!compound.tag.empty() && compound.tag != element.tag) return false;
    if (!compound.id.empty() && compound.id != element.id) return false;
    for (const auto& name : compound.classes) {
        if (std::find(element.classes.begin(), element.classes.end(), name) == element.classes.end()) return false;
    }
    return true;
}

std::string PageSelectors::withoutComments(std::string_view css) {
    std::string text;
    text.reserve(css.size());
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const std::size_t close = css.find("*/", i + 2);
            if (close == std::string_view::npos) break;
            i = close + 1;
            text.push_back(' ');
        } else {
            text.push_back(css[i]);
        }
    }
    return text;
}

PageSelectors::Cost PageSelectors::cost(std::string_view css, const Cost& limit) const {
    const std::string text = withoutComments(css);
    const std::string_view sheet(text);
    Cost total;
    auto over = [&] { return total.tests > limit.tests || total.steps > limit.steps; };
    std::size_t preludeStart = 0;
    char quote = 0;
    for (std::size_t i = 0; i < sheet.size() && !over(); ++i) {
        const char c = sheet[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';' || c == '}') {
            preludeStart = i + 1;
        } else if (c == '{') {
            std::string_view prelude = sheet.substr(preludeStart, i - preludeStart);
            while (!prelude.empty() && isBlank(prelude.front())) prelude.remove_prefix(1);
            if (prelude.starts_with('@')) {
                // Rules inside @media and the like are read on; the blocks of other at-rules hold no selectors.
                const std::string name = lowered(prelude.substr(0, std::min<std::size_t>(prelude.size(), 16)));
                if (name.starts_with("@media") || name.starts_with("@supports") || name.starts_with("@document") ||
                    name.starts_with("@layer") || name.starts_with("@container")) {
                    preludeStart = i + 1;
                    continue;
                }
            } else {
                for (const auto selector : splitTopLevel(prelude, ',')) {
                    total += selectorCost(selector, {limit.tests - total.tests, limit.steps - total.steps});
                    if (over()) break;
                }
            }
            i = blockEnd(sheet, i) - 1;
            preludeStart = i + 1;
        }
    }
    return total;
}

PageSelectors::Cost PageSelectors::selectorCost(std::string_view selector, const Cost& limit) const {
    // Compounds from left to right, each with the combinator before it.
    std::vector<Compound> compounds;
    char pending = 0;
    std::size_t i = 0;
    auto flushCombinator = [&](char c) {
        if (pending == 0 || pending == ' ') pending = c;
    };
    while (i < selector.size()) {
        const char c = selector[i];
        if (isBlank(c)) {
            if (!compounds.empty()) flushCombinator(' ');
            ++i;
            continue;
        }
        if (c == '>' || c == '+' || c == '~') {
            pending = c;
            ++i;
            continue;
        }
        // A compound runs to the next blank or combinator outside brackets, parentheses and quotes.
        std::size_t end = i;
        int nesting = 0;
        char quote = 0;
        for (; end < selector.size(); ++end) {
            const char d = selector[end];
            if (quote) {
                if (d == '\\') ++end;
                else if (d == quote) quote = 0;
                continue;
            }
            if (d == '"' || d == '\'') quote = d;
            else if (d == '(' || d == '[') ++nesting;
            else if ((d == ')' || d == ']') && nesting > 0) --nesting;
            else if (nesting == 0 && (isBlank(d) || d == '>' || d == '+' || d == '~')) break;
        }
        const std::string_view text = selector.substr(i, end - i);
        Compound compound;
        compound.combinator = compounds.empty() ? ' ' : (pending ? pending : ' ');
        pending = 0;
        // An escape may name anything: such a compound is taken to match every element.
        compound.known = text.find_first_of("\\[:(") == std::string_view::npos;
        if (text.find('\\') == std::string_view::npos) {
            std::size_t k = 0;
            while (k < text.size() && isNameChar(text[k])) ++k;
            compound.tag = lowered(text.substr(0, k));
            if (k < text.size() && text[k] == '*') ++k;
            while (k < text.size()) {
                const char kind = text[k];
                if (kind == '.' || kind == '#') {
                    std::size_t start = ++k;
                    while (k < text.size() && isNameChar(text[k])) ++k;
                    const std::string name = lowered(text.substr(start, k - start));
                    if (kind == '.' && !name.empty()) compound.classes.push_back(name);
                    if (kind == '#' && !name.empty()) compound.id = name;
                } else if (kind == '[' || kind == '(') {
                    // Attributes and pseudo-class arguments are taken to match.
                    int nesting = 0;
                    for (; k < text.size(); ++k) {
                        if (text[k] == '[' || text[k] == '(') ++nesting;
                        else if ((text[k] == ']' || text[k] == ')') && --nesting == 0) break;
                    }
                    ++k;
                } else {
                    ++k;
                }
            }
        }
        compounds.push_back(std::move(compound));
        i = end;
    }
    if (compounds.empty()) return {};

    // The engine goes from each element matching the last compound towards the left: through the ancestors (or
    // earlier siblings) nearest first, and on from each that matches the compound before, until one leads all the
    // way. cost[e]: the tries it takes from element e at compound j (-1 where e does not match compound j); sure[e]:
    // whether e certainly leads all the way (a compound with more than tag, id and classes may not match, so it
    // stops nothing). Walks made here count as tries too, so that working this out stays within the limits as well.
    const std::size_t count = elements_.size();
    std::vector<double> cost(count, -1), nextCost(count, -1);
    std::vector<char> sure(count, 0), nextSure(count, 0);
    Cost total;
    auto over = [&] { return total.tests > limit.tests || total.steps > limit.steps; };
    for (std::size_t e = 0; e < count; ++e) {
        if (!matches(compounds[0], elements_[e])) continue;
        cost[e] = 0;
        sure[e] = compounds[0].known;
    }
    total.tests += double(count);
    const std::size_t last = compounds.size() - 1;
    for (std::size_t j = 1; j < compounds.size() && !over(); ++j) {
        const Compound& compound = compounds[j];
        std::fill(nextCost.begin(), nextCost.end(), -1);
        std::fill(nextSure.begin(), nextSure.end(), 0);
        total.tests += double(count);
        for (std::size_t e = 0; e < count && !over(); ++e) {
            const Element& element = elements_[e];
            if (!matches(compound, element)) continue;
            double tries = 0;
            bool leads = false;
            // One candidate tried; false once it leads all the way.
            auto tryOne = [&](std::int32_t other) {
                if (other < 0) return false;
                const auto at = static_cast<std::size_t>(other);
                if (cost[at] >= 0) tries += cost[at];
                leads = sure[at] != 0;
                return !leads;
            };
            switch (compound.combinator) {
            case '>':
                tries = 1;
                tryOne(element.parent);
                break;
            case '+':
                tries = 1;
                tryOne(element.previous);
                break;
            case '~': {
                // Text among the siblings is tried too, and matches nothing.
                std::int32_t s = element.previous;
                for (; s >= 0; s = elements_[static_cast<std::size_t>(s)].previous) {
                    total.steps += 1;
                    if (!tryOne(s)) break;
                }
                tries += s >= 0 ? double(element.before - elements_[static_cast<std::size_t>(s)].before)
                                : double(element.before);
                break;
            }
            default:
                for (std::int32_t a = element.parent; a >= 0; a = elements_[static_cast<std::size_t>(a)].parent) {
                    tries += 1;
                    total.steps += 1;
                    if (!tryOne(a)) break;
                }
                break;
            }
            tries = std::min(tries, kCountLimit);
            if (j == last) total.steps += tries;
            nextCost[e] = tries;
            nextSure[e] = leads && compound.known;
        }
        std::swap(cost, nextCost);
        std::swap(sure, nextSure);
    }
    return total;
}

} // namespace web
