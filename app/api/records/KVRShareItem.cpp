/*
 * Fills one product of a share from a reply and moves it to and from the keyed archive. The
 * archive uses the same keys as the reply, and the two archive methods have to agree on key and
 * type for each field.
 */
#include "app/api/records/KVRShareItem.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRShareItem> KVRShareItem::shareItemWithDict(const base::Json& dict) {
    auto item = std::make_shared<KVRShareItem>();
    if (!dict.is_object()) {
        return item;
    }
    item->shareItemID = api::readInteger(dict, "share_item_id");
    item->shareID = api::readInteger(dict, "share_id");
    item->productID = api::readInteger(dict, "product_id");
    // Stays unset when absent, unlike the numbers, which fall back to 0.
    item->size = api::readText(dict, "size");
    item->colorID = api::readInteger(dict, "color_id");
    item->vote = api::readInteger(dict, "vote");
    return item;
}

void KVRShareItem::encode(base::Coder& coder) const {
    coder.encodeInt64("share_item_id", shareItemID);
    coder.encodeInt64("share_id", shareID);
    coder.encodeInt64("product_id", productID);
    // An unset size writes no key, which decode turns back into an unset size.
    api::encodeText(coder, "size", size);
    coder.encodeInt64("color_id", colorID);
    coder.encodeInt64("vote", vote);
}

void KVRShareItem::decode(const base::Coder& coder) {
    shareItemID = coder.decodeInt64("share_item_id");
    shareID = coder.decodeInt64("share_id");
    productID = coder.decodeInt64("product_id");
    size = api::decodeText(coder, "size");
    colorID = coder.decodeInt64("color_id");
    vote = coder.decodeInt64("vote");
}
