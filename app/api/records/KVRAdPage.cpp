/*
 * Turns an advertisement reply into a record of raw JSON values; a reply that is not an object
 * leaves both pointers null.
 */
#include "app/api/records/KVRAdPage.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRAdPage> KVRAdPage::adPageWithDict(const base::Json& dict) {
    auto page = std::make_shared<KVRAdPage>();
    if (!dict.is_object()) {
        return page;
    }
    page->hasAd = api::readJson(dict, "has_ad");
    page->imageUrl = api::readJson(dict, "image_url");
    return page;
}
