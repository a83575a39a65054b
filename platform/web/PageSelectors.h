#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct GumboInternalNode GumboNode;

namespace web {

// A page's elements as style selectors see them, to bound what matching its style sheets will cost the layout engine
// before it is given the page. The engine matches a selector from its right end and, at every descendant (" ") or
// general sibling ("~") step, tries each ancestor or earlier sibling in turn until the rest matches: on a deep or
// wide page a selector whose left end never matches tries every way there is, which grows with the depth (or the
// count of siblings) to the power of its steps. The work is counted as the engine would do it, elements matched by
// tag, class and id (anything else in a selector is taken to match), without the engine's stopping at the first
// match: a bound, close for the selectors pages have.
class PageSelectors {
public:
    // The elements of the parsed page (gumbo), in document order.
    static std::shared_ptr<const PageSelectors> of(const GumboNode* document);

    struct Cost {
        // Compounds tested against elements: every compound of every selector against every element (the engine
        // tests every selector's last compound against every element, and working out `steps` takes the rest).
        double tests = 0;
        // Tries of ancestors and siblings from the elements each selector's last compound matches.
        double steps = 0;
        Cost& operator+=(const Cost& other) {
            tests += other.tests;
            steps += other.steps;
            return *this;
        }
    };
    // What the selectors of `css` cost on this page. Counting stops once `limit` is passed in either.
    Cost cost(std::string_view css, const Cost& limit) const;

    std::size_t elementCount() const { return elements_.size(); }

    // CSS without its comments, each left as a blank as the engine reads them.
    static std::string withoutComments(std::string_view css);

private:
    struct Element {
        std::int32_t parent = -1;
        std::int32_t previous = -1; // the element just before it among its parent's children
        std::uint32_t depth = 0;    // its ancestors
        std::uint32_t before = 0;   // the engine's boxes before it among its parent's children (text is many)
        std::string tag;
        std::string id;
        std::vector<std::string> classes;
    };
    struct Compound;

    void add(const GumboNode* node, std::int32_t parent, std::uint32_t depth);
    Cost selectorCost(std::string_view selector, const Cost& limit) const;
    static bool matches(const Compound& compound, const Element& element);

    std::vector<Element> elements_;
};

} // namespace web
