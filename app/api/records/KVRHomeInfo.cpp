/*
 * Copies a product tile from a reply whose keys partly carry a "product_" prefix: name, material,
 * price and sales do, while "glass_lenss" and "inventory" do not. A reply that is not an object
 * gives a tile with no texts.
 */
#include "app/api/records/KVRHomeInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRHomeInfo> KVRHomeInfo::homeInfoWithDictionary(const base::Json& dict) {
    auto tile = std::make_shared<KVRHomeInfo>();
    if (!dict.is_object()) {
        return tile;
    }
    tile->productId = api::readText(dict, "product_id");
    tile->image = api::readText(dict, "image_url");
    tile->title = api::readText(dict, "product_name");
    tile->material = api::readText(dict, "product_material");
    tile->glasslenss = api::readText(dict, "glass_lenss");
    tile->price = api::readText(dict, "product_price");
    tile->sales = api::readText(dict, "product_sales");
    tile->inventory = api::readText(dict, "inventory");
    return tile;
}
