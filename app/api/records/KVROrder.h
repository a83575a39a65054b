#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"
#include "app/api/records/KVROrderItem.h"

// One order of the order lists with its lines. The order screens keep the last list in a keyed archive.
// A reply that is not a dictionary gives an order without a line list; otherwise the list is never missing.
class KVROrder : public base::Codable {
public:
    static std::shared_ptr<KVROrder> orderWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::int64_t orderId = 0;
    std::optional<std::string> orderNo;
    std::optional<std::string> access_token;
    std::optional<std::string> totalPrice;
    double totalCount = 0.0;
    double deliveryFee = 0.0;
    std::int64_t status = 0; // order state code
    std::optional<std::string> createTime; // time stamp in milliseconds
    std::optional<std::string> payTime;
    std::int64_t merchantId = 0;
    std::optional<std::string> merchantName;
    std::int64_t parentId = 0;
    std::optional<std::string> transactionId;
    std::optional<std::string> payType;
    std::optional<std::string> addressId;
    std::optional<std::string> comment; // buyer's remark
    std::optional<std::string> deliveryTypeId;
    std::optional<std::vector<std::shared_ptr<KVROrderItem>>> orderItems;
    std::optional<std::string> nu; // waybill number
    std::optional<std::string> com; // courier company code
    std::optional<std::string> merchantIMId; // the merchant's chat account
};
