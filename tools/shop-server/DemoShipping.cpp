#include "tools/shop-server/DemoShipping.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSecret.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoStoreValues.h"

namespace {

using base::Json;
using namespace demostore;

constexpr std::int64_t kHour = 3600 * 1000;
// The seed orders' parcels were collected two hours after payment and signed for nine hours after it.
constexpr std::int64_t kSeedCollectedAfter = 2 * kHour;
constexpr std::int64_t kSeedDeliveredAfter = 9 * kHour;

// The carriers the warehouse hands parcels to, in turn, with the letters their waybill numbers start with.
struct Courier {
    const char* code;
    const char* prefix;
};
constexpr std::array<Courier, 4> kCouriers = {{{"shunfeng", "SF"}, {"zhongtong", "ZT"}, {"yuantong", "YT"}, {"yunda", ""}}};

// Thirteen decimal digits from the shop's secure source.
std::string waybillDigits() {
    std::uint64_t drawn = 0;
    for (const unsigned char byte : demoSecretBytes(8)) drawn = drawn << 8 | byte;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%013llu", static_cast<unsigned long long>(drawn % 10'000'000'000'000ULL));
    return digits;
}

// A delay in whole seconds, as the shop's option writes it.
constexpr DemoInput::Number kDelaySeconds = {"延时", 0, DemoShipping::kLongestDelayMilliseconds / 1000};

// The moment an order went to the warehouse: when it was paid, or placed when its voucher paid it all.
std::int64_t readyAt(const Json& order) {
    const auto paid = order.find("pay_time");
    return paid != order.end() && paid->is_number_integer() ? paid->get<std::int64_t>()
                                                           : columnInteger(order, "create_time");
}

} // namespace

DemoShipping::DemoShipping(DemoStoreShared& shared) : shared_(shared) {}

void DemoShipping::setDelays(Delays delays) {
    std::lock_guard lock(shared_.mutex);
    delays_ = delays;
}

std::optional<DemoShipping::Delays> DemoShipping::readDelays(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto ship = DemoInput::number(std::string_view(text).substr(0, comma), kDelaySeconds);
    const auto deliver = DemoInput::number(std::string_view(text).substr(comma + 1), kDelaySeconds);
    if (!ship || !deliver) return std::nullopt;
    return Delays{*ship * 1000, *deliver * 1000};
}

void DemoShipping::advance() {
    const std::int64_t now = shared_.now();
    for (const auto& order :
         shared_.db.query("SELECT order_id, create_time, pay_time FROM orders WHERE status = ?", {DemoStore::kAwaitingShipment})) {
        // Shipped at the moment it was due, however late the shop looks.
        const std::int64_t shippedAt = readyAt(order) + delays_.toShipMilliseconds;
        if (shippedAt > now) continue;
        const std::int64_t orderId = columnInteger(order, "order_id");
        const Courier& courier = kCouriers[static_cast<std::size_t>(orderId) % kCouriers.size()];
        // Thirteen digits nobody can guess from another parcel's (anyone with a waybill sees its parcel's steps, as
        // on a courier's page), drawn again in the rare case another parcel has them.
        std::string waybill;
        do {
            waybill = courier.prefix + waybillDigits();
        } while (!shared_.db.query("SELECT 1 FROM orders WHERE nu = ?", {waybill}).empty());
        shared_.db.execute("UPDATE orders SET status = ?, com = ?, nu = ? WHERE order_id = ?",
                           {DemoStore::kAwaitingReceipt, courier.code, waybill, orderId});
        shared_.db.execute("INSERT OR REPLACE INTO shipments VALUES (?, ?, ?)",
                           {orderId, shippedAt, shippedAt + delays_.toDeliverMilliseconds});
    }
    // A parcel signed for is a received order.
    shared_.db.execute("UPDATE orders SET status = ? WHERE status = ? AND order_id IN (SELECT order_id FROM shipments "
                       "WHERE delivered_at <= ?)",
                       {DemoStore::kReceived, DemoStore::kAwaitingReceipt, now});
}

DemoShipping::Journey DemoShipping::journeyOf(const Json& order) {
    const auto shipped =
        shared_.db.query("SELECT * FROM shipments WHERE order_id = ?", {columnInteger(order, "order_id")});
    if (!shipped.empty()) {
        return {columnInteger(shipped.front(), "shipped_at"), columnInteger(shipped.front(), "delivered_at")};
    }
    const std::int64_t ready = readyAt(order);
    return {ready + kSeedCollectedAfter, ready + kSeedDeliveredAfter};
}

Json DemoShipping::parcelSteps(const Json& order, std::int64_t now, std::int64_t* newestAt) {
    Json entries = Json::array();
    const std::int64_t status = columnInteger(order, "status");
    if (status != DemoStore::kAwaitingReceipt && status != DemoStore::kReceived) return entries;
    // From the shop's warehouse in Shanghai to the city and district of the order's address; a step shows once its
    // moment has come, and a received order's parcel was signed for.
    const Journey journey = journeyOf(order);
    const std::string city = columnText(order, "city_name").empty() ? "上海市" : columnText(order, "city_name");
    const std::string district = columnText(order, "district_name");
    const std::string shortCity = city.ends_with("市") ? city.substr(0, city.size() - std::string("市").size()) : city;
    struct Step {
        int sevenths; // of the way from collection to delivery
        std::string info;
    };
    std::vector<Step> steps = {{0, "【上海市】Kelvora仓库已揽收"},
                               {1, "【上海市】快件已到达上海转运中心"},
                               {3, "【上海市】快件已从上海转运中心发出"},
                               {5, "【" + city + "】快件已到达" + shortCity + district + "营业部"},
                               {6, "【" + city + "】快递员正在派件，请保持电话畅通"}};
    if (status == DemoStore::kReceived) steps.push_back({7, "【" + city + "】快件已签收，感谢使用Kelvora"});
    const std::int64_t way = journey.deliveredAt - journey.shippedAt;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const std::int64_t at = journey.shippedAt + way * step->sevenths / 7;
        if (at > now) continue;
        entries.push_back({{"info", step->info}, {"time", demoLocalTime(at, "%Y-%m-%d %H:%M:%S")}});
        if (newestAt && entries.size() == 1) *newestAt = at;
    }
    return entries;
}
