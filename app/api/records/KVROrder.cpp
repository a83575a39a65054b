/*
 * Builds an order from a server dictionary and carries it in and out of a keyed archive.
 * orderWithDict fills a fresh record through the api::read helpers and passes KVROrderItem's
 * factory along for the lines. encode and decode use the same key names as the reply, so a field
 * added to one of the three methods needs the same key in the others to survive a round trip. The
 * count is a double in the record but a whole number in the archive, which is why it alone is
 * converted on both ways.
 */
#include "app/api/records/KVROrder.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

namespace {
// The archive keeps the count as a whole number: cut toward zero, saturating instead of overflowing.
std::int64_t archivedCount(double count) {
    // NaN compares false with everything, so it would slip past both limit tests below and reach
    // the cast, which is undefined for it.
    if (std::isnan(count)) return 0;
    // A double cannot hold 2^63 - 1 exactly, so this literal rounds up to 2^63, one more than the
    // largest int64.
    constexpr double kLimit = 9223372036854775807.0;
    // The test includes equality because 2^63 itself no longer fits. The next smaller double, 2^63
    // - 1024, does fit and goes on to the cast.
    if (count >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (count <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    // Only values strictly between the limits get here, so the cast is defined: 2.7 gives 2 and
    // -2.7 gives -2.
    return static_cast<std::int64_t>(count);
}
} // namespace

std::shared_ptr<KVROrder> KVROrder::orderWithDict(const base::Json& dict) {
    auto order = std::make_shared<KVROrder>();
    if (!dict.is_object()) {
        return order;
    }
    order->orderId = api::readInteger(dict, "order_id");
    order->orderNo = api::readText(dict, "order_no");
    order->access_token = api::readText(dict, "access_token");
    order->totalPrice = api::readText(dict, "total_price");
    // Read as an integer and then widened, so a count from the reply has no fraction. Whole
    // numbers are exact in a double up to 2^53.
    order->totalCount = static_cast<double>(api::readInteger(dict, "total_count"));
    order->deliveryFee = api::readDouble(dict, "total_delivery_fee");
    order->status = api::readInteger(dict, "status");
    order->createTime = api::readText(dict, "create_time");
    order->payTime = api::readText(dict, "pay_time");
    order->merchantId = api::readInteger(dict, "merchant_id");
    order->merchantName = api::readText(dict, "merchant_name");
    order->parentId = api::readInteger(dict, "parent_id");
    order->transactionId = api::readText(dict, "transaction_id");
    order->payType = api::readText(dict, "pay_type");
    order->addressId = api::readText(dict, "address_id");
    order->comment = api::readText(dict, "comment");
    order->deliveryTypeId = api::readText(dict, "delivery_type_id");
    order->orderItems = api::readList(dict, "items", &KVROrderItem::orderItemWithDict);
    order->nu = api::readText(dict, "nu");
    order->com = api::readText(dict, "com");
    order->merchantIMId = api::readText(dict, "merchant_im_id");
    return order;
}

void KVROrder::encode(base::Coder& coder) const {
    coder.encodeInt64("order_id", orderId);
    api::encodeText(coder, "order_no", orderNo);
    api::encodeText(coder, "access_token", access_token);
    api::encodeText(coder, "total_price", totalPrice);
    // A fraction set on the record after reading is lost here: 2.5 is archived as 2 and comes back
    // as 2.0.
    coder.encodeInt64("total_count", archivedCount(totalCount));
    coder.encodeDouble("total_delivery_fee", deliveryFee);
    coder.encodeInt64("status", status);
    api::encodeText(coder, "create_time", createTime);
    api::encodeText(coder, "pay_time", payTime);
    coder.encodeInt64("merchant_id", merchantId);
    api::encodeText(coder, "merchant_name", merchantName);
    coder.encodeInt64("parent_id", parentId);
    api::encodeText(coder, "transaction_id", transactionId);
    api::encodeText(coder, "pay_type", payType);
    api::encodeText(coder, "address_id", addressId);
    api::encodeText(coder, "comment", comment);
    api::encodeText(coder, "delivery_type_id", deliveryTypeId);
    api::encodeList(coder, "items", orderItems);
    api::encodeText(coder, "nu", nu);
    api::encodeText(coder, "com", com);
    api::encodeText(coder, "merchant_im_id", merchantIMId);
}

// Assigns every field of the record, so nothing of an earlier content is left when an order is
// decoded into a used object.
void KVROrder::decode(const base::Coder& coder) {
    orderId = coder.decodeInt64("order_id");
    orderNo = api::decodeText(coder, "order_no");
    access_token = api::decodeText(coder, "access_token");
    totalPrice = api::decodeText(coder, "total_price");
    totalCount = static_cast<double>(coder.decodeInt64("total_count"));
    deliveryFee = coder.decodeDouble("total_delivery_fee");
    status = coder.decodeInt64("status");
    createTime = api::decodeText(coder, "create_time");
    payTime = api::decodeText(coder, "pay_time");
    merchantId = coder.decodeInt64("merchant_id");
    merchantName = api::decodeText(coder, "merchant_name");
    parentId = coder.decodeInt64("parent_id");
    transactionId = api::decodeText(coder, "transaction_id");
    payType = api::decodeText(coder, "pay_type");
    addressId = api::decodeText(coder, "address_id");
    comment = api::decodeText(coder, "comment");
    deliveryTypeId = api::decodeText(coder, "delivery_type_id");
    // The element type has to be spelled out, since neither argument tells decodeList which record
    // class to build.
    orderItems = api::decodeList<KVROrderItem>(coder, "items");
    nu = api::decodeText(coder, "nu");
    com = api::decodeText(coder, "com");
    merchantIMId = api::decodeText(coder, "merchant_im_id");
}
