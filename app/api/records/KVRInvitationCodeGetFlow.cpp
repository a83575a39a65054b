/*
 * Reads the code and the share link as texts, each on its own, so callers should check both
 * optionals; a non-object reply sets neither.
 */
#include "app/api/records/KVRInvitationCodeGetFlow.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRInvitationCodeGetFlow> KVRInvitationCodeGetFlow::invitationCodeGetFlowWithDictionary(const base::Json& dict) {
    auto record = std::make_shared<KVRInvitationCodeGetFlow>();
    if (!dict.is_object()) {
        return record;
    }
    record->invitationCode = api::readText(dict, "invitation_code");
    record->shareUrl = api::readText(dict, "share_url");
    return record;
}
