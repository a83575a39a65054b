#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The launch advertisement: whether there is one and its picture, kept exactly as the server sent them.
class KVRAdPage {
public:
    static std::shared_ptr<KVRAdPage> adPageWithDict(const base::Json& dict);

    std::shared_ptr<const base::Json> hasAd; // the server's flag, any JSON kind
    std::shared_ptr<const base::Json> imageUrl;
};
