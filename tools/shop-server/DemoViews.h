#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

class DemoShopper;

// What each member looked at in the run, for the product pages' 浏览记录: a product page's detail call is a view by the
// shopper its token names. A member keeps the latest kMostKept products, newest first, each once; a guest keeps none
// (a guest keeps a cart and nothing else). The demo number's member starts with the seeded list
// ("product/product_history/default.json"), every other member with none. Used from the server's threads.
class DemoViews {
public:
    static constexpr std::size_t kMostKept = 20;

    // `demoMember`: the demo number's member's user id, whose views the fixtures' list seeds.
    DemoViews(const std::filesystem::path& fixtures, std::int64_t demoMember);
    // `shopper` looked at the product `productId` now.
    void viewed(const DemoShopper& shopper, std::int64_t productId);
    // The products `shopper` looked at, newest first.
    std::vector<std::int64_t> of(const DemoShopper& shopper) const;

private:
    mutable std::mutex mutex_;
    // By member id, newest first.
    std::map<std::int64_t, std::deque<std::int64_t>> views_;
};
