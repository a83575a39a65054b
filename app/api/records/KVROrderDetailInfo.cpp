/*
 * Turns the order detail reply into a record for display only, with no archive methods. Prices,
 * times and the state code stay text under keys equal to the field names, and the products stay
 * JSON.
 */
#include "app/api/records/KVROrderDetailInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVROrderDetailInfo> KVROrderDetailInfo::orderDetailInfoWithDictionary(const base::Json& dict) {
    auto detail = std::make_shared<KVROrderDetailInfo>();
    // Anything but an object gives a record with all texts absent and a null products pointer.
    if (!dict.is_object()) {
        return detail;
    }
    detail->address_detail = api::readText(dict, "address_detail");
    detail->coupon_price = api::readText(dict, "coupon_price");
    detail->create_order_time = api::readText(dict, "create_order_time");
    detail->delivery_fee = api::readText(dict, "delivery_fee");
    detail->delivery_type = api::readText(dict, "delivery_type");
    detail->order_no = api::readText(dict, "order_no");
    detail->order_statu = api::readText(dict, "order_statu");
    detail->pay_type = api::readText(dict, "pay_type");
    detail->pcd = api::readText(dict, "pcd");
    detail->total_price = api::readText(dict, "total_price");
    detail->user_name = api::readText(dict, "user_name");
    detail->user_phone = api::readText(dict, "user_phone");
    detail->scanner_address = api::readText(dict, "scanner_address");
    detail->scanner_time = api::readText(dict, "scanner_time");
    // Not converted to records here; code that wants them can pass an entry to
    // KVROrderDetailProductInfo's factory.
    detail->products = api::readJson(dict, "products");
    return detail;
}
