/*
 * Fills an order request either from a dictionary or with placeholder texts. Both factories return
 * a new shared object that the caller can go on changing. They differ in their blank state: the
 * first leaves fields without a value for a non-object, the second gives each one a text.
 */
#include "app/api/records/KVRCreateOrderNew.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRCreateOrderNew> KVRCreateOrderNew::createOrderNewWithDictionary(const base::Json& dict) {
    auto request = std::make_shared<KVRCreateOrderNew>();
    if (!dict.is_object()) {
        return request;
    }
    request->productId = api::readText(dict, "product_id");
    request->size = api::readText(dict, "size");
    request->colorId = api::readText(dict, "color_id");
    request->colorName = api::readText(dict, "color_name");
    request->count = api::readText(dict, "count");
    request->glassLensId = api::readText(dict, "glass_lens_id");
    request->optometryId = api::readText(dict, "optometry_id");
    request->promotionCode = api::readText(dict, "promotion_code");
    request->addressId = api::readText(dict, "address_id");
    request->comment = api::readText(dict, "comment");
    request->deliveryTypeId = api::readText(dict, "delivery_type_id");
    return request;
}

std::shared_ptr<KVRCreateOrderNew> KVRCreateOrderNew::init() {
    auto request = std::make_shared<KVRCreateOrderNew>();
    // The loop writes through pointers to the members, so a field added to the class must be added
    // here too, or it starts with no value instead of "0".
    for (auto* field : {&request->productId, &request->size, &request->colorId, &request->colorName,
                        &request->count, &request->glassLensId, &request->optometryId,
                        &request->promotionCode, &request->addressId, &request->comment,
                        &request->deliveryTypeId}) {
        *field = "0";
    }
    return request;
}
