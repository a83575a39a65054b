/*
 * Builds one order line from a dictionary and moves it through a keyed archive. orderItemWithDict
 * is the function KVROrder hands to its list reader, while encode and decode run when an order's
 * line list is archived and restored. All three use the reply's key names, so an archived line
 * mirrors the dictionary it came from.
 */
#include "app/api/records/KVROrderItem.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVROrderItem> KVROrderItem::orderItemWithDict(const base::Json& dict) {
    auto item = std::make_shared<KVROrderItem>();
    // A non-object still gives an item, with zero ids and no texts, so the returned pointer is
    // never null.
    if (!dict.is_object()) {
        return item;
    }
    item->orderItemId = api::readInteger(dict, "order_item_id");
    item->productId = api::readInteger(dict, "product_id");
    item->thumbnail = api::readText(dict, "thumbnail");
    // The field is called name but its key is "product_name" in the reply and in the archive
    // alike.
    item->name = api::readText(dict, "product_name");
    item->colorId = api::readInteger(dict, "color_id");
    item->colorName = api::readText(dict, "color_name");
    item->size = api::readText(dict, "size");
    // Prices are numbers here, unlike the text prices of KVROrderDetailProductInfo.
    item->price = api::readDouble(dict, "price");
    item->count = api::readInteger(dict, "count");
    item->eyeExamineId = api::readInteger(dict, "eye_examine_id");
    item->glassLensId = api::readInteger(dict, "glass_lens_id");
    item->glassLensName = api::readText(dict, "glass_lens_name");
    item->glassLensPrice = api::readDouble(dict, "glass_lens_price");
    item->comment_status = api::readInteger(dict, "comment_status");
    return item;
}

// Writes all fields of the line; a key changed here without decode would leave that field
// unrestored.
void KVROrderItem::encode(base::Coder& coder) const {
    coder.encodeInt64("order_item_id", orderItemId);
    coder.encodeInt64("product_id", productId);
    api::encodeText(coder, "thumbnail", thumbnail);
    api::encodeText(coder, "product_name", name);
    coder.encodeInt64("color_id", colorId);
    api::encodeText(coder, "color_name", colorName);
    api::encodeText(coder, "size", size);
    coder.encodeDouble("price", price);
    coder.encodeInt64("count", count);
    coder.encodeInt64("eye_examine_id", eyeExamineId);
    coder.encodeInt64("glass_lens_id", glassLensId);
    api::encodeText(coder, "glass_lens_name", glassLensName);
    coder.encodeDouble("glass_lens_price", glassLensPrice);
    coder.encodeInt64("comment_status", comment_status);
}

// Each read has to use the same type as its write in encode: whole numbers as int64, the two
// prices as double.
void KVROrderItem::decode(const base::Coder& coder) {
    orderItemId = coder.decodeInt64("order_item_id");
    productId = coder.decodeInt64("product_id");
    thumbnail = api::decodeText(coder, "thumbnail");
    name = api::decodeText(coder, "product_name");
    colorId = coder.decodeInt64("color_id");
    colorName = api::decodeText(coder, "color_name");
    size = api::decodeText(coder, "size");
    price = coder.decodeDouble("price");
    count = coder.decodeInt64("count");
    eyeExamineId = coder.decodeInt64("eye_examine_id");
    glassLensId = coder.decodeInt64("glass_lens_id");
    glassLensName = api::decodeText(coder, "glass_lens_name");
    glassLensPrice = coder.decodeDouble("glass_lens_price");
    comment_status = coder.decodeInt64("comment_status");
}
