#include "tools/shop-server/DemoFlashSale.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using base::Json;

// An id or count given as an integer number or a text of digits.
std::optional<std::int64_t> saleInteger(const Json& item, const char* key) {
    const Json* value = base::objectForKeyNotNull(item, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos) {
            return std::stoll(text);
        }
    }
    return std::nullopt;
}

// A price as its decimal text and in fen ("69", "99.5" or a number); nothing for anything else.
std::optional<DemoFlashSale::Sale> salePrice(const Json& item) {
    const Json* value = base::objectForKeyNotNull(item, "spike_price");
    if (!value) return std::nullopt;
    if (value->is_number() && !value->is_boolean()) {
        const double yuan = value->get<double>();
        if (!(yuan > 0) || yuan > 1e9) return std::nullopt;
        return DemoFlashSale::Sale{value->dump(), static_cast<std::int64_t>(std::llround(yuan * 100))};
    }
    if (!value->is_string()) return std::nullopt;
    const std::string text = value->get<std::string>();
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || whole.size() > 9 || whole.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (fraction.size() > 2 || fraction.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (dot != std::string::npos && fraction.empty()) return std::nullopt;
    const std::int64_t fen = std::stoll(whole) * 100 + (fraction.empty() ? 0 : std::stoll((fraction + "0").substr(0, 2)));
    if (fen <= 0) return std::nullopt;
    return DemoFlashSale::Sale{text, fen};
}

} // namespace

DemoFlashSale::DemoFlashSale(const std::filesystem::path& fixtures) {
    std::ifstream in(fixtures / "version_three" / "spike" / "list.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const Json reply = in ? base::parseJson(text.str()).value_or(Json()) : Json();
    const Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
    const Json* items = data && data->is_object() ? base::objectForKeyNotNull(*data, "spike") : nullptr;
    if (!items || !items->is_array()) return;
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        const auto productId = saleInteger(item, "product_id");
        const auto price = salePrice(item);
        // Started (any value but 0) and with units left.
        const bool started = saleInteger(item, "is_start").value_or(0) != 0;
        const bool left = saleInteger(item, "surplus_count").value_or(0) > 0;
        if (productId && price && started && left) running_.emplace(*productId, *price);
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
