/*
 * Builds the merchant-grouped cart from either reply shape, using the same KVRCartItemsInfo reader
 * for the groups, so code that walks cart_items need not know which shape arrived.
 */
#include "app/api/records/KVRCartInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRCartInfo> KVRCartInfo::CartInfoWithDictionary(const base::Json& dict) {
    auto cart = std::make_shared<KVRCartInfo>();
    if (!dict.is_object()) {
        return cart;
    }
    cart->delivery_fee = api::readText(dict, "delivery_fee");
    cart->total_count = api::readText(dict, "total_count");
    cart->total_price = api::readText(dict, "total_price");
    cart->cart_items = api::readList(dict, "cart_items", &KVRCartItemsInfo::CartItemsInfoWithDictionary);
    return cart;
}

std::shared_ptr<KVRCartInfo> KVRCartInfo::CartInfoWithArray(const base::Json& array) {
    auto cart = std::make_shared<KVRCartInfo>();
    // Only a value of another kind skips this assignment and leaves the list missing; the totals
    // stay missing either way.
    if (array.is_array()) {
        cart->cart_items = api::readElements(array, &KVRCartItemsInfo::CartItemsInfoWithDictionary);
    }
    return cart;
}
