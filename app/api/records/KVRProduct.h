#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// A product summary of the data model, archivable.
class KVRProduct : public base::Codable {
public:
    static std::shared_ptr<KVRProduct> productWithDictionary(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::int64_t productID = 0;
    std::optional<std::string> imageUrlString;
    std::optional<std::string> name;
    float price = 0.0f;
    std::int64_t salesMonth = 0; // sales in the month
    float deliveryFee = 0.0f;
    std::int64_t tryonNumber = 0; // try-on count
    std::optional<std::string> productMaterial; // not archived
    std::optional<std::string> glassLenss; // not archived
    std::int64_t inventory = 0;
};
