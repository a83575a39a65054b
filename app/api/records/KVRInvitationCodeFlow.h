#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The traffic that entering a friend's invitation code gives.
class KVRInvitationCodeFlow {
public:
    static std::shared_ptr<KVRInvitationCodeFlow> invitationCodeFlowWithDictionary(const base::Json& dict);

    std::int64_t flow = 0; // in M
};
