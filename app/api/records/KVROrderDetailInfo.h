#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The detail of one order as the order-detail screen shows it.
class KVROrderDetailInfo {
public:
    static std::shared_ptr<KVROrderDetailInfo> orderDetailInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> address_detail; // street address
    std::optional<std::string> coupon_price;
    std::optional<std::string> create_order_time; // time stamp in milliseconds
    std::optional<std::string> delivery_fee;
    std::optional<std::string> delivery_type;
    std::optional<std::string> order_no;
    std::optional<std::string> order_statu; // order state code; the wire key has no final s
    std::optional<std::string> pay_type;
    std::optional<std::string> pcd; // province, city and district in one text
    std::optional<std::string> total_price;
    std::optional<std::string> user_name; // recipient
    std::optional<std::string> user_phone;
    std::optional<std::string> scanner_address; // latest parcel scan
    std::optional<std::string> scanner_time; // time stamp in milliseconds of that scan
    std::shared_ptr<const base::Json> products; // the server's product dictionaries (KVROrderDetailProductInfo layout)
};
