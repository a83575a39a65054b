#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// One line of an order: a product with its colour, size and count and, for glasses, the chosen lens and
// prescription. Archived with the order list cache.
class KVROrderItem : public base::Codable {
public:
    static std::shared_ptr<KVROrderItem> orderItemWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::int64_t orderItemId = 0;
    std::int64_t productId = 0;
    std::optional<std::string> thumbnail; // picture URL
    std::optional<std::string> name;
    std::int64_t colorId = 0;
    std::optional<std::string> colorName;
    std::optional<std::string> size;
    double price = 0.0;
    std::int64_t count = 0;
    std::int64_t eyeExamineId = 0; // prescription id
    std::int64_t glassLensId = 0;
    std::optional<std::string> glassLensName;
    double glassLensPrice = 0.0;
    std::int64_t comment_status = 0; // review state of the line
};
