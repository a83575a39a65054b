#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/api/records/KVRProductCellDisplay.h"
#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// One product of the mall grid (an element of the "version_three/product_mall_filter/list" data array). Archived
// under its field names.
class KVRMallProductModel : public base::Codable, public KVRProductCellDisplay {
public:
    // From an object; anything else gives an empty product.
    static std::shared_ptr<KVRMallProductModel> productWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;
    // The fields as a dictionary under their names (also the product's description).
    base::Json keyValues() const;

    std::int64_t displayProductID() const override { return ID; }
    std::optional<std::string> displayImageURL() const override { return image_url; }
    std::optional<std::string> displayName() const override { return name; }
    std::optional<std::string> displayMaterial() const override { return material; }
    std::optional<std::string> displayGlassLenss() const override { return glass_lenss; }
    std::optional<std::string> displayPrice() const override { return price; }
    std::int64_t displaySales() const override { return sales; }
    std::optional<std::int64_t> displayInventory() const override { return inventory; }

    std::int64_t ID = 0;                      // "product_id"
    std::optional<std::string> image_url;     // picture URL
    std::optional<std::string> name;          // "name"
    std::optional<std::string> price;         // "price", decimal text
    std::optional<std::string> material;      // "product_material"
    std::optional<std::string> glass_lenss;   // lens description
    std::int64_t sales = 0;                   // "sales_month"
    std::optional<std::int64_t> inventory;    // stock count; nothing when the reply has none
    std::optional<std::string> delivery_fee;  // carried, not shown
};
