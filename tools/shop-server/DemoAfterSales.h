#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

class DemoShopper;
class DemoStore;

// The demo shop's after-sales service for one run. The paid orders ("order/paiedList") are the store's orders in
// states 10 to 30, each line marked once an application names it; the applications ("afterSales/list", newest
// first) start from the fixture "afterSales/list.json" (one in each state, each naming the member's received order
// line it is for by "order_item_id", with its progress steps: "submitted", "approved", "returned" with the return
// parcel's carrier and waybill, or a text of its own) and grow with those filed this run ("afterSales/allpy": a
// received order's line, once, with a description and up to three photos), which the shop approves at once (state
// 10, waiting for the goods). An application's order, product and pictures are its line's in the store; its service
// number tells the day it was filed, as the shop numbers them, and the seed's moments are as old at every start as
// when it was recorded. A return waybill ("afterSales/addLogistics_no": a known carrier code and 5 to 20 letters and
// digits) moves an application waiting for the goods to state 20 and adds a step; "afterSales/after_sales_detail"
// gives an application's steps, oldest first. Orders and applications are the requesting shopper's own
// (DemoOwnerCheck; the seeded ones the member's); another shopper's service number is answered as an unknown one.
class DemoAfterSales {
public:
    static constexpr int kRefused = 1001;
    static constexpr int kAwaitingReturn = 10;
    static constexpr int kReturning = 20;
    // Where an application keeps its shopper's user id; never shown.
    static constexpr const char* kOwnerKey = "owner_user_id";
    // Where the goods of a return go.
    static constexpr const char* kReturnAddress = "上海市浦东新区张江路88号 Kelvora售后中心";

    // The number of the `serial`-th application, filed at `filedAt` (milliseconds): "SH", the local day
    // ("yyyyMMdd") and 5 digits of the serial.
    static std::string serviceNumber(std::int64_t filedAt, std::int64_t serial);

    DemoAfterSales(testing::ShopServer& server, DemoStore& store, const std::filesystem::path& fixtures);
    void install();

private:
    testing::ShopServer::Reply paidOrders(const DemoShopper& shopper);
    testing::ShopServer::Reply applications(const DemoShopper& shopper);
    testing::ShopServer::Reply apply(const testing::RecordedRequest& request, const DemoShopper& shopper);
    testing::ShopServer::Reply steps(const testing::RecordedRequest& request, const DemoShopper& shopper);
    testing::ShopServer::Reply addWaybill(const testing::RecordedRequest& request, const DemoShopper& shopper);
    // The application with this service number when it is the shopper's (user id), or nullptr.
    base::Json* application(const std::string& serviceNo, std::int64_t owner);
    bool lineApplied(std::int64_t orderItemId) const;

    testing::ShopServer& server_;
    DemoStore& store_;
    std::mutex mutex_;
    base::Json applications_ = base::Json::array();
    std::int64_t nextService_ = 1;
};
