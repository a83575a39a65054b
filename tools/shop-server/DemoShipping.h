#pragma once

#include <cstdint>
#include <optional>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoStoreShared.h"

// How the demo shop's paid orders move on by its clock, as a real shop's do: the warehouse ships an order a while
// after it was paid (or placed, when its voucher paid it all) with a carrier and a waybill of its own, the parcel
// passes its steps from the warehouse in Shanghai to the order's city, and it is signed for a while later, which
// makes the order received. The state an order is in is the one every reply shows (the order list, its detail, the
// counts, the lists of orders on their way and to review, the parcel), because every reply brings the orders up to the
// clock first (`advance`). The seed orders keep the states they were recorded in, their parcels the timeline they
// were recorded with.
class DemoShipping {
public:
    // How long after its payment an order is shipped, and how long after that its parcel is delivered.
    struct Delays {
        std::int64_t toShipMilliseconds = 0;
        std::int64_t toDeliverMilliseconds = 0;
        bool operator==(const Delays&) const = default;
    };
    // What the shop takes without being told otherwise: shipped ten minutes after payment, delivered fifty minutes
    // later.
    static constexpr Delays kDefaultDelays = {10LL * 60 * 1000, 50LL * 60 * 1000};
    // The longest delay the shop takes: thirty days.
    static constexpr std::int64_t kLongestDelayMilliseconds = 30LL * 24 * 3600 * 1000;

    // The tables this unit keeps: when each order the shop shipped in the run left, and when its parcel is delivered.
    static constexpr const char* kTables = R"(
CREATE TABLE shipments (order_id INTEGER PRIMARY KEY, shipped_at INTEGER NOT NULL, delivered_at INTEGER NOT NULL);
CREATE INDEX orders_by_state ON orders (status);
)";

    explicit DemoShipping(DemoStoreShared& shared);

    // The delays from now on (an order already shipped keeps its moments). Takes the lock.
    void setDelays(Delays delays);
    // The delays as "<ship>,<deliver>" in whole seconds ("600,3000"), each from 0 to kLongestDelayMilliseconds;
    // nothing for any other text.
    static std::optional<Delays> readDelays(const std::string& text);

    // --- With the store's lock held.
    // Ships every order paid long enough ago and delivers every shipped parcel whose moment has come.
    void advance();
    // The steps of an order's parcel up to `now`, newest first ({"info", "time"}); empty before it is shipped.
    // `newestAt`, when given, is set to the moment (milliseconds) of the newest step.
    base::Json parcelSteps(const base::Json& order, std::int64_t now, std::int64_t* newestAt = nullptr);

private:
    // When an order's parcel left the warehouse and when it is (or was) delivered.
    struct Journey {
        std::int64_t shippedAt = 0;
        std::int64_t deliveredAt = 0;
    };
    Journey journeyOf(const base::Json& order);

    DemoStoreShared& shared_;
    Delays delays_ = kDefaultDelays;
};
