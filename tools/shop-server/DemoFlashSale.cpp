#include "tools/shop-server/DemoFlashSale.h"

#include "tools/shop-server/DemoReply.h"

namespace {

using base::Json;

// A price as its text and in fen ("69", "99.5" or a number); nothing for anything else or for no price at all.
std::optional<DemoFlashSale::Sale> salePrice(const Json& item) {
    const Json* value = base::objectForKeyNotNull(item, "spike_price");
    if (!value || value->is_boolean()) return std::nullopt;
    const auto fen = demoJsonFen(*value);
    if (!fen || *fen <= 0) return std::nullopt;
    return DemoFlashSale::Sale{value->is_string() ? value->get<std::string>() : value->dump(), *fen};
}

// A field of a sale that is an id or a count; 0 when missing or of no such kind.
std::int64_t saleInteger(const Json& item, const char* key) {
    const Json* value = base::objectForKeyNotNull(item, key);
    return value ? demoJsonInteger(*value) : 0;
}

} // namespace

DemoFlashSale::DemoFlashSale(const std::filesystem::path& fixtures) {
    const Json reply = demoReadJsonFile(fixtures / "version_three" / "spike" / "list.json");
    const Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
    const Json* items = data && data->is_object() ? base::objectForKeyNotNull(*data, "spike") : nullptr;
    if (!items || !items->is_array()) return;
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        const std::int64_t productId = saleInteger(item, "product_id");
        const auto price = salePrice(item);
        // Started (any value but 0) and with units left.
        const bool started = saleInteger(item, "is_start") != 0;
        const bool left = saleInteger(item, "surplus_count") > 0;
        if (productId > 0 && price && started && left) running_.emplace(productId, *price);
    }
}

const DemoFlashSale::Sale* DemoFlashSale::running(std::int64_t productId) const {
    const auto found = running_.find(productId);
    return found == running_.end() ? nullptr : &found->second;
}

base::Json DemoFlashSale::detailWithSale(std::int64_t productId, base::Json detail) const {
    const Sale* sale = running(productId);
    if (!sale || !detail.is_object()) return detail;
    detail["activity_id"] = kActivityId;
    detail["discount"] = {{"discount_desc", kActivityName}, {"discount_price", sale->price}};
    return detail;
}

std::optional<base::Json> DemoFlashSale::buyNowPrice(std::int64_t productId) const {
    const Sale* sale = running(productId);
    if (!sale) return std::nullopt;
    return Json{{"can_enjoy", 1}, {"discount_price", sale->price}};
}
