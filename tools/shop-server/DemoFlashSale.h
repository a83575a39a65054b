#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

// The demo shop's flash sales, as the flash-sale list of the fixtures ("version_three/spike/list.json") shows them.
// A sale that has started and still has units left is the activity of its product, the way a real shop prices it
// everywhere at once: the product's detail carries it ("activity_id" and the sale price as "discount"), the buy-now
// price call offers the sale price, a cart line of the product and an order of it sell at it. A sale that has not
// started, or is sold out, changes nothing. Read once; const afterwards, so the server's threads share it.
class DemoFlashSale {
public:
    // The activity of a flash sale, as the cart lines of the shop name it.
    static constexpr std::int64_t kActivityId = 7;
    static constexpr const char* kActivityName = "限时秒杀";
    static constexpr const char* kActivityTag = "秒杀";

    struct Sale {
        std::string price; // decimal text, as the list shows it
        std::int64_t priceFen = 0;
    };

    // Reads the list below `fixtures`; a missing or broken file gives no sales.
    explicit DemoFlashSale(const std::filesystem::path& fixtures);

    // The sale of the product while it runs; nothing when the product has none running.
    const Sale* running(std::int64_t productId) const;
    // The running sales by product id.
    const std::map<std::int64_t, Sale>& runningSales() const { return running_; }

    // The detail ("data" of "product/detail_new") with the running sale of its product as its activity; unchanged
    // for a product without one.
    base::Json detailWithSale(std::int64_t productId, base::Json detail) const;
    // The buy-now price ("data" of "version_three/discount_price") of a product on a running sale.
    std::optional<base::Json> buyNowPrice(std::int64_t productId) const;

private:
    std::map<std::int64_t, Sale> running_;
};
