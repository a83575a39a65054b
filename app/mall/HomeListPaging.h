#pragma once

#include "platform/base/Json.h"

// The paging counters of the older home family's product lists (20 products a page, pages from 1) and the rules
// that move them. A copy taken before a request is what a failed request goes back to.
struct HomeListPaging {
    static constexpr long long kPageSize = 20;

    long long currentPage = 1;
    long long nextPage = 1;
    long long totalPage = 0;
    long long totalCount = 0;
    // A request is in flight.
    bool isLoading = false;
    // The last page is in.
    bool isLoaded = false;

    // A first-page load: loading, nothing loaded, page 1 asked next.
    void beginRefresh();
    // The next page, unless the last one is in or a request runs (then false and nothing changes).
    bool beginLoadMore();
    // A successful reply: counts from "total_count", idle again, whether the last page is in, the page after.
    void applyReply(const base::Json& data);

    // "total_count" read as a whole number (a number or a text of digits); 0 when missing, negative or another kind.
    static long long totalCountOf(const base::Json& data);
    // The product dictionaries of "products"; entries that are not objects are skipped, anything but a list is
    // an empty list.
    static base::Json productsOf(const base::Json& data);
};
