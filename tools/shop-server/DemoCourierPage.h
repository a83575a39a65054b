#pragma once

#include "platform/testing/ShopServer.h"

class DemoOrders;

// The courier's parcel-tracking page, which the app opens from an order on its way (我的订单 → 查看物流):
// GET kPath?type=<carrier's code>&postid=<waybill> where $KELVORA_COURIER_TRACKING_HOST points (scripts/run.sh points
// it at the demo shop). It shows the parcel of the order with that carrier and waybill: the carrier, the waybill and
// the steps, newest first, as the order's own parcel call gives them (DemoOrders). Like a courier's page it shows a
// parcel to whoever has its waybill, which the shop draws at random; a waybill the shop never handed out gets a page
// saying nothing was found (HTTP 404).
class DemoCourierPage {
public:
    static constexpr const char* kPath = "/index_all.html";

    static void install(testing::ShopServer& server, DemoOrders& orders);
};
