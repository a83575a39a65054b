/*
 * Declares a product whose id and price default to 0, so a price of 0 may mean a missing value and
 * not a free product.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One product of the new-user offer page.
class KVRNewUserEnjoyProduct {
public:
    static std::shared_ptr<KVRNewUserEnjoyProduct> productWithDict(const base::Json& dict);

    std::int64_t productID = 0;
    std::optional<std::string> productName;
    double productPrice = 0.0;
    std::optional<std::string> productTag;
    std::optional<std::string> productDesc;
    std::optional<std::string> ImageUrl;
};
