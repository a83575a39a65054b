/*
 * Fills a product suggestion from a reply dictionary, leaving a field unset when its key is
 * missing or null.
 */
#include "app/api/records/KVRTipInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRTipInfo> KVRTipInfo::TipInfoWithDictionary(const base::Json& dict) {
    auto tip = std::make_shared<KVRTipInfo>();
    if (!dict.is_object()) {
        return tip;
    }
    tip->ad_word = api::readText(dict, "ad_word");
    tip->delivery_fee = api::readText(dict, "delivery_fee");
    tip->image_url = api::readText(dict, "image_url");
    tip->name = api::readText(dict, "name");
    // No arithmetic happens here: a price sent as the text "9.90" stays "9.90", trailing zero
    // included.
    tip->price = api::readText(dict, "price");
    tip->product_id = api::readText(dict, "product_id");
    tip->sales_month = api::readText(dict, "sales_month");
    return tip;
}
