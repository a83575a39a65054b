/*
 * Reads an upload reply and archives it. The reply and the archive use the same three keys, but
 * through different helpers.
 */
#include "app/api/records/KVRImage.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRImage> KVRImage::imageWithDict(const base::Json& dict) {
    auto image = std::make_shared<KVRImage>();
    if (!dict.is_object()) {
        return image;
    }
    image->name = api::readText(dict, "name");
    image->thumb = api::readText(dict, "thumb");
    image->url = api::readText(dict, "url");
    return image;
}

void KVRImage::encode(base::Coder& coder) const {
    api::encodeText(coder, "name", name);
    api::encodeText(coder, "thumb", thumb);
    api::encodeText(coder, "url", url);
}

// Replaces all three fields, so nothing held before survives; the keys must match those in encode,
// or a stored text is not found again.
void KVRImage::decode(const base::Coder& coder) {
    name = api::decodeText(coder, "name");
    thumb = api::decodeText(coder, "thumb");
    url = api::decodeText(coder, "url");
}
