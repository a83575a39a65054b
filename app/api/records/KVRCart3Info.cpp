/*
 * Reads the cart's totals as texts and its lines through KVRCart3ItemInfo. The early return for a
 * non-object leaves every field missing, so check that cart_items is present before walking it.
 */
#include "app/api/records/KVRCart3Info.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRCart3Info> KVRCart3Info::CartInfo3WithDictionary(const base::Json& dict) {
    auto cart = std::make_shared<KVRCart3Info>();
    if (!dict.is_object()) {
        return cart;
    }
    cart->delivery_fee = api::readText(dict, "delivery_fee");
    cart->total_count = api::readText(dict, "total_count");
    cart->total_price = api::readText(dict, "total_price");
    cart->total_special_price = api::readText(dict, "total_special_price");
    cart->cart_items = api::readList(dict, "cart_items", &KVRCart3ItemInfo::cart3ItemInfoWithDictionary);
    return cart;
}
