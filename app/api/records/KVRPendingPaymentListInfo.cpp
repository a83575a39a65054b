/*
 * Reads one order of the pending-payment list into optional texts, with its products left as JSON.
 * Ids, price and state are text here, whereas KVROrder holds its id and state as integers.
 */
#include "app/api/records/KVRPendingPaymentListInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRPendingPaymentListInfo> KVRPendingPaymentListInfo::pendingPaymentListInfoWithDictionary(const base::Json& dict) {
    auto order = std::make_shared<KVRPendingPaymentListInfo>();
    // A non-object gives an order with no texts and a null products pointer.
    if (!dict.is_object()) {
        return order;
    }
    order->create_time = api::readText(dict, "create_time");
    order->is_shared = api::readText(dict, "is_shared");
    order->merchant_name = api::readText(dict, "merchant_name");
    order->order_id = api::readText(dict, "order_id");
    order->order_no = api::readText(dict, "order_no");
    order->order_price = api::readText(dict, "order_price");
    order->order_state = api::readText(dict, "order_state");
    order->products = api::readJson(dict, "products");
    return order;
}
