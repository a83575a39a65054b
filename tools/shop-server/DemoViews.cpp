#include "tools/shop-server/DemoViews.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoShopper.h"

DemoViews::DemoViews(const std::filesystem::path& fixtures, std::int64_t demoMember) {
    const base::Json seeded = demoReadJsonFile(fixtures / "product" / "product_history" / "default.json");
    std::deque<std::int64_t>& views = views_[demoMember];
    for (const auto& id : seeded.is_array() ? seeded : base::Json::array()) {
        if (views.size() < kMostKept) views.push_back(demoJsonInteger(id));
    }
}

void DemoViews::viewed(const DemoShopper& shopper, std::int64_t productId) {
    if (!shopper.isMember()) return;
    std::lock_guard lock(mutex_);
    std::deque<std::int64_t>& views = views_[shopper.id()];
    std::erase(views, productId);
    views.push_front(productId);
    if (views.size() > kMostKept) views.pop_back();
}

std::vector<std::int64_t> DemoViews::of(const DemoShopper& shopper) const {
    std::lock_guard lock(mutex_);
    const auto own = views_.find(shopper.id());
    if (!shopper.isMember() || own == views_.end()) return {};
    return {own->second.begin(), own->second.end()};
}
