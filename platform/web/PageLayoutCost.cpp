#include "platform/web/PageLayoutCost.h"

#include <algorithm>
#include <cmath>

#include "platform/web/PageLimits.h"

namespace web {

namespace {

// How much more a table's content costs than the same content outside it.
constexpr double kTableFactor = 3;
// A block's floats cost about the cube of their number divided by this, in elements laid out once.
constexpr double kFloatCubeDivisor = 512;

class CostWalk {
public:
    explicit CostWalk(PageLayoutCost& cost) : cost_(cost) {}

    // `tables`: the tables around `element`; `floats`: the float count of the block that holds its floats.
    void visit(const litehtml::element& element, std::size_t tables, std::size_t* floats) {
        if (over()) return;
        const double factor = std::pow(kTableFactor, double(tables));
        cost_.work += factor;
        if (floats && element.get_float() != litehtml::float_none) ++*floats;
        const auto display = element.get_display();
        const std::size_t inner =
            tables + (display == litehtml::display_table || display == litehtml::display_inline_table ? 1 : 0);
        cost_.tableNesting = std::max(cost_.tableNesting, inner);
        std::size_t ownFloats = 0;
        std::size_t* childFloats = element.is_floats_holder() ? &ownFloats : floats;
        const std::size_t children = element.get_children_count();
        for (std::size_t i = 0; i < children && !over(); ++i) {
            if (auto child = element.get_child(static_cast<int>(i))) visit(*child, inner, childFloats);
        }
        const double held = double(ownFloats);
        cost_.work += held * held * held / kFloatCubeDivisor * factor;
    }

private:
    bool over() const {
        return cost_.tableNesting > limits::kMaxTableNesting || cost_.work > double(limits::kMaxLayoutWork);
    }

    PageLayoutCost& cost_;
};

} // namespace

PageLayoutCost PageLayoutCost::measure(const litehtml::element::ptr& root) {
    PageLayoutCost cost;
    std::size_t rootFloats = 0;
    if (root) CostWalk(cost).visit(*root, 0, &rootFloats);
    return cost;
}

std::optional<std::string> PageLayoutCost::problem() const {
    if (tableNesting > limits::kMaxTableNesting) return "the page nests tables too deeply";
    if (work > double(limits::kMaxLayoutWork)) return "the page would take too long to lay out";
    return std::nullopt;
}

} // namespace web
