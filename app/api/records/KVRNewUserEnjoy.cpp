/*
 * Builds the offer and its products through KVRNewUserEnjoyProduct::productWithDict.
 */
#include "app/api/records/KVRNewUserEnjoy.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRNewUserEnjoy> KVRNewUserEnjoy::enjoyWithDict(const base::Json& dict) {
    auto enjoy = std::make_shared<KVRNewUserEnjoy>();
    if (!dict.is_object()) {
        // The optional starts without a value, so emplace is needed to put an empty list in it.
        enjoy->products.emplace();
        return enjoy;
    }
    enjoy->shareUrl = api::readText(dict, "share_url");
    enjoy->products = api::readList(dict, "products", &KVRNewUserEnjoyProduct::productWithDict);
    return enjoy;
}
