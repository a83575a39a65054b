#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The order-creation request, filled field by field by the checkout screen, which starts it from `init()`.
class KVRCreateOrderNew {
public:
    static std::shared_ptr<KVRCreateOrderNew> createOrderNewWithDictionary(const base::Json& dict);
    // A request whose eleven fields are all the text "0".
    static std::shared_ptr<KVRCreateOrderNew> init();

    std::optional<std::string> productId;
    std::optional<std::string> size;
    std::optional<std::string> colorId;
    std::optional<std::string> colorName;
    std::optional<std::string> count;
    std::optional<std::string> glassLensId;
    std::optional<std::string> optometryId;
    std::optional<std::string> promotionCode;
    std::optional<std::string> addressId;
    std::optional<std::string> comment;
    std::optional<std::string> deliveryTypeId;
};
