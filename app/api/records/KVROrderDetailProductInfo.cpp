/*
 * Reads one product dictionary of an order detail into a record of optional texts, each under a
 * key equal to its field name.
 */
#include "app/api/records/KVROrderDetailProductInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVROrderDetailProductInfo> KVROrderDetailProductInfo::orderDetailProductInfoWithDictionary(const base::Json& dict) {
    auto product = std::make_shared<KVROrderDetailProductInfo>();
    // The caller gets a record even for a non-object, with all six texts absent, so the pointer
    // alone does not tell bad input.
    if (!dict.is_object()) {
        return product;
    }
    product->glass_lenss = api::readText(dict, "glass_lenss");
    product->glass_price = api::readText(dict, "glass_price");
    product->lens_thumb_url = api::readText(dict, "lens_thumb_url");
    product->product_image_url = api::readText(dict, "product_image_url");
    product->product_name = api::readText(dict, "product_name");
    product->product_price = api::readText(dict, "product_price");
    return product;
}
