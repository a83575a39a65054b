/*
 * Reads one offer product, the element that KVRNewUserEnjoy lists. Unlike the tiles in
 * KVRHomeInfo, its price is a number.
 */
#include "app/api/records/KVRNewUserEnjoyProduct.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRNewUserEnjoyProduct> KVRNewUserEnjoyProduct::productWithDict(const base::Json& dict) {
    auto product = std::make_shared<KVRNewUserEnjoyProduct>();
    if (!dict.is_object()) {
        return product;
    }
    product->productID = api::readInteger(dict, "product_id");
    product->productName = api::readText(dict, "product_name");
    // A double cannot hold every decimal price exactly, 19.9 for example, so round when showing or
    // comparing it.
    product->productPrice = api::readDouble(dict, "product_price");
    product->productTag = api::readText(dict, "product_tag");
    product->productDesc = api::readText(dict, "product_desc");
    product->ImageUrl = api::readText(dict, "image_url");
    return product;
}
