/*
 * Moves the counters of a paged product list through begin, reply and next page, and reads count
 * and products leniently, so that data of the wrong kind yields 0 or an empty list.
 */
#include "app/mall/HomeListPaging.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/ValueReading.h"

void HomeListPaging::beginRefresh() {
    isLoading = true;
    isLoaded = false;
    currentPage = 1;
    totalPage = 0;
    nextPage = 1;
}

bool HomeListPaging::beginLoadMore() {
    if (isLoaded || isLoading) return false;
    isLoading = true;
    isLoaded = false;
    return true;
}

void HomeListPaging::applyReply(const base::Json& data) {
    totalCount = totalCountOf(data);
    totalPage = totalCount / kPageSize + 1;
    isLoading = false;
    // nextPage still names the page just answered, so the test must come before the increment:
    // with 45 products totalPage is 45 / 20 + 1 = 3, and the reply to page 3 sets isLoaded, after
    // which nextPage is 4.
    isLoaded = nextPage >= totalPage;
    if (nextPage < std::numeric_limits<long long>::max()) nextPage += 1;
}

long long HomeListPaging::totalCountOf(const base::Json& data) {
    if (!data.is_object()) return 0;
    auto found = data.find("total_count");
    if (found == data.end() || found->is_boolean() || !(found->is_number() || found->is_string())) return 0;
    const long long count = base::integerValue(*found);
    return count < 0 ? 0 : count;
}

base::Json HomeListPaging::productsOf(const base::Json& data) {
    base::Json products = base::Json::array();
    if (!data.is_object()) return products;
    auto found = data.find("products");
    if (found == data.end() || !found->is_array()) return products;
    for (const auto& product : *found) {
        if (product.is_object()) products.push_back(product);
    }
    return products;
}
