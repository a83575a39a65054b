/*
 * Declares a plain record for one earning task and the factory that reads it from JSON.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One way to earn traffic in the reward wallet.
class KVRflowFunction {
public:
    static std::shared_ptr<KVRflowFunction> flowFunctionWithDictionary(const base::Json& dict);

    std::int64_t ID = 0;
    std::optional<std::string> imageUrl;
    std::optional<std::string> title;
    std::optional<std::string> name;
    std::optional<std::string> actionText; // button title
    // False also when the reply leaves the flag out, so the two cases cannot be told apart.
    bool isClick = false;
    std::int64_t type = 0;
    std::optional<std::string> shareUrl;
    std::optional<std::string> detailUrl;
};
