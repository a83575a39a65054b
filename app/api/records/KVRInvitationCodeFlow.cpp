/*
 * Reads one whole number from the reply; with a reply that is not an object the amount stays 0,
 * not missing.
 */
#include "app/api/records/KVRInvitationCodeFlow.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRInvitationCodeFlow> KVRInvitationCodeFlow::invitationCodeFlowWithDictionary(const base::Json& dict) {
    auto record = std::make_shared<KVRInvitationCodeFlow>();
    if (!dict.is_object()) {
        return record;
    }
    record->flow = api::readInteger(dict, "flow");
    return record;
}
