#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The result of entering an invitation code: the user's own code and a link for sharing it.
class KVRInvitationCodeGetFlow {
public:
    static std::shared_ptr<KVRInvitationCodeGetFlow> invitationCodeGetFlowWithDictionary(const base::Json& dict);

    std::optional<std::string> invitationCode;
    std::optional<std::string> shareUrl;
};
