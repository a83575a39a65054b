/*
 * Carries a share between three forms: the reply dictionary, the record in memory and the keyed
 * archive. shareWithDict fills the record from the reply and hands the products to KVRShareItem,
 * while encode and decode repeat one set of archive keys and must be changed together. The row
 * height is in the archive but is not read from a reply.
 */
#include "app/api/records/KVRShare.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "platform/base/DateFormatter.h"

namespace {
// The server sends milliseconds since 1970; the share shows local time, fraction of a second dropped.
std::string shareDateText(double milliseconds) {
    // Dividing by 1000.0 keeps the fraction for the formatter to drop: 1500 ms becomes 1.5 s,
    // shown as second 01.
    return base::formatDate(milliseconds / 1000.0, "yyyy-MM-dd HH:mm:ss");
}
} // namespace

std::shared_ptr<KVRShare> KVRShare::shareWithDict(const base::Json& dict) {
    auto share = std::make_shared<KVRShare>();
    if (!dict.is_object()) {
        return share;
    }
    share->sharedID = api::readInteger(dict, "share_id");
    share->sceneAreaId = api::readText(dict, "scene_area_id");
    share->type = api::readInteger(dict, "type");
    share->thumbNail = api::readText(dict, "thumbnail");
    share->image = api::readText(dict, "image");
    share->title = api::readText(dict, "title");
    share->contentDescription = api::readText(dict, "description");
    share->url = api::readText(dict, "url");
    share->access_token = api::readText(dict, "access_token");
    share->createTime = shareDateText(api::readDouble(dict, "create_time"));
    share->items = api::readList(dict, "items", &KVRShareItem::shareItemWithDict);
    return share;
}

void KVRShare::encode(base::Coder& coder) const {
    coder.encodeInt64("share_id", sharedID);
    coder.encodeInt64("type", type);
    api::encodeText(coder, "thumbnail", thumbNail);
    api::encodeText(coder, "image", image);
    api::encodeText(coder, "title", title);
    api::encodeText(coder, "description", contentDescription);
    api::encodeText(coder, "url", url);
    api::encodeText(coder, "access_token", access_token);
    api::encodeList(coder, "items", items);
    api::encodeText(coder, "create_time", createTime);
    // Narrowed to float, so a height of 44.1 comes back slightly different, while 44.5 survives
    // exactly.
    coder.encodeFloat("height", static_cast<float>(height));
}

// Overwrites the archived members in place; sceneAreaId keeps whatever value the object already
// has.
void KVRShare::decode(const base::Coder& coder) {
    sharedID = coder.decodeInt64("share_id");
    type = coder.decodeInt64("type");
    thumbNail = api::decodeText(coder, "thumbnail");
    image = api::decodeText(coder, "image");
    title = api::decodeText(coder, "title");
    contentDescription = api::decodeText(coder, "description");
    url = api::decodeText(coder, "url");
    access_token = api::decodeText(coder, "access_token");
    items = api::decodeList<KVRShareItem>(coder, "items");
    createTime = api::decodeText(coder, "create_time");
    height = coder.decodeFloat("height");
}
