#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/api/records/KVRProductCellDisplay.h"
#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// One product of a function page ("function_product" of the function detail reply). Archived under its field names.
class KVRPDHProductModel : public base::Codable, public KVRProductCellDisplay {
public:
    // From an object; anything else gives an empty product.
    static std::shared_ptr<KVRPDHProductModel> productWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::int64_t displayProductID() const override { return ID; }
    std::optional<std::string> displayImageURL() const override { return image_url; }
    std::optional<std::string> displayName() const override { return name; }
    std::optional<std::string> displayMaterial() const override { return material; }
    std::optional<std::string> displayGlassLenss() const override { return glass_lenss; }
    std::optional<std::string> displayPrice() const override { return price; }
    std::int64_t displaySales() const override { return sales; }
    std::optional<std::int64_t> displayInventory() const override { return inventory; }

    std::int64_t ID = 0;                     // "product_id"
    std::optional<std::string> name;         // "product_name"
    std::optional<std::string> price;        // "product_price", decimal text
    std::optional<std::string> material;     // "product_material"
    std::optional<std::string> glass_lenss;  // lens description
    std::optional<std::string> image_url;    // picture URL
    std::int64_t sales = 0;                  // "product_sales", this month
    std::optional<std::int64_t> inventory;   // stock count; nothing when the reply has none
};
