#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRNewUserEnjoyProduct.h"

// The new-user offer: its products and a share link.
class KVRNewUserEnjoy {
public:
    // Anything but a dictionary gives no link and an empty (not missing) product list.
    static std::shared_ptr<KVRNewUserEnjoy> enjoyWithDict(const base::Json& dict);

    std::optional<std::string> shareUrl;
    std::optional<std::vector<std::shared_ptr<KVRNewUserEnjoyProduct>>> products; // empty when the reply has none
};
