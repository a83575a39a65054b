#pragma once

// Internal to the web library: measures the layout engine's element tree. Only the library's own sources include it.

#include <litehtml/litehtml.h>

#include <cstddef>
#include <optional>
#include <string>

namespace web {

// What laying a parsed page out will cost the layout engine, read off its element tree (styles applied, tables
// completed with the boxes the engine adds) before the first layout. A table lays each of its cells out about three
// times to find its columns, so the work of everything inside a table triples with every table around it; the floats
// of one block cost about the cube of their number. Work is counted in elements laid out once.
struct PageLayoutCost {
    // The most tables around any element (tables of table tags and of styles alike).
    std::size_t tableNesting = 0;
    double work = 0;

    // Stops counting once a limit is passed.
    static PageLayoutCost measure(const litehtml::element::ptr& root);
    // Why a page of this cost is not laid out (web::limits); nothing when it may be.
    std::optional<std::string> problem() const;
};

} // namespace web
