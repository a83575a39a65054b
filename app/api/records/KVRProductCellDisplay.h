#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the product grid cell shows of a product. The function page's products and the mall's products both answer
// it, so one cell draws either kind the same way.
class KVRProductCellDisplay {
public:
    virtual ~KVRProductCellDisplay() = default;

    virtual std::int64_t displayProductID() const = 0;
    virtual std::optional<std::string> displayImageURL() const = 0;
    virtual std::optional<std::string> displayName() const = 0;
    virtual std::optional<std::string> displayMaterial() const = 0;
    virtual std::optional<std::string> displayGlassLenss() const = 0;
    // The price as received: a decimal text, or a JSON number in its text form; nothing when missing.
    virtual std::optional<std::string> displayPrice() const = 0;
    // Sales of this month.
    virtual std::int64_t displaySales() const = 0;
    // The stock count when the reply gave one; the cell marks a product without stock as sold out.
    virtual std::optional<std::int64_t> displayInventory() const = 0;
};
