/*
 * Declares a flat message record in which integers default to 0 and texts to no value, so an
 * absent text can be told from an empty one while an absent number cannot be told from 0.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One message of the message centre's logistics list.
class KVRLogisticMessage {
public:
    static std::shared_ptr<KVRLogisticMessage> logisticMessageWithDict(const base::Json& dict);

    std::int64_t messageID = 0;
    std::int64_t type = 0;
    std::int64_t fromUserID = 0;
    std::optional<std::string> fromUserName;
    std::optional<std::string> fromUserAvatar; // picture URL
    std::int64_t toUserID = 0;
    std::optional<std::string> title;
    std::optional<std::string> content;
    std::int64_t objectID = 0;
    std::optional<std::string> detailUrl;
    std::optional<std::string> createTime; // shown unchanged
    std::optional<std::string> readTime;
    std::int64_t status = 0;
};
